// What the Linux serial driver leaves on the line when it closes a port: DTR and RTS raised
// and no hang-up, so that a unit fed or reset by DTR does not see it drop. A pseudo-terminal
// has no modem lines, so the test stands in for the request that raises them.

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/PosixSerialDriver.h"

namespace {

using platform::PosixSerialDriver;

struct RaisedLines {
    int calls = 0;
    int fd = -1;
    int bits = 0;
    bool fdOpen = false;
};
RaisedLines g_raised;  // the test's thread only

int RecordRaise(int fd, int bits) {
    ++g_raised.calls;
    g_raised.fd = fd;
    g_raised.bits |= bits;
    g_raised.fdOpen = fcntl(fd, F_GETFD) != -1;
    return 0;
}

TEST(PosixSerialDriverClose, RaisesDtrAndRtsBeforeClosingWithoutHangUp) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_cflag |= HUPCL;  // as a terminal is set up by default
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);

    g_raised = {};
    PosixSerialDriver driver(PosixSerialDriver::KernelTermios2(), RecordRaise);
    OpenFailure failure = OpenFailure::Other;
    const int port = driver.Open(name, failure);
    ASSERT_NE(port, platform::kNoSerialPort);
    EXPECT_EQ(g_raised.calls, 0);
    driver.Close(port);

    EXPECT_EQ(g_raised.calls, 1);
    EXPECT_EQ(g_raised.fd, port);
    EXPECT_TRUE(g_raised.fdOpen) << "raised after the port was closed";
    EXPECT_EQ(g_raised.bits, TIOCM_DTR | TIOCM_RTS);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "the last close would drop DTR";
    close(slave);
    close(master);
}

}  // namespace
