// Whole-file reads and atomic replaces on Windows (platform/files.h). Paths are UTF-8 inside the programs and wide
// at the system: every call here is a W call, so that a folder in any script works.
//
// A replace writes a temporary file beside the target (CREATE_NEW: a name nobody else holds),
// flushes it to the disk (FlushFileBuffers) and moves it over the target with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which returns only once the move is on the
// disk. A symbolic link is followed to the file it names, which is replaced; the link stays.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/files_win32.h"

std::wstring wide_path(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string utf8_path(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                      0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                            nullptr, nullptr);
    return utf8;
}

std::string system_message(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    // One line: the system's text ends with a full stop and a line break.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "system error " + std::to_string(code);
    return utf8_path(message);
}

namespace {

std::string reason(const std::string& what, const std::string& path, DWORD code)
{
    return "cannot " + what + " " + path + ": " + system_message(code);
}

bool is_missing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

class handle {
public:
    explicit handle(HANDLE h) : h_(h) {}
    ~handle()
    {
        if (open())
            CloseHandle(h_);
    }
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
    bool open() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Closes it now; false when the close failed (the last of a written file's data).
    bool close()
    {
        const bool closed = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

HANDLE open_for_reading(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file a name stands for: the name itself, or, for a symbolic link, the file at its end.
// False with a reason when the link leads nowhere: what to write would then be a guess.
bool follow_links(const std::string& path, std::wstring& target, std::string& error)
{
    target = wide_path(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    handle end(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!end.open()) {
        const DWORD code = GetLastError();
        error = is_missing(code) ? "cannot write " + path + ": it is a link to a file that does not exist"
                                 : reason("follow", path, code);
        return false;
    }
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(end.get(), final_path.data(),
                                                  static_cast<DWORD>(final_path.size()), 0);
        if (n == 0) {
            error = reason("follow", path, GetLastError());
            return false;
        }
        if (n < final_path.size()) {
            final_path.resize(n);
            break;
        }
        final_path.resize(n + 1);
    }
    target = final_path;
    return true;
}

bool write_all(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

file_read read_whole_file(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    const std::wstring wide = wide_path(path);
    handle file(open_for_reading(wide));
    if (!file.open()) {
        const DWORD code = GetLastError();
        // Only a name with nothing behind it, not even a link, is a file not there yet.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (is_missing(code) && attributes == INVALID_FILE_ATTRIBUTES)
            return file_read::missing;
        if (is_missing(code))
            error = "cannot read " + path + ": it is a link to a file that does not exist";
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            error = "cannot read " + path + ": it is not a plain file";
        else
            error = reason("read", path, code);
        return file_read::unreadable;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = "cannot read " + path + ": it is not a plain file";
        return file_read::unreadable;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            error = reason("read", path, GetLastError());
            bytes.clear();
            return file_read::unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return file_read::whole;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error)
{
    std::wstring target;
    if (!follow_links(path, target, error))
        return false;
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
        handle probe(open_for_reading(target));
        if (!probe.open()) {
            error = reason("read", path, GetLastError()) + ", so it is not written over";
            return false;
        }
        if (GetFileType(probe.get()) != FILE_TYPE_DISK) {
            error = "cannot write " + path + ": it is not a plain file";
            return false;
        }
    }
    // The temporary file: in the same folder, so that the move is a rename on one volume.
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring stem = target.substr(0, slash + 1) + L"." + target.substr(slash + 1) + L"." +
                              std::to_wstring(GetCurrentProcessId()) + L".";
    // Another process has another id; a name this process already holds (another replace of the
    // same file meanwhile) or one left by a process of the same id is passed over.
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = stem + std::to_wstring(attempt);
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        error = reason("write", path, GetLastError());
        return false;
    }
    handle file(created);
    // On the disk before it takes the name, so that the name never stands for a file cut short.
    bool whole = write_all(file.get(), bytes) && FlushFileBuffers(file.get());
    DWORD code = whole ? 0 : GetLastError();
    if (!file.close() && whole) {
        code = GetLastError();
        whole = false;
    }
    if (whole && !MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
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

std::string join_path(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}
