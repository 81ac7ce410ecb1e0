/*
 * Checks events, threads and the language lookup against the real system. The event and thread
 * cases start real threads and hold or release them with events, so the order of steps is forced
 * rather than hoped for; counts and flags come back through atomics. The test's own thread waits
 * at most kLongMs for anything that should succeed, so a lost signal shows as a failed check. The
 * language cases first map locale names directly, then go through the process environment, which a
 * helper object saves and puts back.
 */
#include "platform/Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kLongMs = 10000;  // upper bound for waits that should end much sooner

// Waits until cond() holds, for at most kLongMs.
template <typename Cond>
bool Eventually(Cond cond) {
    const uint64_t end = NowMs() + kLongMs;
    // The condition is looked at before the clock in each round, so one that came true during the
    // last sleep still counts as met.
    while (!cond()) {
        if (NowMs() > end) return false;
        SleepMs(1);
    }
    return true;
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
    Event event(Event::Reset::Manual);
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
    event.Set();
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_TRUE(event.IsSet());
    event.ResetEvent();
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
    // The second argument makes the event start out signalled, so the wait succeeds without a Set.
    EXPECT_EQ(Event(Event::Reset::Manual, true).Wait(0), WaitResult::Signalled);
}

TEST(EventTest, ManualResetReleasesEveryWaiter) {
    Event event(Event::Reset::Manual);
    std::atomic<int> released{0};
    std::vector<Thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.push_back(Thread::Start([&] {
            if (event.Wait(kInfinite) == WaitResult::Signalled) ++released;
        }));
    }
    // It does not matter whether the threads already wait: the event stays set, so one that
    // reaches Wait later passes as well.
    event.Set();
    for (Thread& waiter : waiters)
        EXPECT_TRUE(waiter.Join(kLongMs));
    EXPECT_EQ(released, 3);
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSet) {
    Event event(Event::Reset::Auto);
    std::atomic<int> released{0};
    std::vector<Thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.push_back(Thread::Start([&] {
            // Bounded, unlike the wait in the manual case: a waiter that no Set releases ends by
            // itself and leaves the count short.
            if (event.Wait(kLongMs) == WaitResult::Signalled) ++released;
        }));
    }
    event.Set();
    // The first signal must be taken before the second Set; otherwise the result would hang on
    // what two Sets in a row do.
    ASSERT_TRUE(Eventually([&] { return released == 1; }));
    SleepMs(30);  // a faulty event would have let the second waiter through by now
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(event.IsSet());
    event.Set();
    for (Thread& waiter : waiters)
        EXPECT_TRUE(waiter.Join(kLongMs));
    EXPECT_EQ(released, 2);
}

