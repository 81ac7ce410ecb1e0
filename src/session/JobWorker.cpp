#include "session/JobWorker.h"

#include <utility>

JobWorker::~JobWorker() {
    Join();
}

bool JobWorker::Post(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    if (m_ended) return false;
    if (!m_thread.Valid()) {
        m_thread = platform::Thread::Start([this] { Loop(); });
        if (!m_thread.Valid()) return false;
    }
    m_jobs.push_back(std::move(job));
    m_changed.notify_one();
    return true;
}

void JobWorker::Join() {
    {
        std::lock_guard lock(m_mutex);
        m_joining = true;
        m_changed.notify_one();
        if (!m_thread.Valid() || m_thread.IsCurrent()) return;
    }
    // Without the lock: the jobs still queued run first, and may queue more. Only Post assigns
    // the thread, and only before it ever started.
    m_thread.Join();
}

void JobWorker::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_joining; });
        if (m_jobs.empty()) break;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the next one starts
        lock.lock();
    }
    m_ended = true;
}
