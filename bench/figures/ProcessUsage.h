#pragma once
// What a running process costs, read from /proc: CPU time and wake-ups summed over its
// threads, and its resident memory.

#include <cstdint>
#include <sys/types.h>

struct ProcessUsage {
    uint64_t cpuNs = 0;    // time on a CPU, all threads
    uint64_t wakeUps = 0;  // context switches of all threads (each one a sleep that ended)
};

// Threads whose id is leaveOut (a measuring helper in the same process) are not counted.
// Only the threads running now are read: the time of threads that ended is not in it.
ProcessUsage ReadUsage(pid_t pid, pid_t leaveOut = 0);
// This process's CPU time, its threads that ended included (each job runs on a thread of its
// own, which ends with the job).
uint64_t OwnCpuNs();
// Resident set in kB (VmRSS); 0 when the process is gone.
uint64_t ReadRssKb(pid_t pid);
// Steady clock in microseconds (CLOCK_MONOTONIC, the same in every process).
uint64_t MonotonicUs();
