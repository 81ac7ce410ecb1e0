// The port object over a driver the test controls: line errors, modem changes and failing
// calls that real pseudo-terminals cannot produce.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "support/FakeSerialDriver.h"
#include "RecordingWindowSystem.h"
#include "serial/CSerial.h"

using platform::SerialCounters;

namespace {

bool WaitUntilTrue(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class CSerialFakeDriverTest : public ::testing::Test {
protected:
    CSerialFakeDriverTest() : owner(windows.CreateWindow(nullptr)) {}

    void OpenPort(uint32_t eventMask = EV_DEFAULT_MASK) {
        serial.SetOwner(owner);
        serial.SetEventMask(eventMask);
        ASSERT_TRUE(serial.Open(3, 115200, 8, NOPARITY, ONESTOPBIT));
        // Events count from the moment the thread watches the port.
        ASSERT_TRUE(driver->WaitForInputWaits(1));
    }

    RecordingWindowSystem windows;  // outlives the port, whose thread may still notify
    std::shared_ptr<FakeSerialDriver> driver = std::make_shared<FakeSerialDriver>();
    CSerial serial{driver};
    platform::WindowHandle owner;
};

TEST_F(CSerialFakeDriverTest, PortNumberNamesTheDeviceAndOutOfRangeTouchesNothing) {
    EXPECT_FALSE(serial.Open(0, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_EQ(serial.LastOpenFailure(), OpenFailure::InvalidPort);
    EXPECT_FALSE(serial.Open(1025, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_EQ(serial.LastOpenFailure(), OpenFailure::InvalidPort);
    EXPECT_TRUE(driver->OpenedPaths().empty());
    EXPECT_FALSE(serial.IsOpen());

    ASSERT_TRUE(serial.Open(1024, 115200, 8, NOPARITY, ONESTOPBIT));
    serial.Close();
    ASSERT_TRUE(serial.Open(1, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_EQ(driver->OpenedPaths(), (std::vector<std::string>{"/dev/ttyS1023", "/dev/ttyS0"}));
    EXPECT_EQ(serial.PortPath(), "/dev/ttyS0");
}

TEST_F(CSerialFakeDriverTest, FailedOpenKeepsTheReasonAndStartsNoThread) {
    for (OpenFailure why :
         {OpenFailure::NotPresent, OpenFailure::PermissionDenied, OpenFailure::Busy}) {
        driver->FailOpens(why);
        EXPECT_FALSE(serial.Open(2, 115200, 8, NOPARITY, ONESTOPBIT));
        EXPECT_EQ(serial.LastOpenFailure(), why);
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_FALSE(serial.EventThreadExitCode().has_value());
    }
    driver->FailOpens(OpenFailure::None);
    EXPECT_TRUE(serial.Open(2, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_EQ(serial.LastOpenFailure(), OpenFailure::None);
}

TEST_F(CSerialFakeDriverTest, OperationsOnAClosedPortFail) {
    char buffer[8] = {};
    CommTimeouts timeouts;
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(serial.SetDtr(true));
        EXPECT_FALSE(serial.SetRts(false));
        EXPECT_FALSE(serial.SetBreak(true));
        EXPECT_FALSE(serial.Purge(PURGE_ALL));
        EXPECT_FALSE(serial.SetTimeouts(&timeouts));
        EXPECT_FALSE(serial.SetBufferSizes(4096, 4096));
        EXPECT_FALSE(serial.ConfigureLine(9600, 8, NOPARITY, ONESTOPBIT));
        EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 10), 0u);
        EXPECT_FALSE(serial.ReadData(buffer, 1, 10));
        EXPECT_EQ(serial.WriteString("at\r"), 0u);
        serial.Close();  // nothing to do, twice
        // The same after an opening has come and gone.
        ASSERT_TRUE(serial.Open(1, 115200, 8, NOPARITY, ONESTOPBIT));
        serial.Close();
    }
    EXPECT_TRUE(driver->Written().empty());
}

TEST_F(CSerialFakeDriverTest, LineErrorMakesReadAndWriteReturnZeroAndDiscardInput) {
    OpenPort(0);  // no events: only the calls under test look at the error counters
    char buffer[16] = {};
    struct Case {
        const char* name;
        SerialCounters error;
    };
    const Case cases[] = {{"frame", {.frame = 1}},
                          {"overrun", {.overrun = 1}},
                          {"parity", {.parity = 2}},
                          {"break", {.brk = 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->Arrive("junk");
        driver->Count(c.error);
        EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 0u);
        EXPECT_EQ(driver->Queued(), "");
        driver->Arrive("ok");
        EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 2u);

        driver->Arrive("junk");
        driver->Count(c.error);
        EXPECT_EQ(serial.WriteString("at\r"), 0u);
        EXPECT_EQ(driver->Queued(), "");
        EXPECT_EQ(serial.WriteString("at\r"), 3u);
    }
    EXPECT_EQ(driver->Written(), "at\rat\rat\rat\r");
    EXPECT_EQ(driver->InputFlushes(), 1 + 8);  // Open purges once

    // A bad byte between the queue count and the error flags is never read as good: either it
    // is not counted yet, or its error is seen with it.
    driver->ArriveBetweenReadings("?", {.parity = 1});
    const uint32_t got = serial.ReadAvailable(buffer, sizeof buffer, 40);
    const uint32_t next = serial.ReadAvailable(buffer, sizeof buffer, 40);
    EXPECT_EQ(got + next, 0u) << "the bad byte was read as input";
}

TEST_F(CSerialFakeDriverTest, LineEventsReachTheOwnerAndClearTheErrorFlags) {
    OpenPort();
    driver->Count({.frame = 1});
    driver->Arrive("x");
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_ERR, 1));
    EXPECT_EQ(windows.SentOf(WM_COMM_ERR)[0].lParam & CE_FRAME, intptr_t{CE_FRAME});
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_RXCHAR, 1));
    // The event thread collected the error, so the next read no longer sees it.
    char buffer[4] = {};
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 1u);
    EXPECT_EQ(driver->InputFlushes(), 1);  // the one purge of Open

    driver->Count({.brk = 1});
    driver->Arrive("y");
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_BREAK, 1));
    EXPECT_EQ(windows.SentOf(WM_COMM_ERR).size(), 1u);
}

