// The Windows serial driver over a fake of the Win32 calls: what wine's ports cannot show
// (refused opens, line errors, modem lines that are not there, a device pulled out) and the
// receiving and closing rules that keep the port object's waits short and its CPU idle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/Kernel.h"
#include "platform/win32/Win32SerialDriver.h"
// Last: windows.h defines the serial headers' names as macros.
#include "FakeCommApi.h"

namespace {

using platform::SerialPortHandle;
using platform::win32::Win32SerialDriver;
using win32test::FakeCommApi;

constexpr int kLongMs = 5000;  // bounds a wait that should end at once; never reached

class Win32SerialDriverTest : public ::testing::Test {
protected:
    Win32SerialDriverTest() : fake(std::make_shared<FakeCommApi>()), driver(fake) {}

    SerialPortHandle OpenReceiving() {
        OpenFailure why = OpenFailure::None;
        const SerialPortHandle port = driver.Open("\\\\.\\COM9", why);
        EXPECT_NE(port, platform::kNoSerialPort);
        EXPECT_TRUE(fake->WaitForPendingRead(kLongMs));
        return port;
    }

    std::string ReadAll(SerialPortHandle port) {
        char buffer[256];
        const long n = driver.Read(port, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

    std::shared_ptr<FakeCommApi> fake;
    Win32SerialDriver driver;
};

TEST_F(Win32SerialDriverTest, AFailedOpenTellsWhy) {
    const struct {
        DWORD error;
        OpenFailure expected;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, OpenFailure::NotPresent},
        // Exclusive open: another program holding the port is refused this way.
        {ERROR_ACCESS_DENIED, OpenFailure::Busy},
        {ERROR_SHARING_VIOLATION, OpenFailure::Busy},
        {ERROR_GEN_FAILURE, OpenFailure::Other},
    };
    for (const auto& c : cases) {
        fake->openError = c.error;
        OpenFailure why = OpenFailure::None;
        EXPECT_EQ(driver.Open("\\\\.\\COM3", why), platform::kNoSerialPort) << c.error;
        EXPECT_EQ(why, c.expected) << c.error;
    }
}

TEST_F(Win32SerialDriverTest, ADeviceThatIsNoSerialPortIsClosedAgain) {
    fake->stateFails = true;
    OpenFailure why = OpenFailure::None;
    EXPECT_EQ(driver.Open("\\\\.\\COM3", why), platform::kNoSerialPort);
    EXPECT_EQ(why, OpenFailure::NotSerial);
    EXPECT_TRUE(fake->HandleClosed());
}

TEST_F(Win32SerialDriverTest, ReadsEndShortlyAfterTheBytesAndTheLineIsRaw) {
    const SerialPortHandle port = OpenReceiving();
    const COMMTIMEOUTS timeouts = fake->Timeouts();
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 1u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, platform::win32::kReceiveWindowMs);

    ASSERT_TRUE(driver.SetLine(port, {115200, 8, EVENPARITY, ONESTOPBIT}));
    const DCB dcb = fake->State();
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(dcb.fParity);
    EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fOutX || dcb.fInX || dcb.fAbortOnError);
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, ArrivingBytesWakeTheWaitOnceAndAreReadWithoutWaiting) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->WaitInput(0), 0u);
    fake->Arrive("OK\r\n");
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    uint32_t queued = 0;
    ASSERT_TRUE(driver.InputCount(port, queued));
    EXPECT_EQ(queued, 4u);
    // Input left unread is not reported again.
    EXPECT_EQ(watcher->WaitInput(0), 0u);
    EXPECT_EQ(ReadAll(port), "OK\r\n");
    EXPECT_EQ(driver.Read(port, nullptr, 0), 0);
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, AReceivingWindowThatPassesIsNoFailureHoweverItIsReported) {
    // A read whose window passes ends with success and fewer bytes (Windows' own serial
    // driver), with ERROR_COUNTER_TIMEOUT (some adapters' drivers) or with ERROR_TIMEOUT
    // (wine). A unit that says nothing for a while (one that refused a write, one that
    // restarts) passes many windows in a row, more than any run of failed reads the driver
    // puts up with: none of them may count as the device going away.
    constexpr int kQuietWindows = 250;
    const DWORD endings[] = {ERROR_SUCCESS, ERROR_COUNTER_TIMEOUT, ERROR_TIMEOUT};
    for (const DWORD ending : endings) {
        SCOPED_TRACE(ending);
        const SerialPortHandle port = OpenReceiving();
        auto watcher = driver.WatchPort(port);
        for (int window = 0; window < kQuietWindows; ++window) {
            ASSERT_TRUE(fake->WaitForPendingRead(kLongMs)) << "no read after " << window;
            fake->TimeOutRead(ending);
        }
        ASSERT_TRUE(fake->WaitForPendingRead(kLongMs));
        EXPECT_EQ(watcher->WaitInput(0), 0u);
        // What a read took before its window passed is input, however the read ended.
        fake->TimeOutRead(ending, "ERROR\r\n");
        EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
        EXPECT_EQ(ReadAll(port), "ERROR\r\n");
        ASSERT_TRUE(fake->WaitForPendingRead(kLongMs));
        EXPECT_EQ(watcher->WaitInput(0), 0u);
        watcher.reset();
        driver.Close(port);
    }
}

