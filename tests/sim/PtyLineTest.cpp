// The pseudo-terminal line's view of hosts opening and closing its port, including a close
// and reopen that both happen before the serving loop looks.

#include <gtest/gtest.h>

#include <chrono>

#include "PtyTestHost.h"
#include "sim/SimLine.h"

namespace {

constexpr int kWaitMs = 5000;

class PtyLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        line = OpenSimPty(error);
        ASSERT_NE(line, nullptr) << error;
        ASSERT_FALSE(line->HostPresent());
    }

    std::unique_ptr<SimLine> line;
    PtyTestHost host;
};

TEST_F(PtyLineTest, SeesAHostArriveAndLeave) {
    ASSERT_TRUE(host.Open(line->Path()));
    EXPECT_FALSE(line->Wait(kWaitMs, false).hostReturned);
    EXPECT_TRUE(line->HostPresent());
    host.Close();
    EXPECT_FALSE(line->Wait(kWaitMs, false).hostReturned);
    EXPECT_FALSE(line->HostPresent());
}

TEST_F(PtyLineTest, AQuickCloseAndReopenIsAReturnNotAStay) {
    ASSERT_TRUE(host.Open(line->Path()));
    line->Wait(kWaitMs, false);
    ASSERT_TRUE(line->HostPresent());
    // Both before the line looks again: the port stays open as far as POLLHUP can tell.
    host.Close();
    ASSERT_TRUE(host.Open(line->Path()));
    EXPECT_TRUE(line->Wait(kWaitMs, false).hostReturned);
    EXPECT_TRUE(line->HostPresent());
    // Reported once.
    host.Send("x");
    EXPECT_FALSE(line->Wait(kWaitMs, false).hostReturned);
}

TEST_F(PtyLineTest, ASecondOpenerComingAndGoingIsNoReturn) {
    ASSERT_TRUE(host.Open(line->Path()));
    line->Wait(kWaitMs, false);
    PtyTestHost visitor;
    ASSERT_TRUE(visitor.Open(line->Path()));
    visitor.Close();
    EXPECT_FALSE(line->Wait(kWaitMs, false).hostReturned);
    EXPECT_TRUE(line->HostPresent());
}

TEST_F(PtyLineTest, AHostOpeningWhileUnreadOutputIsDiscardedIsSeenAtTheNextWait) {
    ASSERT_TRUE(host.Open(line->Path()));
    line->Wait(kWaitMs, false);
    host.Close();
    line->Wait(kWaitMs, false);
    ASSERT_FALSE(line->HostPresent());
    // The host comes back before the serving loop drops what it left unread: its open event
    // is drained together with the line's own.
    ASSERT_TRUE(host.Open(line->Path()));
    line->DiscardUnread();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kNeverMs = 30000;
    line->Wait(kNeverMs, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The loop is told to look again, not left asleep while a host waits for the boot.
    EXPECT_LT(waited, std::chrono::milliseconds(kNeverMs));
    EXPECT_TRUE(line->HostPresent());
}

}  // namespace
