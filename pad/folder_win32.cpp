// The writer's folder on Windows (pad/folder.h): LockFileEx on its lock file, and the folder under the user's
// application data (%APPDATA%\Glyphon\glyphon-pad).
//
// Windows locks byte ranges for every reader: the lock is taken on one byte far past the end of
// the file, so that a second pad can still read the holder's process number at its start.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "pad/folder.h"
#include "platform/files_win32.h"

namespace {

constexpr DWORD LOCKED_BYTE_HIGH = 0x7fffffff;   // the byte locked: offset 0x7fffffff00000000

}  // namespace

namespace {

HANDLE as_handle(long long value)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
}

}  // namespace

folder_lock::~folder_lock()
{
    if (handle_ != -1)
        CloseHandle(as_handle(handle_));   // the lock goes with the handle
}

bool folder_lock::take(const std::string& folder, std::string& error)
{
    const std::string path = folder + "\\" + LOCK_NAME;
    HANDLE file = CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot lock " + folder + ": " + system_message(GetLastError());
        return false;
    }
    OVERLAPPED at{};
    at.OffsetHigh = LOCKED_BYTE_HIGH;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD why = GetLastError();
        // The holder wrote its process number into the file.
        char holder[32] = {};
        DWORD n = 0;
        if (!ReadFile(file, holder, sizeof holder - 1, &n, nullptr))
            n = 0;
        CloseHandle(file);
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) {
            const long pid = n > 0 ? strtol(holder, nullptr, 10) : 0;
            error = "another glyphon-pad" +
                    (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                    " is using " + folder;
        } else {
            error = "cannot lock " + folder + ": " + system_message(why);
        }
        return false;
    }
    // Who holds it, for the message of a second pad; the lock does not depend on it.
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    (void)(SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file) &&
           WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr));
    if (handle_ != -1)
        CloseHandle(as_handle(handle_));
    handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(file));
    return true;
}

std::string default_pad_folder()
{
    // %APPDATA%: the user's roaming application data, as the system sets it at log-on.
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, 32768);
    if (n == 0 || n >= 32768)
        return "glyphon-pad";
    return utf8_path(std::wstring(buffer, n)) + "\\Glyphon\\glyphon-pad";
}
