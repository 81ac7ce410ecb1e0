#pragma once
// A program started by a benchmark: its standard output and error are read on threads of this
// object, noting when output came. Killed (SIGTERM) if still running when the object goes.

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    uint64_t StartUs() const { return m_startUs; }
    // MonotonicUs() when the first byte of output came; 0 while none came.
    uint64_t FirstOutputUs() const { return m_firstOutputUs.load(); }
    // The last moment before untilUs that error output (the command line's log) came; 0: none.
    uint64_t LastErrorOutputBefore(uint64_t untilUs) const;
    // Waits for the end; the exit code (128 + signal when killed). Peak RSS in kB when asked.
    int Wait(uint64_t* peakRssKb = nullptr);
    // CPU time the program used (user and system), known once it was waited for.
    uint64_t CpuUs() const { return m_cpuUs; }
    bool Running();
    void Terminate();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    mutable std::mutex m_errMutex;
    std::vector<uint64_t> m_errTimes;  // guarded by m_errMutex
    std::thread m_errReader;
    uint64_t m_startUs = 0;
    std::atomic<uint64_t> m_firstOutputUs{0};
    std::thread m_reader;
    bool m_waited = false;
    int m_code = -1;
    uint64_t m_cpuUs = 0;
};
