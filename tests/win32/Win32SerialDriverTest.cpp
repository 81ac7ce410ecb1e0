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