TEST_F(CSerialFakeDriverTest, ModemLineChangesCarryTheLineState) {
    OpenPort();
    struct Case {
        uint32_t status;
        SerialCounters change;
        uint32_t msg;
        intptr_t lParam;
    };
    const Case cases[] = {
        {MS_CTS_ON, {.cts = 1}, WM_COMM_CTS, 1},    {0, {.cts = 1}, WM_COMM_CTS, 0},
        {MS_DSR_ON, {.dsr = 1}, WM_COMM_DSR, 1},    {MS_CTS_ON, {.dsr = 1}, WM_COMM_DSR, 0},
        {MS_RLSD_ON, {.rlsd = 1}, WM_COMM_RLSD, 0}, {0, {.ring = 2}, WM_COMM_RING, 0}};
    for (const Case& c : cases) {
        const size_t before = windows.SentOf(c.msg).size();
        driver->ChangeModem(c.status, c.change);
        ASSERT_TRUE(windows.WaitForSent(c.msg, before + 1)) << c.msg;
        EXPECT_EQ(windows.SentOf(c.msg).back().lParam, c.lParam) << c.msg;
    }
    // One notification per change, nothing else.
    EXPECT_EQ(windows.Sent().size(), std::size(cases));
}

TEST_F(CSerialFakeDriverTest, FailingEventSetupShowsOneMessageBoxAndLeavesThePortOpen) {
    driver->FailWatchPortFromCall(2);  // the first watcher is the writer's
    serial.SetOwner(owner);
    ASSERT_TRUE(serial.Open(3, 115200, 8, NOPARITY, ONESTOPBIT));
    for (int i = 0; i < 1000 && !serial.EventThreadExitCode(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(serial.EventThreadExitCode(), std::optional<int>(-1));
    EXPECT_EQ(windows.MessageBoxes(), std::vector<std::string>{" SetCommMask failed"});
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_EQ(serial.WriteString("at\r"), 3u);
    serial.Close();
    EXPECT_EQ(windows.MessageBoxes().size(), 1u);
}

TEST_F(CSerialFakeDriverTest, RxThresholdHoldsBackSmallInput) {
    serial.SetRxThreshold(10);
    OpenPort(EV_RXCHAR);
    driver->Arrive("abc");
    // The thread handled the arrival once it waits again.
    ASSERT_TRUE(driver->WaitForInputWaits(2));
    EXPECT_TRUE(windows.SentOf(WM_COMM_RXCHAR).empty());
    driver->Arrive("defghij");
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_RXCHAR, 1));
    ASSERT_TRUE(driver->WaitForInputWaits(3));
    EXPECT_EQ(windows.SentOf(WM_COMM_RXCHAR).size(), 1u);
}

TEST_F(CSerialFakeDriverTest, ReadDataShowsAMessageBoxWhenTheQueueCannotBeRead) {
    OpenPort(0);
    driver->FailInputCount(true);
    char buffer[4] = {};
    EXPECT_FALSE(serial.ReadData(buffer, 2, 100));
    EXPECT_EQ(windows.MessageBoxes(),
              std::vector<std::string>{"CSerial::ReadData:  ClearCommError failed "});
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 0u);
}

TEST_F(CSerialFakeDriverTest, ReadDataFailsWhenALineErrorCameWhileWaiting) {
    OpenPort(0);
    char buffer[8] = {};
    auto reading = std::async(std::launch::async, [&] { return serial.ReadData(buffer, 4, 5000); });
    driver->Count({.parity = 1});
    driver->Arrive("abcd");
    EXPECT_FALSE(reading.get());
    EXPECT_EQ(std::string(buffer, 4), "abcd");  // the bytes were read all the same
}

