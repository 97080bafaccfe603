// Whole-file reads and atomic replaces on POSIX systems (platform/files.h).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::string reason(const std::string& what, const std::string& path)
{
    return "cannot " + what + " " + path + ": " + strerror(errno);
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: the name itself, or the end of its chain of symbolic links
// (which need not exist yet). False with a reason when a link cannot be read or the chain is
// too long.
bool follow_links(const std::string& path, std::string& target, std::string& error)
{
    target = path;
    for (int hops = 0; hops <= 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return true;   // not a link, or nothing there: this is the file
            error = reason("follow", target);
            return false;
        }
        if (static_cast<size_t>(n) == sizeof link) {
            error = "cannot follow " + target + ": the link is too long";
            return false;
        }
        const std::string to(link, static_cast<size_t>(n));
        target = to[0] == '/' ? to : folder_of(target) + "/" + to;
    }
    errno = ELOOP;
    error = reason("follow", path);
    return false;
}

bool write_all(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates a temporary file beside target, once, with O_EXCL: a name nobody else holds. The
// mode is 0666 less the umask, as open() gives a new file. -1 with errno when it cannot.
int create_temporary(const std::string& target, std::string& temporary)
{
    const size_t slash = target.rfind('/');
    const std::string stem = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + "." +
                             std::to_string(getpid()) + ".";
    // Another process has another pid; a name this process already holds (another replace of
    // the same file meanwhile) or one left by a process of the same pid is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(attempt);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

file_read read_whole_file(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    // Opened without waiting: a FIFO would otherwise hold the open until something writes to
    // it. It is refused below, as anything but a plain file is.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a name with nothing behind it, not even a link, is a file not there yet.
        struct stat link;
        if (errno == ENOENT && lstat(path.c_str(), &link) != 0 && errno == ENOENT)
            return file_read::missing;
        if (errno == ENOENT)
            error = "cannot read " + path + ": it is a symbolic link to a file that does not exist";
        else
            error = reason("read", path);
        return file_read::unreadable;
    }
    struct stat info;
    const bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        error = stated ? "cannot read " + path + ": it is not a plain file" : reason("read", path);
        close(fd);
        return file_read::unreadable;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = reason("read", path);
        close(fd);
        return file_read::unreadable;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = reason("read", path);
            close(fd);
            bytes.clear();
            return file_read::unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return file_read::whole;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string target;
    if (!follow_links(path, target, error))
        return false;
    // The new file takes the old one's mode (and owner, where the process may give it).
    struct stat old;
    const bool existed = stat(target.c_str(), &old) == 0;
    if (!existed && errno != ENOENT) {
        error = reason("write", path);
        return false;
    }
    if (existed && !S_ISREG(old.st_mode)) {
        error = "cannot write " + path + ": it is not a plain file";
        return false;
    }
    // A file there that cannot be read is not written over.
    if (existed) {
        const int probe = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0) {
            error = reason("read", path) + ", so it is not written over";
            return false;
        }
        close(probe);
    }
    const std::string folder = folder_of(target);
    std::string temporary;
    const int fd = create_temporary(target, temporary);
    if (fd < 0) {
        error = reason("write", path);
        return false;
    }
    bool whole = !existed || fchmod(fd, old.st_mode & 07777) == 0;
    // A process that may not give the file away leaves it the writer's, mode kept.
    if (whole && existed && (old.st_uid != geteuid() || old.st_gid != getegid()))
        (void)!fchown(fd, old.st_uid, old.st_gid);
    // Flushed to the disk before it takes the name, so that the name never points at a file
    // cut short.
    whole = whole && write_all(fd, bytes) && fsync(fd) == 0;
    if (!whole)
        error = reason("write", path);
    if (close(fd) != 0 && whole) {
        error = reason("write", path);
        whole = false;
    }
    if (whole && rename(temporary.c_str(), target.c_str()) != 0) {
        error = reason("write", path);
        whole = false;
    }
    if (!whole) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself made lasting: the folder's entry flushed too.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0) {
        error = reason("flush the folder of", path);
        if (dir >= 0)
            close(dir);
        return false;
    }
    close(dir);
    return true;
}

std::string join_path(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
