/*
 * Runs one program to its end or to a time bound and returns its output and use of time. Output
 * goes to files in the caller's folder, not pipes, so a child that prints a lot cannot block on a
 * full pipe. Once started, the child is reaped with wait4, which also gives its CPU time, before
 * the files are read.
 */
#include "adversary/CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

extern char** environ;

namespace adversary {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

CliResult RunCli(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder, double boundSeconds) {
    CliResult result;
    const std::string outPath = folder + "/stdout";
    const std::string errPath = folder + "/stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Standard input is at its end at once, so the child cannot wait for typing.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // Nothing was started, so there is no child to wait for; started stays false and exitCode -1.
    if (spawned != 0) return result;
    result.started = true;

    // The child's end is an event on its pidfd; the poll's time-out is the bound.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const int boundMs = static_cast<int>(boundSeconds * 1000.0);
    // Without pidfds (kernels before 5.3) the child is waited for without a bound.
    int ready = 1;
    if (pidfd >= 0) {
        pollfd child{pidfd, POLLIN, 0};
        do {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
            // The rest is worked out anew after each interrupting signal: with a bound of 5000 ms
            // and 1200 ms gone, 3800 remain. It is held at 0 or more because a negative time-out
            // makes poll wait forever.
            ready = poll(&child, 1, std::max<int>(0, boundMs - static_cast<int>(waited)));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
    }
    if (ready <= 0) {
        result.killed = true;
        // The child has not been reaped yet, so its pid cannot belong to another process, even if
        // it has just ended.
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

}  // namespace adversary