TEST_F(Win32SerialDriverTest, CloseCancelsTheReadUnderWayAndReturns) {
    const SerialPortHandle port = OpenReceiving();
    // The fake's read never ends by itself: Close returns only if it cancels it.
    platform::Thread closing = platform::Thread::Start([&] { driver.Close(port); });
    ASSERT_TRUE(closing.Join(kLongMs));
    EXPECT_EQ(fake->ReadCancels(), 1);
    EXPECT_TRUE(fake->HandleClosed());
    EXPECT_EQ(driver.Read(port, nullptr, 0), -1);
}

// Reads that fail at once, with errors that do not say the device is gone, as USB adapters'
// drivers give them. Each is counted and followed by a pause; a run of them ends the port.
constexpr int kMaxReadsOfAFailingPort = 12;  // the driver's bound in a row, and some slack

// The least time n reads that each end at once can take when each is followed by a pause of
// a receiving window: half of it, so that a coarse timer does not matter, while a loop that
// asks again at once takes well under a millisecond.
uint64_t LeastTimeOfPausedReads(int reads) {
    return static_cast<uint64_t>(reads - 1) * platform::win32::kReceiveWindowMs / 2;
}

TEST_F(Win32SerialDriverTest, ReadsThatFailAtOnceEndThePortAfterABoundWithoutSpinning) {
    const DWORD errors[] = {ERROR_GEN_FAILURE, ERROR_ACCESS_DENIED, ERROR_DEVICE_REMOVED,
                            ERROR_OPERATION_ABORTED, ERROR_INVALID_HANDLE};
    for (const DWORD error : errors) {
        SCOPED_TRACE(error);
        const SerialPortHandle port = OpenReceiving();
        auto watcher = driver.WatchPort(port);
        const int before = fake->ReadCalls();
        fake->FailReadsAtOnce(error);
        const uint64_t start = platform::NowMs();
        fake->TimeOutRead(ERROR_SUCCESS, "OK");  // the read under way ends; the next fail
        EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
        EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortGone);
        const int reads = fake->ReadCalls() - before;
        EXPECT_GE(reads, 3);
        EXPECT_LE(reads, kMaxReadsOfAFailingPort);
        EXPECT_GE(platform::NowMs() - start, LeastTimeOfPausedReads(reads - 1)) << "no pause";
        EXPECT_EQ(ReadAll(port), "OK");
        EXPECT_EQ(driver.Read(port, nullptr, 0), -1);
        watcher.reset();
        platform::Thread closing = platform::Thread::Start([&] { driver.Close(port); });
        ASSERT_TRUE(closing.Join(kLongMs));
        EXPECT_EQ(fake->ReadCalls() - before, reads) << "read again after the port was gone";
        fake->FailReadsAtOnce(0);
    }
}

TEST_F(Win32SerialDriverTest, CloseReturnsWhileEveryReadFailsAtOnce) {
    const SerialPortHandle port = OpenReceiving();
    fake->FailReadsAtOnce(ERROR_GEN_FAILURE);
    fake->TimeOutRead(ERROR_SUCCESS);
    ASSERT_TRUE(fake->WaitForReadCalls(3, kLongMs));
    platform::Thread closing = platform::Thread::Start([&] { driver.Close(port); });
    ASSERT_TRUE(closing.Join(kLongMs));
    EXPECT_TRUE(fake->HandleClosed());
}