TEST_F(CSerialFakeDriverTest, BlockedWriteEndsOnPurgeAndOnClose) {
    OpenPort(0);
    CommTimeouts noLimit;  // no total time-out: only an abort ends the wait
    ASSERT_TRUE(serial.SetTimeouts(&noLimit));
    driver->BlockWrites(true);
    auto writing = std::async(std::launch::async, [&] { return serial.WriteString("at\r"); });
    ASSERT_EQ(writing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(serial.Purge(PURGE_TXABORT));
    EXPECT_EQ(writing.get(), 0u);

    writing = std::async(std::launch::async, [&] { return serial.WriteString("at\r"); });
    ASSERT_EQ(writing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    serial.Close();
    EXPECT_EQ(writing.get(), 0u);
}

TEST_F(CSerialFakeDriverTest, DrainedOutputIsReportedOnceAndAStalledQueueAtTheNextWrite) {
    OpenPort();
    // Queued for two readings of the output count, drained at the third.
    driver->DrainOutputAfterCounts(2);
    ASSERT_EQ(serial.WriteString("at\r"), 3u);
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_TXEMPTY, 1));
    EXPECT_EQ(driver->OutputCounts(), 3);

    // Output that does not drain within the thread's growing waits is taken as stalled: no
    // notification until the next write finds the queue empty.
    driver->DrainOutputAfterCounts(5);
    ASSERT_EQ(serial.WriteString("at\r"), 3u);
    ASSERT_TRUE(WaitUntilTrue([&] { return driver->OutputCounts() == 8; }));
    driver->DrainOutputAfterCounts(0);
    ASSERT_EQ(serial.WriteString("x"), 1u);
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_TXEMPTY, 2));
    EXPECT_EQ(driver->OutputCounts(), 9);
    EXPECT_EQ(windows.SentOf(WM_COMM_TXEMPTY).size(), 2u);
}

TEST_F(CSerialFakeDriverTest, CloseEndsAModemWaitInProgressAndNothingIsReportedAfter) {
    OpenPort();
    ASSERT_TRUE(driver->WaitForModemWaits(1));  // the modem thread blocks in its wait
    serial.Close();
    ASSERT_TRUE(WaitUntilTrue([&] { return serial.EventThreadExitCode().has_value(); }));
    EXPECT_EQ(serial.EventThreadExitCode(), std::optional<int>(0));
    driver->ChangeModem(MS_CTS_ON, {.cts = 1});
    driver->Arrive("x");
    EXPECT_TRUE(windows.Sent().empty());
}

TEST_F(CSerialFakeDriverTest, TwoClosesAtOnceCloseTheOpeningOnceAndLeaveANewOneAlone) {
    OpenPort();
    // The first Close is held in its second wake-up, inside its shared hold of the port; the
    // second Close passes all of its own wake-ups (two) meanwhile.
    const int wakesBefore = driver->Wakes();
    driver->HoldWake(2);
    std::thread first([&] { serial.Close(); });
    ASSERT_TRUE(driver->WaitForHeldWake());
    std::thread second([&] { serial.Close(); });
    ASSERT_TRUE(WaitUntilTrue([&] { return driver->Wakes() == wakesBefore + 4; }));
    driver->ReleaseHeldWake();
    first.join();
    second.join();
    EXPECT_EQ(driver->Closes(), 1);
    EXPECT_FALSE(serial.IsOpen());
    ASSERT_TRUE(serial.Open(3, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_TRUE(serial.IsOpen());
}

TEST_F(CSerialFakeDriverTest, ClosingEndsAPauseAndAStalledWriteAtOnce) {
    OpenPort(0);
    auto pausing = std::async(std::launch::async, [&] { return serial.Pause(600000); });
    driver->BlockWrites(true);  // a wedged adapter: the write waits out its time-out
    auto writing = std::async(std::launch::async, [&] { return serial.WriteString("at\r"); });
    ASSERT_TRUE(driver->WaitForWriteWaits(1));
    serial.Close();
    EXPECT_FALSE(pausing.get());
    EXPECT_EQ(writing.get(), 0u);
    EXPECT_EQ(driver->WriteWaitsTimedOut(), 0);
    EXPECT_FALSE(serial.Pause(1));  // closed: no pause at all
}

TEST_F(CSerialFakeDriverTest, AThreadBoundToAnOpeningNeverReachesALaterOne) {
    OpenPort(0);
    const uint64_t first = serial.OpeningId();
    ASSERT_NE(first, 0u);
    serial.Close();
    EXPECT_EQ(serial.OpeningId(), 0u);
    ASSERT_TRUE(serial.Open(3, 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_NE(serial.OpeningId(), first);
    {
        CSerial::OpeningScope scope(serial, first);
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_EQ(serial.WriteString("at\r"), 0u);
        EXPECT_FALSE(serial.Pause(1));
        serial.Close();  // not this thread's opening to close
    }
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_EQ(serial.WriteString("at\r"), 3u);
    EXPECT_EQ(driver->Written(), "at\r");
}

}  // namespace
