// The Linux serial driver asks a USB adapter's driver for low latency at open and puts the
// setting found back at close; where the request is refused the port opens all the same. The
// serial-info calls are played by a fake adapter driver, on a real pseudo-terminal.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <linux/serial.h>
#include <pty.h>
#include <unistd.h>

#include "platform/posix/PosixSerialDriver.h"

namespace {

using platform::PosixSerialDriver;

// The fake adapter driver's state; the test's thread only.
struct FakeAdapter {
    int flags = 0;           // the driver's ASYNC_ flags
    int refuseGet = 0;       // errno for a refused TIOCGSERIAL; 0: answered
    int refuseSet = 0;       // errno for a refused TIOCSSERIAL; 0: taken
    std::vector<int> sets;   // the flags of every TIOCSSERIAL taken, in order
};
FakeAdapter g_adapter;

int FakeGet(int, serial_struct* info) {
    if (g_adapter.refuseGet != 0) {
        errno = g_adapter.refuseGet;
        return -1;
    }
    *info = serial_struct{};
    info->flags = g_adapter.flags;
    info->xmit_fifo_size = 64;  // a field the driver must carry through unchanged
    return 0;
}

int FakeSet(int, const serial_struct* info) {
    if (g_adapter.refuseSet != 0) {
        errno = g_adapter.refuseSet;
        return -1;
    }
    EXPECT_EQ(info->xmit_fifo_size, 64) << "the other fields go back as they were read";
    g_adapter.flags = info->flags;
    g_adapter.sets.push_back(info->flags);
    return 0;
}

struct Case {
    const char* name;
    int flagsAtOpen;
    int refuseGet;
    int refuseSet;
    int flagsWhileOpen;
    int flagsAfterClose;
    size_t sets;  // TIOCSSERIAL calls taken over open and close
};

constexpr int kOther = ASYNC_SPD_HI;  // an unrelated flag the driver must keep

class PosixSerialDriverLowLatencyTest : public ::testing::TestWithParam<Case> {};

TEST_P(PosixSerialDriverLowLatencyTest, AsksAtOpenPutsBackAtCloseAndOpensWhateverTheAnswer) {
    const Case& c = GetParam();
    char name[128] = {};
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    g_adapter = FakeAdapter{};
    g_adapter.flags = c.flagsAtOpen;
    g_adapter.refuseGet = c.refuseGet;
    g_adapter.refuseSet = c.refuseSet;

    PosixSerialDriver driver(PosixSerialDriver::KernelTermios2(), {FakeGet, FakeSet});
    OpenFailure failure = OpenFailure::Other;
    const int port = driver.Open(name, failure);
    ASSERT_NE(port, platform::kNoSerialPort) << "a refused request must not refuse the port";
    EXPECT_EQ(g_adapter.flags, c.flagsWhileOpen);
    // The port works: bytes pass.
    ASSERT_EQ(driver.Write(port, "at\r", 3), 3);
    char got[8] = {};
    EXPECT_EQ(read(master, got, sizeof got), 3);

    driver.Close(port);
    EXPECT_EQ(g_adapter.flags, c.flagsAfterClose);
    EXPECT_EQ(g_adapter.sets.size(), c.sets);
    close(slave);
    close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, PosixSerialDriverLowLatencyTest,
    ::testing::Values(
        Case{"TimerAdapter", kOther, 0, 0, kOther | ASYNC_LOW_LATENCY, kOther, 2},
        Case{"AlreadyLowLatency", ASYNC_LOW_LATENCY, 0, 0, ASYNC_LOW_LATENCY, ASYNC_LOW_LATENCY,
             0},
        Case{"NoSerialInfo", 0, ENOTTY, 0, 0, 0, 0},
        Case{"SettingRefused", kOther, 0, EPERM, kOther, kOther, 0}),
    [](const auto& adapter) { return std::string(adapter.param.name); });

// Without the fake, a pseudo-terminal has no serial info: the real requests are refused and
// the port opens as before.
TEST(PosixSerialDriverLowLatency, APseudoTerminalOpensWithTheKernelsRequests) {
    char name[128] = {};
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    PosixSerialDriver driver;
    OpenFailure failure = OpenFailure::Other;
    const int port = driver.Open(name, failure);
    ASSERT_NE(port, platform::kNoSerialPort);
    driver.Close(port);
    close(slave);
    close(master);
}

}  // namespace
