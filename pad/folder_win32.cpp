// The writer's folder on Windows (pad/folder.h): LockFileEx on its lock file, and the folder
// under %APPDATA%.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "pad/folder.h"

namespace {

std::wstring wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string narrow(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The byte locked: far beyond what the file holds, so that the holder's process number at the
// file's start stays readable to a second pad (Windows locks keep others from the bytes).
constexpr DWORD LOCKED_BYTE = 0x40000000;

}  // namespace

folder_lock::~folder_lock()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)));   // the lock goes with it
}

bool folder_lock::take(const std::string& folder, std::string& error)
{
    const std::string path = folder + "\\" + LOCK_NAME;
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot lock " + folder + ": error " + std::to_string(GetLastError());
        return false;
    }
    OVERLAPPED at = {};
    at.Offset = LOCKED_BYTE;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD why = GetLastError();
        char holder[32] = {};
        DWORD n = 0;
        (void)ReadFile(h, holder, sizeof holder - 1, &n, nullptr);
        CloseHandle(h);
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) {
            const long pid = n > 0 ? strtol(holder, nullptr, 10) : 0;
            error = "another glyphon-pad" +
                    (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                    " is using " + folder;
        } else {
            error = "cannot lock " + folder + ": error " + std::to_string(why);
        }
        return false;
    }
    // Who holds it, for the message of a second pad; the lock does not depend on it.
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    (void)(SetEndOfFile(h) && WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr));
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)));
    handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(h));
    return true;
}

std::string default_pad_folder()
{
    const wchar_t* data = _wgetenv(L"APPDATA");
    if (data != nullptr && data[0] != L'\0')
        return narrow(data) + "\\Glyphon\\glyphon-pad";
    return "glyphon-pad";
}
