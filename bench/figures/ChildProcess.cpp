/*
 * Runs a program with its output and error output on two pipes and times what comes. One thread
 * empties each pipe, so the child does not block on a full one. Wait or Running collects the
 * child's end once, and m_waited then keeps later calls from using a process id that may belong to
 * another process. The destructor ends a running child before it joins the threads.
 */
#include "figures/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "figures/ProcessUsage.h"

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int pipeFds[2];
    int errFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    if (pipe2(errFds, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    m_startUs = MonotonicUs();
    m_pid = fork();
    if (m_pid == 0) {
        // dup2 leaves close-on-exec off on the copies, so of the pipes only these two survive
        // execv.
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(errFds[1], STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    // With a write end still open here, read would never report the end and the threads would not
    // finish.
    close(pipeFds[1]);
    close(errFds[1]);
    m_out = pipeFds[0];
    m_err = errFds[0];
    m_errReader = std::thread([this] {
        char buffer[4096];
        while (read(m_err, buffer, sizeof buffer) > 0) {
            const uint64_t now = MonotonicUs();
            std::lock_guard lock(m_errMutex);
            m_errTimes.push_back(now);
        }
    });
    m_reader = std::thread([this] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0) return;
            uint64_t none = 0;
            // Succeeds only while the value is 0, so later reads leave the first time in place.
            m_firstOutputUs.compare_exchange_strong(none, MonotonicUs());
        }
    });
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_waited) {
        Terminate();
        Wait();
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_errReader.joinable()) m_errReader.join();
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
}

int ChildProcess::Wait(uint64_t* peakRssKb) {
    if (m_pid <= 0) return -1;
    if (!m_waited) {
        int status = 0;
        rusage usage{};
        wait4(m_pid, &status, 0, &usage);
        m_waited = true;
        // SIGTERM is 15, so a child it killed gives 143.
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (peakRssKb != nullptr) *peakRssKb = static_cast<uint64_t>(usage.ru_maxrss);
        const auto us = [](const timeval& t) {
            return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_usec);
        };
        m_cpuUs = us(usage.ru_utime) + us(usage.ru_stime);
    }
    return m_code;
}

uint64_t ChildProcess::LastErrorOutputBefore(uint64_t untilUs) const {
    std::lock_guard lock(m_errMutex);
    uint64_t last = 0;
    for (const uint64_t at : m_errTimes) {
        if (at < untilUs) last = at;
    }
    return last;
}

bool ChildProcess::Running() {
    if (m_pid <= 0 || m_waited) return false;
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done != m_pid) return true;
    m_waited = true;
    m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void ChildProcess::Terminate() {
    if (m_pid > 0 && !m_waited) kill(m_pid, SIGTERM);
}
