// The Linux serial driver where the termios2 requests are refused, as under a user-mode
// emulator: it must open and set the line with the classic requests instead, on a real
// pseudo-terminal whose settings the test reads back from its own descriptor.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/PosixSerialDriver.h"

namespace {

using platform::PosixSerialDriver;
using platform::SerialLineSettings;
using platform::Termios2Calls;

int g_refusal = ENOSYS;  // the test's thread only

int RefuseGet(int, termios2*) {
    errno = g_refusal;
    return -1;
}

int RefuseSet(int, const termios2*) {
    errno = g_refusal;
    return -1;
}

struct Refusal {
    const char* name;
    int error;
    bool getRefused;  // false: the settings are read, only setting them is refused
};

class PosixSerialDriverFallbackTest : public ::testing::TestWithParam<Refusal> {
protected:
    PosixSerialDriverFallbackTest() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~PosixSerialDriverFallbackTest() override {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }

    Termios2Calls Calls() const {
        Termios2Calls calls = PosixSerialDriver::KernelTermios2();
        if (GetParam().getRefused) calls.get = RefuseGet;
        calls.set = RefuseSet;
        return calls;
    }

    termios Settings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    int master = -1;
    int slave = -1;
    std::string path;
};

TEST_P(PosixSerialDriverFallbackTest, OpensSetsTheLineAndRestoresItWithTheClassicRequests) {
    ASSERT_FALSE(path.empty());
    g_refusal = GetParam().error;
    const termios before = Settings();
    ASSERT_NE(before.c_lflag & ICANON, 0u);  // a new pseudo-terminal is a cooked line

    PosixSerialDriver driver(Calls());
    OpenFailure failure = OpenFailure::Other;
    const int port = driver.Open(path, failure);
    ASSERT_NE(port, platform::kNoSerialPort);
    EXPECT_EQ(Settings().c_cflag & HUPCL, 0u) << "closing would drop DTR";

    SerialLineSettings line;
    line.baud = 115200;
    line.byteSize = 8;
    // A pseudo-terminal keeps no parity (it forces CS8 without PARENB): the stop bits show
    // that the frame reached the terminal.
    line.parity = NOPARITY;
    line.stopBits = TWOSTOPBITS;
    ASSERT_TRUE(driver.SetLine(port, line));
    const termios set = Settings();
    EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&set), static_cast<speed_t>(B115200));
    EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(set.c_cflag & (PARENB | CSTOPB), static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(set.c_oflag & OPOST, 0u);

    // The bytes pass raw: no echo, no line discipline in between.
    ASSERT_EQ(driver.Write(port, "at\r", 3), 3);
    char got[8] = {};
    ASSERT_EQ(read(master, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "at\r");

    // A rate without a standard code cannot be set this way, and says so.
    line.baud = 14400;
    EXPECT_FALSE(driver.SetLine(port, line));

    driver.Close(port);
    const termios after = Settings();
    EXPECT_EQ(after.c_lflag & ICANON, before.c_lflag & ICANON);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

INSTANTIATE_TEST_SUITE_P(Refusals, PosixSerialDriverFallbackTest,
                         ::testing::Values(Refusal{"NoSuchCall", ENOSYS, true},
                                           Refusal{"NotATerminalRequest", ENOTTY, true},
                                           Refusal{"InvalidRequest", EINVAL, true},
                                           Refusal{"OnlySettingRefused", ENOSYS, false}),
                         [](const auto& refusal) { return std::string(refusal.param.name); });

// Other errors are the device's own: no second try, the port is refused.
TEST(PosixSerialDriverFallback, AnotherErrorOrAFileIsNoSerialPort) {
    g_refusal = EIO;
    char name[128] = {};
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    PosixSerialDriver refusing({RefuseGet, RefuseSet});
    OpenFailure failure = OpenFailure::Other;
    EXPECT_EQ(refusing.Open(name, failure), platform::kNoSerialPort);
    EXPECT_EQ(failure, OpenFailure::NotSerial);
    close(slave);
    close(master);

    // A plain file answers both kinds of request with ENOTTY.
    char file[] = "/tmp/quenlo-not-a-port-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    PosixSerialDriver driver;
    failure = OpenFailure::Other;
    EXPECT_EQ(driver.Open(file, failure), platform::kNoSerialPort);
    EXPECT_EQ(failure, OpenFailure::NotSerial);
    std::remove(file);
}

}  // namespace
