#pragma once
// One thread that runs the jobs it is given one after another, in the order given: a session's
// jobs run on it, so that a job does not cost a thread's start and end. The thread starts with
// the first job and then waits for the next until Join; that wait has no time-out, Join ends
// it. A job may give the worker the next one (a job handing over): it runs once the giving job
// has returned.
//
// Threads: Post from any thread, the worker's own included; Join from any thread but the
// worker's. One mutex guards the queue and the state.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Kernel.h"

class JobWorker {
public:
    JobWorker() = default;
    // Joins.
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues job; false when the thread could not start or has ended (after Join). A job
    // queued while Join waits still runs.
    bool Post(std::function<void()> job);
    // Runs what is queued (and what those jobs queue), then ends the thread and waits for it.
    // Later Posts fail. Called on the worker's own thread it only asks the thread to end.
    void Join();

private:
    void Loop();

    std::mutex m_mutex;  // guards the members below
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_joining = false;  // the thread ends once nothing is queued
    bool m_ended = false;    // the thread has ended: no job is taken any more
    platform::Thread m_thread;
};
