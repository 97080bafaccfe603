// glyphon-batch.js under node: the standard streams are terminals only when node's are (the
// file system on node's own files takes all three for terminals), so that the program's
// isatty() decides as the native program's does, the progress shown on a terminal only.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var create = FS.createStandardStreams;
  FS.createStandardStreams = function () {
    create.apply(this, arguments);
    for (var fd = 0; fd < 3; ++fd)
      FS.streams[fd].tty = require('tty').isatty(fd);
  };
});
