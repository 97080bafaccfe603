// Finding the shipped files beside the executable (platform/data_path.h).
#include "platform/data_path.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace {

// Finds shipped files by trying the path as given and then places derived from the running
// executable's folder, and names the parameter file that goes with a sample file. data_path asks
// executable_folder only when the given path is relative and not found, and falls back to that
// path when nothing else exists. params_path works on the text alone and never looks at the disk.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool is_absolute(const std::string& path)
{
#ifdef _WIN32
    // A drive prefix or a leading separator of either kind is enough; data_path must not put a
    // folder in front of such a path.
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
#else
    return !path.empty() && path[0] == '/';
#endif
}

}  // namespace

std::string executable_folder()
{
    std::string path;
#ifdef _WIN32
    // Paths longer than MAX_PATH are possible; the buffer grows until the name fits.
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
        if (length == 0)
            return "";
        // A name that fits returns its length without the null, which is below the buffer size. A
        // name cut short returns the full size, so the buffer doubles and the call is repeated.
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        wide.resize(wide.size() * 2);
    }
    // The first call only measures. Given an explicit length, it counts no terminating null, so
    // path gets exactly the bytes of the name.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return "";
    path.resize(bytes);
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), path.data(), bytes,
                        nullptr, nullptr);
    const std::string::size_type slash = path.find_last_of("\\/");
#else
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long target silently and adds no null, so a completely filled buffer may
    // hold a partial path and counts as failure.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer))
        return "";
    path.assign(buffer, static_cast<size_t>(length));
    const std::string::size_type slash = path.rfind('/');
#endif
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash);
}

std::string data_path(const std::string& relative)
{
    if (is_absolute(relative) || exists(relative))
        return relative;
    const std::string folder = executable_folder();
    if (folder.empty())
        return relative;
#ifdef _WIN32
    const std::string candidates[] = {folder + "\\" + relative};
#else
    const std::string candidates[] = {folder + "/" + relative, folder + "/../share/glyphon/" + relative};
#endif
    // The order decides when several copies exist: the one beside the executable wins.
    for (const std::string& candidate : candidates)
        if (exists(candidate))
            return candidate;
    return relative;
}

std::string params_path(const std::string& sample_path)
{
    const std::string::size_type dot = sample_path.rfind('.');
    const std::string::size_type slash = sample_path.find_last_of("/\\");
    // The dot must come after the last separator, or it belongs to a folder: "a.b/numeng" gives
    // "a.b/numeng.params", "data/numeng.pos" gives "data/numeng.params", and "x.txt" gives
    // "x.txt.params".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        sample_path.compare(dot, std::string::npos, ".pos") == 0)
        return sample_path.substr(0, dot) + ".params";
    return sample_path + ".params";
}
