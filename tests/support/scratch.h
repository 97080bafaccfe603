// Scratch folders and whole files for the tests.
#pragma once

#include <string>

using bytes = std::string;

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes: tests running in parallel never share a file.
struct scratch_folder {
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// True in the sanitizer builds (GLYPHON_TEST_SMALL=1, set by scripts/test.sh), many times slower:
// the tests that read many images then read a few, every check kept.
bool small_test_inputs();

// Writes `content` to `path`; false when the file cannot be written.
bool write_file(const std::string& path, const bytes& content);
// The whole file, empty when it cannot be read.
bytes read_file(const std::string& path);
