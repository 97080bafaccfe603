// What the pad's model needs of the system for the writer's folder, apart from reading and
// replacing files (platform/files.h): the folder's lock and where the folder is by default.
// folder_posix.cpp implements them with flock and $XDG_DATA_HOME, folder_win32.cpp with
// LockFileEx and %APPDATA%; the build files choose one.
#pragma once

#include <string>

// The lock of the writer's folder: FOLDER/LOCK_NAME locked for this process, held until the
// object goes (or the process ends). Only the pad that holds it writes in the folder.
constexpr const char* LOCK_NAME = "lock";
class folder_lock {
public:
    folder_lock() = default;
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;
    // False with one line in error when another process holds it ("another glyphon-pad
    // (process N) is using FOLDER") or the lock file cannot be made.
    bool take(const std::string& folder, std::string& error);
    bool held() const { return handle_ != -1; }

private:
    // The open lock file (a descriptor, or a Windows HANDLE's value), -1: not held.
    long long handle_ = -1;
};

// The writer's folder when none is given: $XDG_DATA_HOME/glyphon-pad (~/.local/share/glyphon-pad)
// on Linux, %APPDATA%\Glyphon\glyphon-pad on Windows.
std::string default_pad_folder();
