// Whole-file reads and atomic replaces on Windows (platform/files.h). Paths are UTF-8, turned
// into the wide strings of the Windows calls; the replace is a temporary file beside the target,
// written and flushed (FlushFileBuffers), then moved over it with MoveFileExW and
// MOVEFILE_WRITE_THROUGH, which returns only once the move is on the disk.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

// The system's one line for an error code, without its line end.
std::string system_message(DWORD code)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string line = text != nullptr ? narrow(text) : "error " + std::to_string(code);
    if (text != nullptr)
        LocalFree(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '.'))
        line.pop_back();
    return line;
}

std::string reason(const std::string& what, const std::string& path, DWORD code)
{
    return "cannot " + what + " " + path + ": " + system_message(code);
}

bool is_missing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The file a name stands for: the name itself, or, for a symbolic link whose end exists, that
// end (a link to nothing yet is written through as the name itself).
std::wstring final_path(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    wchar_t buffer[32768];
    const DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : path;
}

}  // namespace

file_read read_whole_file(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (is_missing(code))
            return file_read::missing;
        error = reason("read", path, code);
        return file_read::unreadable;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "cannot read " + path + ": it is not a plain file";
        return file_read::unreadable;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = is_missing(code) ? "cannot read " + path + ": it is a symbolic link to a file that does not exist"
                                 : reason("read", path, code);
        return file_read::unreadable;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        error = "cannot read " + path + ": it is not a plain file";
        return file_read::unreadable;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            error = reason("read", path, GetLastError());
            CloseHandle(h);
            bytes.clear();
            return file_read::unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    CloseHandle(h);
    return file_read::whole;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::wstring target = final_path(wide(path));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!existed && !is_missing(GetLastError())) {
        error = reason("write", path, GetLastError());
        return false;
    }
    if (existed && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "cannot write " + path + ": it is not a plain file";
        return false;
    }
    // A file there that cannot be read is not written over.
    if (existed) {
        HANDLE probe = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            error = reason("read", path, GetLastError()) + ", so it is not written over";
            return false;
        }
        const bool plain = GetFileType(probe) == FILE_TYPE_DISK;
        CloseHandle(probe);
        if (!plain) {
            error = "cannot write " + path + ": it is not a plain file";
            return false;
        }
    }
    // A temporary name beside the target that nobody else holds (CREATE_NEW).
    static unsigned serial = 0;
    std::wstring temporary;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(serial++);
        h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = reason("write", path, GetLastError());
        return false;
    }
    bool whole = true;
    DWORD code = 0;
    for (size_t done = 0; whole && done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD n = 0;
        whole = WriteFile(h, bytes.data() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    // On the disk before it takes the name, so that the name never stands for a file cut short.
    whole = whole && FlushFileBuffers(h);
    if (!whole)
        code = GetLastError();
    if (!CloseHandle(h) && whole) {
        code = GetLastError();
        whole = false;
    }
    if (whole && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        whole = false;
    }
    if (!whole) {
        DeleteFileW(temporary.c_str());
        error = reason("write", path, code);
        return false;
    }
    return true;
}
