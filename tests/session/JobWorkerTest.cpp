// The session's job thread: jobs run one after another on one thread, in the order given; a
// job that gives the next one sees it run only after it returned; the end runs what is queued.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Kernel.h"
#include "session/JobWorker.h"
#include "support/DialogFixture.h"

namespace {

// How many jobs of the test ran on the calling thread so far.
thread_local int t_jobsHere = 0;

// What the jobs did, in order, and how many jobs had run on the thread of each.
class Trail {
public:
    void Add(const std::string& step) {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(step);
        m_jobsOnThread.push_back(++t_jobsHere);
    }
    std::vector<std::string> Steps() const {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_steps.size();
    }
    // 1, 2, 3...: every step ran on the thread of the one before.
    std::vector<int> JobsOnThread() const {
        std::lock_guard lock(m_mutex);
        return m_jobsOnThread;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_steps;
    std::vector<int> m_jobsOnThread;
};

TEST(JobWorkerTest, JobsRunInOrderOnOneThreadAndAHandedOverOneAfterItsGiver) {
    Trail trail;
    JobWorker worker;
    std::atomic<bool> release{false};
    ASSERT_TRUE(worker.Post([&] {
        apptest::WaitUntil([&] { return release.load(); });
        trail.Add("first");
    }));
    ASSERT_TRUE(worker.Post([&] {
        // The next job is given while this one runs: it waits until this one returned.
        EXPECT_TRUE(worker.Post([&] { trail.Add("handed over"); }));
        platform::SleepMs(20);
        trail.Add("second");
    }));
    ASSERT_TRUE(worker.Post([&] { trail.Add("third"); }));
    EXPECT_EQ(trail.Count(), 0u);  // the first still waits
    release = true;
    ASSERT_TRUE(apptest::WaitUntil([&] { return trail.Count() == 4; }));
    EXPECT_EQ(trail.Steps(),
              (std::vector<std::string>{"first", "second", "third", "handed over"}));
    EXPECT_EQ(trail.JobsOnThread(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(t_jobsHere, 0);  // none on the test's thread
}

TEST(JobWorkerTest, JoinRunsWhatIsQueuedAndRefusesLaterJobs) {
    Trail trail;
    JobWorker worker;
    std::atomic<bool> release{false};
    ASSERT_TRUE(worker.Post([&] {
        apptest::WaitUntil([&] { return release.load(); });
        trail.Add("running");
        EXPECT_TRUE(worker.Post([&] { trail.Add("given while ending"); }));
    }));
    ASSERT_TRUE(worker.Post([&] { trail.Add("queued"); }));
    std::thread joiner([&] { worker.Join(); });
    platform::SleepMs(20);
    release = true;
    joiner.join();
    EXPECT_EQ(trail.Steps(),
              (std::vector<std::string>{"running", "queued", "given while ending"}));
    EXPECT_FALSE(worker.Post([&] { trail.Add("too late"); }));
    worker.Join();  // again: nothing left to wait for
    EXPECT_EQ(trail.Count(), 3u);
}

TEST(JobWorkerTest, AJobThatEndsItsWorkerReturnsAndAnIdleWorkerEndsAtOnce) {
    Trail trail;
    {
        JobWorker idle;  // never given a job: no thread, nothing to wait for
    }
    JobWorker worker;
    ASSERT_TRUE(worker.Post([&] {
        worker.Join();  // on its own thread: only asks the thread to end
        trail.Add("returned");
    }));
    ASSERT_TRUE(apptest::WaitUntil([&] { return trail.Count() == 1; }));
    worker.Join();
    EXPECT_FALSE(worker.Post([] {}));
}

}  // namespace
