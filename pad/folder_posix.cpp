// The writer's folder on POSIX systems (pad/folder.h): an flock on its lock file, and the folder
// under $XDG_DATA_HOME (or ~/.local/share).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pad/folder.h"

// ---- The folder lock ----------------------------------------------------------------------

folder_lock::~folder_lock()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));   // the lock goes with the descriptor
}

bool folder_lock::take(const std::string& folder, std::string& error)
{
    const std::string path = folder + "/" + LOCK_NAME;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot lock " + folder + ": " + strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        // The holder wrote its process number into the file.
        char holder[32] = {};
        const ssize_t n = pread(fd, holder, sizeof holder - 1, 0);
        close(fd);
        if (why == EWOULDBLOCK) {
            const long pid = n > 0 ? strtol(holder, nullptr, 10) : 0;
            error = "another glyphon-pad" +
                    (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                    " is using " + folder;
        } else {
            error = "cannot lock " + folder + ": " + strerror(why);
        }
        return false;
    }
    // Who holds it, for the message of a second pad; the lock does not depend on it.
    const std::string pid = std::to_string(getpid()) + "\n";
    (void)!(ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) > 0);
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
    handle_ = fd;
    return true;
}

std::string default_pad_folder()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/glyphon-pad";
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/glyphon-pad";
}