TEST_F(Win32SerialDriverTest, AReadRefusedAtOnceAsAPassedWindowIsNoFailureAndNoSpin) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    fake->FailReadsAtOnce(ERROR_TIMEOUT);
    const uint64_t start = platform::NowMs();
    const int first = fake->ReadCalls() + 1;
    fake->TimeOutRead(ERROR_SUCCESS);
    const int reads = 2 * kMaxReadsOfAFailingPort;
    ASSERT_TRUE(fake->WaitForReadCalls(first + reads - 1, kLongMs));
    EXPECT_GE(platform::NowMs() - start, LeastTimeOfPausedReads(reads)) << "no pause";
    EXPECT_EQ(watcher->WaitInput(0), 0u);
    EXPECT_EQ(driver.Read(port, nullptr, 0), 0);
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, CloseEndsInTimeWhenTheDriverIgnoresTheCancel) {
    fake->modemError = 0;
    fake->ignoreCancels = true;
    const SerialPortHandle port = OpenReceiving();
    auto modem = driver.WatchModem(port);
    ASSERT_NE(modem, nullptr);
    // The read, the modem-line wait and a write are all under way, and none ends by itself.
    platform::Thread modemWait = platform::Thread::Start([&] { EXPECT_FALSE(modem->Wait()); });
    ASSERT_TRUE(fake->WaitForPendingModemWait(kLongMs));
    fake->HoldWrites();
    ASSERT_EQ(driver.Write(port, "at\r", 3), 3);
    modem->Cancel();
    ASSERT_TRUE(modemWait.Join(kLongMs));
    EXPECT_FALSE(modem->Wait());
    platform::Thread closing = platform::Thread::Start([&] { driver.Close(port); });
    ASSERT_TRUE(closing.Join(kLongMs));
    EXPECT_EQ(fake->ReadCancels(), 1);
    EXPECT_TRUE(fake->HandleClosed());
    modem.reset();
    // The operations the driver kept end late, into memory that is still there.
    fake->CompleteWrite();
    fake->Arrive("late");
    fake->ChangeModemLines(EV_CTS);
}

