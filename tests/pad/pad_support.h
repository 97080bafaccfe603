// What the pad's tests share: running a check as an unprivileged user, and a small full disk.
#pragma once

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "pad/pad.h"
#include "pad/reading.h"

// The user and group "nobody" on Debian.
constexpr uid_t NOBODY = 65534;

// What as_unprivileged answers when this process is root but cannot become nobody (a container
// without the capability): the test is skipped.
constexpr const char* NO_NOBODY = "cannot become nobody";

// Runs check as a user whom a file of mode 0600 owned by someone else does not let in: as
// nobody in a child process when this one is root (the child's exit status carries the
// answer), or here when this process is not root anyway. The string names a failed step,
// empty when every step passed, NO_NOBODY when there is no way to run it unprivileged.
inline std::string as_unprivileged(const std::function<std::string()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child < 0)
        return std::string("fork: ") + strerror(errno);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            _exit(2);
        _exit(check().empty() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return std::string("waitpid: ") + strerror(errno);
    if (!WIFEXITED(status))
        return "the unprivileged child did not end by itself";
    switch (WEXITSTATUS(status)) {
    case 0:
        return "";
    case 2:
        return NO_NOBODY;
    default:
        return "a check as nobody failed (run the test as nobody to see which)";
    }
}

// A size-limited tmpfs mounted on a folder for as long as the object lives. Only root may
// mount one; mounted() false otherwise, with the reason in why.
class small_disk {
public:
    small_disk(const std::string& folder, int kilobytes) : folder_(folder)
    {
        const std::string size = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        mounted_ = mount("glyphon-test", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!mounted_)
            why = std::string("cannot mount a tmpfs (root only): ") + strerror(errno);
    }
    ~small_disk()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
    bool mounted() const { return mounted_; }
    // Fills the disk with a file of that name until no byte more fits.
    bool fill(const std::string& name) const
    {
        const std::string path = folder_ + "/" + name;
        FILE* out = fopen(path.c_str(), "wb");
        if (out == nullptr)
            return false;
        setvbuf(out, nullptr, _IONBF, 0);
        const std::string block(4096, 'x');
        while (fwrite(block.data(), 1, block.size(), out) == block.size()) {
        }
        while (fputc('x', out) != EOF) {
        }
        fclose(out);
        return true;
    }
    std::string why;

private:
    std::string folder_;
    bool mounted_ = false;
};
