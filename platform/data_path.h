// Where a program finds its shipped files and the parameter file beside a sample file: the one
// finder of every program and of the library.
//
// Where a program finds its shipped files (data/numeng.pos, input/numeng.1, ...) whatever folder
// it was started from. A default path is relative to the working folder, as the programs have
// always read it; when the working folder does not hold it, the same relative path is looked for
// beside the executable (the Windows zip and installer put the data there) and then under
// <exe dir>/../share/glyphon (where an installed Linux program's data is).
#pragma once

#include <string>

// The folder that holds the running executable, without a trailing separator; empty when it
// cannot be told. On Windows the path is UTF-8.
std::string executable_folder();

// `relative` itself when the working folder has it (or when it is absolute or not found
// anywhere, so that a message names the path the user knows), else the first existing one of
// <exe dir>/relative and <exe dir>/../share/glyphon/relative.
std::string data_path(const std::string& relative);

// The parameter file beside a sample file: FILE.params for FILE.pos (else sample_path +
// ".params"), in the same folder as the sample file (a sample file found by data_path has its
// parameter file found with it).
std::string params_path(const std::string& sample_path);
