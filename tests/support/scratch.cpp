/*
 * Gives each test a uniquely named temporary folder and moves whole files in and out as binary
 * strings.
 */
#include "scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

scratch_folder::scratch_folder()
{
    // mkdtemp writes the unique name over the XXXXXX in place, so it needs a mutable string, which
    // then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "glyphon-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    dir = pattern;
}

scratch_folder::~scratch_folder()
{
    // With an error_code a failed removal is reported instead of thrown; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

bool write_file(const std::string& path, const bytes& content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool small_test_inputs()
{
    const char* small = std::getenv("GLYPHON_TEST_SMALL");
    return small != nullptr && std::string(small) == "1";
}
