// Under node the module reads its .wasm file itself, next to the .js file: node 18 and later
// have a fetch that the generated loader would take, and it does not take file paths.
if (typeof process == 'object' && process.versions && process.versions.node &&
    typeof require == 'function' && !Module['wasmBinary'])
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
