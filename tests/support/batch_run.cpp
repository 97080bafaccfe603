/*
 * Runs the batch binary in a forked child and gathers its exit status or ending signal together
 * with both output streams. The streams go through files in a scratch folder, so the child cannot
 * block on a full pipe while the parent waits. The parent reads the files after the wait and
 * before the folder is removed on return. If no child could be started, status stays -1 and signal
 * 0.
 */
#include "batch_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "scratch.h"

batch_result run_batch(const std::vector<std::string>& args, int limit_seconds)
{
    const scratch_folder dir;
    const std::string out_path = dir.path("stdout"), err_path = dir.path("stderr");
    // The pointers borrow from args, which must outlive the execv call; execv needs the null at
    // the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(GLYPHON_BATCH));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    batch_result result;
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(static_cast<unsigned>(limit_seconds));   // survives exec: ends a hung run
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // copied from the test process.
        _exit(121);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

batch_result run_batch(const std::string& words, int limit_seconds)
{
    std::vector<std::string> args;
    std::istringstream in(words);
    for (std::string word; in >> word;)
        args.push_back(word);
    return run_batch(args, limit_seconds);
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