TEST_F(Win32SerialDriverTest, AFlushEndsInTimeWhenTheDriverHoldsItsReadAndDropsWhatItHeld) {
    fake->ignoreCancels = true;
    fake->StallReads();
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    fake->Arrive("stale");  // in the driver's own buffer, under the read that does not end
    platform::Thread flushing =
        platform::Thread::Start([&] { EXPECT_TRUE(driver.Flush(port, true, false)); });
    ASSERT_TRUE(flushing.Join(kLongMs));
    EXPECT_EQ(fake->BytesDroppedByPurges(), 5u);
    fake->Arrive("OK\r\n");
    fake->ReleaseReads();
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    EXPECT_EQ(ReadAll(port), "OK\r\n");
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, CloseLeavesDtrAndRtsAsserted) {
    fake->modemError = 0;
    const SerialPortHandle port = OpenReceiving();
    ASSERT_TRUE(driver.SetLine(port, {115200, 8, NOPARITY, ONESTOPBIT}));
    EXPECT_EQ(fake->State().fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(fake->State().fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    ASSERT_TRUE(driver.SetControl(port, platform::SerialControl::Dtr, false));
    ASSERT_TRUE(driver.SetControl(port, platform::SerialControl::Rts, false));
    driver.Close(port);
    EXPECT_TRUE(fake->DtrAtClose());
    EXPECT_TRUE(fake->RtsAtClose());
}

TEST_F(Win32SerialDriverTest, AVanishedDeviceEndsEveryWaitAndIsNotReadAgain) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    fake->Arrive("AT");
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    ASSERT_TRUE(fake->WaitForPendingRead(kLongMs));
    fake->HangUp();  // ERROR_BROKEN_PIPE, and at once for every later read
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortGone);
    const int reads = fake->ReadCalls();
    // Every later wait ends at once; the receiving thread has stopped reading.
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortGone);
    EXPECT_EQ(fake->ReadCalls(), reads);
    // What came before is still there; then the reads fail.
    EXPECT_EQ(ReadAll(port), "AT");
    char byte = 0;
    EXPECT_EQ(driver.Read(port, &byte, 1), -1);
    EXPECT_EQ(driver.Write(port, "at\r", 3), -1);
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, APurgeDropsWhatArrivedBeforeItAndKeepsWhatComesAfter) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    fake->Arrive("stale");
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    ASSERT_TRUE(fake->WaitForPendingRead(kLongMs));
    ASSERT_TRUE(driver.Flush(port, true, false));
    EXPECT_EQ(fake->ReadCancels(), 1);  // the read under way was ended for the purge
    EXPECT_NE(fake->PurgeFlags() & PURGE_RXCLEAR, 0u);
    uint32_t queued = 1;
    ASSERT_TRUE(driver.InputCount(port, queued));
    EXPECT_EQ(queued, 0u);
    ASSERT_TRUE(fake->WaitForPendingRead(kLongMs));
    fake->Arrive("OK\r\n");
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    EXPECT_EQ(ReadAll(port), "OK\r\n");
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, ModemCallsTheDriverDoesNotSupportFailWithoutHarm) {
    const SerialPortHandle port = OpenReceiving();
    EXPECT_FALSE(driver.SetControl(port, platform::SerialControl::Dtr, true));
    uint32_t lines = 0;
    EXPECT_FALSE(driver.ModemStatus(port, lines));
    EXPECT_EQ(driver.WatchModem(port), nullptr);
    auto watcher = driver.WatchPort(port);
    fake->Arrive("x");
    EXPECT_EQ(watcher->WaitInput(kLongMs), platform::kPortInput);
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, ModemLineChangesAreCountedWhereTheDriverReportsThem) {
    fake->modemError = 0;
    const SerialPortHandle port = OpenReceiving();
    auto modem = driver.WatchModem(port);
    ASSERT_NE(modem, nullptr);
    platform::Thread changer = platform::Thread::Start([&] {
        if (fake->WaitForPendingModemWait(kLongMs)) fake->ChangeModemLines(EV_CTS | EV_RING);
    });
    EXPECT_TRUE(modem->Wait());
    changer.Join();
    platform::SerialCounters counters;
    ASSERT_TRUE(driver.Counters(port, counters));
    EXPECT_GE(counters.cts, 1u);
    EXPECT_GE(counters.ring, 1u);
    EXPECT_EQ(counters.dsr, 0u);
    modem->Cancel();
    EXPECT_FALSE(modem->Wait());
    modem.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, LineErrorsAreCountedOnce) {
    const SerialPortHandle port = OpenReceiving();
    fake->SetLineErrors(CE_FRAME | CE_RXPARITY);
    platform::SerialCounters counters;
    ASSERT_TRUE(driver.Counters(port, counters));
    EXPECT_EQ(counters.frame, 1u);
    EXPECT_EQ(counters.parity, 1u);
    EXPECT_EQ(counters.overrun, 0u);
    ASSERT_TRUE(driver.Counters(port, counters));
    EXPECT_EQ(counters.frame, 1u);
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, AWriteUnderWayTakesNothingMoreUntilItEnds) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    fake->HoldWrites();
    EXPECT_EQ(driver.Write(port, "abc", 3), 3);
    EXPECT_EQ(driver.Write(port, "d", 1), 0);
    uint32_t queued = 0;
    ASSERT_TRUE(driver.OutputCount(port, queued));
    EXPECT_GT(queued, 0u);
    EXPECT_EQ(watcher->WaitWritable(0), 0u);
    fake->CompleteWrite();
    EXPECT_EQ(watcher->WaitWritable(kLongMs), platform::kPortWritable);
    EXPECT_EQ(driver.Write(port, "d", 1), 1);
    EXPECT_EQ(fake->Written(), "abcd");
    ASSERT_TRUE(driver.OutputCount(port, queued));
    EXPECT_EQ(queued, 0u);
    watcher.reset();
    driver.Close(port);
}

TEST_F(Win32SerialDriverTest, WakeEndsAWaitFromAnotherThread) {
    const SerialPortHandle port = OpenReceiving();
    auto watcher = driver.WatchPort(port);
    platform::Thread waker = platform::Thread::Start([&] { watcher->Wake(); });
    EXPECT_EQ(watcher->WaitInput(-1), platform::kPortWoken);
    waker.Join();
    watcher.reset();
    driver.Close(port);
}

}  // namespace

namespace {

TEST(ComPortDevicePathTest, NamesThePortInTheDeviceNamespace) {
    // \\.\ reaches COM10 and above, which the plain name does not.
    EXPECT_EQ(platform::ComPortDevicePath(3), "\\\\.\\COM3");
    EXPECT_EQ(platform::ComPortDevicePath(1024), "\\\\.\\COM1024");
}

}  // namespace