TEST(EventTest, AutoResetSetWithoutWaiterIsKeptForOneWait) {
    Event event(Event::Reset::Auto);
    event.Set();
    EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(EventTest, WaitTimesOutAfterTheGivenTime) {
    Event event(Event::Reset::Manual);
    // Read before the wait begins, so the measured span covers all of it. Only the lower bound is
    // checked, as a busy machine may wake the thread late.
    const uint64_t start = NowMs();
    EXPECT_EQ(event.Wait(30), WaitResult::TimedOut);
    EXPECT_GE(NowMs() - start, 30u);
}

TEST(ThreadTest, JoinTimesOutWhileRunningAndSucceedsAfterwards) {
    Event release(Event::Reset::Manual);
    std::atomic<bool> ran{false};
    Thread thread = Thread::Start([&] {
        release.Wait(kInfinite);
        ran = true;
    });
    ASSERT_TRUE(thread.Valid());
    // The thread is held at release, so the 20 ms must run out. A join that timed out leaves the
    // handle fit for the later one.
    EXPECT_FALSE(thread.Join(20));
    EXPECT_FALSE(thread.Finished());
    release.Set();
    EXPECT_TRUE(thread.Join(kLongMs));
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(thread.Join(0));  // joining again is harmless
}

TEST(ThreadTest, IsCurrentOnlyOnTheThreadItself) {
    Event go(Event::Reset::Manual);
    std::atomic<bool> currentInside{false};
    Thread thread;
    thread = Thread::Start([&] {
        // Holds the thread until the assignment outside is done; without it the lambda could read
        // the handle while it is still being written.
        go.Wait(kInfinite);
        currentInside = thread.IsCurrent();
        EXPECT_FALSE(thread.Join(0));  // a thread cannot wait for itself
    });
    go.Set();
    ASSERT_TRUE(thread.Join(kLongMs));
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(thread.IsCurrent());
}

TEST(ThreadTest, DroppedHandleLetsTheThreadRunOn) {
    // Nobody joins this thread, so it may still be inside finished->Set() when the test returns.
    // The lambda's own copies of the pointers keep both events alive until then.
    auto release = std::make_shared<Event>(Event::Reset::Manual);
    auto finished = std::make_shared<Event>(Event::Reset::Manual);
    {
        Thread dropped = Thread::Start([release, finished] {
            release->Wait(kInfinite);
            finished->Set();
        });
        ASSERT_TRUE(dropped.Valid());
    }
    release->Set();
    EXPECT_EQ(finished->Wait(kLongMs), WaitResult::Signalled);
}

TEST(ThreadTest, MoveAssignmentKeepsTheNewThreadJoinable) {
    Thread thread = Thread::Start([] {});
    Thread other = Thread::Start([] {});
    // Lets go of the first thread's handle and takes over the second's, which leaves the source
    // without a thread.
    thread = std::move(other);
    EXPECT_FALSE(other.Valid());
    EXPECT_TRUE(thread.Join(kLongMs));
    EXPECT_FALSE(Thread::Start(nullptr).Valid());
}

TEST(LanguageTest, LocaleNamesMapToLanguageIds) {
    struct Case {
        const char* locale;
        uint16_t langId;
    };
    // The encoding after a dot and the modifier after an at sign make no difference, but the rest
    // must match as a whole: zh_CNX does not pass for zh_CN. A bare zh gets 1033, as do the empty
    // and the null name.
    const Case cases[] = {
        {"zh_CN", 2052},
        {"zh_CN.UTF-8", 2052},
        {"zh_CN.GB18030@x", 2052},
        {"zh_CN@euro", 2052},
        {"zh_TW.Big5", 1028},
        {"zh_HK.UTF-8", 3076},
        {"zh_SG", 4100},
        {"zh_MO", 5124},
        {"zh", 1033},
        {"zh_CNX", 1033},
        {"en_US.UTF-8", 1033},
        {"C", 1033},
        {"POSIX", 1033},
        {"", 1033},
        {nullptr, 1033},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LangIdFromLocale(c.locale), c.langId) << (c.locale ? c.locale : "(null)");
    }
}

// Sets the three locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : kNames) {
            // The value is copied at once, as a later setenv may invalidate the pointer. An unset
            // variable is kept as nullopt, apart from one that is set but empty.
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleEnvironment() {
        for (size_t i = 0; i < std::size(kNames); ++i)
            Assign(kNames[i], m_saved[i]);
    }
    // A null argument unsets the variable, while "" leaves it set and empty; the precedence test
    // needs both.
    void Set(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (size_t i = 0; i < std::size(kNames); ++i) {
            Assign(kNames[i], values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
        }
    }

private:
    static void Assign(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // The order counts: m_saved and the values in Set are matched to these names by index.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> m_saved;
};

TEST(LanguageTest, SystemDefaultFollowsLocaleVariablePrecedence) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        uint16_t langId;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", "zh_HK", "zh_CN", 1028},  // LC_ALL wins
        {nullptr, "zh_HK.UTF-8", "zh_CN", 3076},  // then LC_MESSAGES
        {nullptr, nullptr, "zh_CN.UTF-8", 2052},  // then LANG
        {"", "", "zh_CN", 2052},                  // empty variables are skipped
        {"en_US", nullptr, "zh_CN", 1033},        // a set variable decides even if not Chinese
        {nullptr, nullptr, nullptr, 1033},
    };
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        // Sets or clears all three variables, so nothing is left over from the row before. In the
        // first row the lower two would give 3076 and 2052, so 1028 can only come from LC_ALL.
        environment.Set(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(SystemDefaultLangId(), c.langId) << "expected " << c.langId;
    }
}

}  // namespace
}  // namespace platform
