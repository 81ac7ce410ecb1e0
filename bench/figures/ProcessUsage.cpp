/*
 * Gives CPU time and context switches as running totals, so a caller takes two readings and
 * subtracts them. Per-thread figures come from files under /proc and are summed; this process's
 * own CPU time comes from getrusage. A file or field that is not found counts as 0.
 */
#include "figures/ProcessUsage.h"

#include <sys/resource.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

uint64_t StatusField(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The match starts at column 0, so voluntary_ctxt_switches does not also hit the
        // nonvoluntary line; stoull skips the blanks and stops before a unit such as kB.
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1));
    }
    return 0;
}

}  // namespace

ProcessUsage ReadUsage(pid_t pid, pid_t leaveOut) {
    ProcessUsage usage;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    // With the error code passed, a process that is already gone gives an empty loop and zeros.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        if (task.path().filename() == std::to_string(leaveOut)) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        uint64_t runNs = 0;
        if (schedstat >> runNs) usage.cpuNs += runNs;
        const std::string status = (task.path() / "status").string();
        usage.wakeUps += StatusField(status, "voluntary_ctxt_switches") +
                         StatusField(status, "nonvoluntary_ctxt_switches");
    }
    return usage;
}

uint64_t ReadRssKb(pid_t pid) {
    return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
}

uint64_t OwnCpuNs() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    const auto ns = [](const timeval& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_usec) * 1000u;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

uint64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
