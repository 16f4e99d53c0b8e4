// The POSIX pieces of the test support: running orv_cmd as a child process, FIFOs and
// symbolic links.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/test_support.h"

// Passed to posix_spawn so the child gets the test process's environment.
extern char** environ;

namespace testing_support {

// Runs ORV_CMD_PATH with args and returns its standard output and exit status. Standard input and
// standard error are shared with the test process.
RunResult runToolProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all{ORV_CMD_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings held by all, which must stay alive until posix_spawn returns;
    // all[0] is the tool path, used as argv[0].
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, ORV_CMD_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start orv_cmd");
    }
    // The parent has already closed its own write end, so read returns 0 once the child closes
    // standard output.
    RunResult r;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        r.output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A child that did not exit normally, for example one killed by a signal, reports -1.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

// Failure throws, so on this platform the function only ever returns true.
bool makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed: " + path);
    return true;
}

// truncate sets the length of an existing file to size without writing the bytes in between.
void makeSparseFile(const std::string& path, unsigned long long size) {
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("truncate failed: " + path);
}

// The link's target is stored as given, so a target that does not exist still makes a link.
bool makeSymlink(const std::string& target, const std::string& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed: " + link);
    return true;
}

}  // namespace testing_support
