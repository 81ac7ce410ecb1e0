// The port object on real pseudo-terminal pairs: the test holds the master side (the device)
// and the port opens the slave side, as it would open a serial device.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "RecordingWindowSystem.h"
#include "platform/posix/PosixSerialDriver.h"
#include "serial/CSerial.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A port that notes the pauses it takes, so that a test reads a wait's steps, not the clock.
class PauseNotingSerial : public CSerial {
public:
    ~PauseNotingSerial() override { CloseAndJoin(); }
    bool Pause(uint32_t ms) override {
        pauses.push_back(ms);
        return CSerial::Pause(ms);
    }
    std::vector<uint32_t> pauses;  // the test's thread only
};

class CSerialPtyTest : public ::testing::Test {
protected:
    CSerialPtyTest() : owner(windows.CreateWindow(nullptr)) {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        // A raw line, so what the device sends is not echoed back while the port is closed.
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }

    ~CSerialPtyTest() override {
        serial.Close();
        CloseMaster();
        if (slave >= 0) close(slave);
    }

    void SetUp() override { ASSERT_FALSE(path.empty()) << "no pseudo-terminal"; }

    bool OpenDefault(CSerial& port) { return port.Open(path, 115200, 8, NOPARITY, ONESTOPBIT); }

    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }

    void DeviceSends(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What the device received within timeoutMs, up to want bytes.
    std::string DeviceReads(size_t want, int timeoutMs = 5000) {
        std::string got;
        const auto start = Clock::now();
        while (got.size() < want && ElapsedMs(start) < timeoutMs) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master, buffer, std::min(sizeof buffer, want - got.size()));
            if (n > 0) got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // As the program's owner does: every arrival notice reads what is queued into Received().
    void ReadOnEachArrival() {
        windows.SetSendHandler([this](const RecordingWindowSystem::SentMessage& sent) {
            if (sent.msg != WM_COMM_RXCHAR) return;
            char buffer[1024];
            const uint32_t count = serial.ReadAvailable(buffer, sizeof buffer, 40);
            std::lock_guard lock(receivedMutex);
            received.append(buffer, count);
        });
        serial.SetOwner(owner);
    }
    std::string Received() {
        std::lock_guard lock(receivedMutex);
        return received;
    }

    // Bytes waiting in the port's input queue, seen through the test's own slave descriptor.
    int Queued() const {
        int count = 0;
        ioctl(slave, FIONREAD, &count);
        return count;
    }

    RecordingWindowSystem windows;
    platform::WindowHandle owner;
    int master = -1;
    int slave = -1;
    std::string path;
    std::mutex receivedMutex;
    std::string received;  // guarded by receivedMutex
    PauseNotingSerial serial;
};

TEST_F(CSerialPtyTest, OpensReadsWritesClosesAndReopens) {
    ASSERT_TRUE(OpenDefault(serial));
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_EQ(serial.PortPath(), path);

    char buffer[1024] = {};
    DeviceSends("hello");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 5; }));
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    // Raw mode: line endings pass untouched both ways.
    EXPECT_EQ(serial.WriteString("at\r\n"), 4u);
    EXPECT_EQ(DeviceReads(4), "at\r\n");

    EXPECT_EQ(serial.PurgeAndWrite("at+show\r", 8), 8u);
    EXPECT_EQ(DeviceReads(8), "at+show\r");

    serial.Close();
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(serial.WriteString("x"), 0u);
    ASSERT_TRUE(OpenDefault(serial));
    EXPECT_EQ(serial.WriteString("again"), 5u);
    EXPECT_EQ(DeviceReads(5), "again");
}

// An input purge discards nothing: what was queued is read with the epoch it came in, one
// epoch a read. Only the opening starts clean.
TEST_F(CSerialPtyTest, AnInputPurgeKeepsTheInputAndTellsItsEpoch) {
    DeviceSends("before the opening");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 18; }));
    ASSERT_TRUE(OpenDefault(serial));
    char buffer[64] = {};
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 0u);

    const uint64_t first = serial.InputEpoch();
    DeviceSends("OK\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 4; }));
    EXPECT_TRUE(serial.Purge(PURGE_RXABORT | PURGE_RXCLEAR));
    DeviceSends("x");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 5; }));
    EXPECT_EQ(serial.PurgeAndWrite("at\r", 3), 3u);
    EXPECT_EQ(DeviceReads(3), "at\r");
    DeviceSends("late");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 9; }));
    EXPECT_EQ(serial.InputEpoch(), first + 2);
    struct Read {
        std::string bytes;
        uint64_t epoch;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> reads;
    uint64_t epoch = 0;
    for (uint32_t n; (n = serial.ReadAvailable(buffer, sizeof buffer, 40, &epoch)) > 0;)
        reads.push_back({std::string(buffer, n), epoch});
    EXPECT_EQ(reads, (std::vector<Read>{{"OK\r\n", first}, {"x", first + 1}, {"late", first + 2}}));
}

// Sent just before the purge: a flush would drop these bytes before any count shows them.
TEST_F(CSerialPtyTest, InputOnItsWayIsNotLostToAPurge) {
    ReadOnEachArrival();
    ASSERT_TRUE(OpenDefault(serial));
    const std::string prompt = "Press 's' key within 3 s to enter setup\r\n";
    std::string sent;
    for (int i = 0; i < 20; ++i) {
        DeviceSends(prompt);
        EXPECT_TRUE(serial.Purge(PURGE_ALL));
        sent += prompt;
    }
    EXPECT_TRUE(WaitUntil([&] { return Received().size() >= sent.size(); }, 5000));
    serial.Close();
    EXPECT_EQ(Received(), sent);
}

TEST_F(CSerialPtyTest, OpenRefusalsSayWhy) {
    ASSERT_TRUE(OpenDefault(serial));

    CSerial other;
    EXPECT_FALSE(OpenDefault(other));
    EXPECT_EQ(other.LastOpenFailure(), OpenFailure::Busy);
    EXPECT_FALSE(other.IsOpen());

    EXPECT_FALSE(serial.Open("/dev/null", 115200, 8, NOPARITY, ONESTOPBIT));
    EXPECT_EQ(serial.LastOpenFailure(), OpenFailure::AlreadyOpen);
    EXPECT_EQ(serial.WriteString("still"), 5u);  // the held port is untouched
    EXPECT_EQ(DeviceReads(5), "still");

    struct Case {
        const char* device;
        OpenFailure why;
    };
    for (const Case& c : {Case{"/dev/no-such-serial-port", OpenFailure::NotPresent},
                          Case{"/dev/null", OpenFailure::NotSerial}}) {
        EXPECT_FALSE(other.Open(c.device, 115200, 8, NOPARITY, ONESTOPBIT)) << c.device;
        EXPECT_EQ(other.LastOpenFailure(), c.why) << c.device;
        EXPECT_FALSE(other.IsOpen());
        EXPECT_FALSE(other.EventThreadExitCode().has_value());
    }

    serial.Close();
    EXPECT_TRUE(OpenDefault(other));  // released on close
}

// A user outside the device's group is refused by the system; run as another user in a child,
// since root may open anything.
TEST_F(CSerialPtyTest, ADeviceTheUserMayNotOpenSaysPermissionDenied) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as an unprivileged user";
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    constexpr uid_t kNobody = 65534;
    EXPECT_EXIT(
        {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(2);
            CSerial port;
            const bool refused =
                !OpenDefault(port) && port.LastOpenFailure() == OpenFailure::PermissionDenied;
            _exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CSerialPtyTest, ReadsTakeOnlyWhatIsQueued) {
    ASSERT_TRUE(OpenDefault(serial));
    char buffer[16] = {};

    const auto start = Clock::now();
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 5000), 0u);
    EXPECT_LT(ElapsedMs(start), 2500);  // returns at once, not after its time-out
    EXPECT_TRUE(serial.pauses.empty());

    DeviceSends("abc");
    ASSERT_TRUE(WaitUntil([&] { return Queued() == 3; }));
    char one[1] = {'z'};
    EXPECT_STREQ(serial.ReadString(one, 1, 40), "");
    EXPECT_EQ(Queued(), 3);
    EXPECT_STREQ(serial.ReadString(buffer, 3, 40), "ab");

    EXPECT_TRUE(serial.ReadData(buffer, 1, 30));  // already queued: no pause
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_TRUE(serial.pauses.empty());

    EXPECT_FALSE(serial.ReadData(buffer, 1, 30));
    EXPECT_EQ(serial.pauses, (std::vector<uint32_t>{10, 10, 10}));

    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        DeviceSends("wxyz");
    });
    EXPECT_TRUE(serial.ReadData(buffer, 4, 5000));
    device.join();
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
}

TEST_F(CSerialPtyTest, OwnerReadingInPiecesGetsAllInput) {
    ReadOnEachArrival();
    ASSERT_TRUE(OpenDefault(serial));
    std::string sent;
    for (int i = 0; i < 3000; ++i)
        sent += static_cast<char>('0' + i % 10);
    DeviceSends(sent);
    EXPECT_TRUE(WaitUntil([&] { return Received().size() >= sent.size(); }));
    serial.Close();
    EXPECT_EQ(Received(), sent);
}

TEST_F(CSerialPtyTest, UnreadInputIsReportedOncePerArrivalAndNothingAfterClose) {
    serial.SetOwner(owner);
    ASSERT_TRUE(OpenDefault(serial));
    DeviceSends("a");
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_RXCHAR, 1));
    // Nobody reads: the queued byte must not bring the thread round again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(windows.SentOf(WM_COMM_RXCHAR).size(), 1u);
    DeviceSends("b");
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_RXCHAR, 2));

    serial.Close();
    ASSERT_TRUE(WaitUntil([&] { return serial.EventThreadExitCode() == 0; }));
    const size_t before = windows.Sent().size();
    DeviceSends("c");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(windows.Sent().size(), before);
}

TEST_F(CSerialPtyTest, DeviceGoneIsReportedOnceAndEndsTheThread) {
    serial.SetOwner(owner);
    ASSERT_TRUE(OpenDefault(serial));
    CloseMaster();
    ASSERT_TRUE(windows.WaitForSent(WM_COMM_ERR, 1));
    EXPECT_EQ(windows.SentOf(WM_COMM_ERR)[0].lParam, intptr_t{CE_DEVICE_GONE});
    // The thread has ended, so it cannot spin or report again.
    ASSERT_TRUE(WaitUntil([&] { return serial.EventThreadExitCode() == 0; }));
    EXPECT_EQ(windows.SentOf(WM_COMM_ERR).size(), 1u);
    EXPECT_TRUE(serial.IsOpen());  // until the owner closes it
    char buffer[8];
    EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer, 40), 0u);
    EXPECT_EQ(serial.WriteString("x"), 0u);
    serial.Close();
    EXPECT_FALSE(serial.IsOpen());
}

TEST_F(CSerialPtyTest, ManyOpenCloseCyclesStayClean) {
    serial.SetOwner(owner);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(OpenDefault(serial)) << "cycle " << i;
        if (i % 50 == 0) DeviceSends("x");
        serial.Close();
    }
    ASSERT_TRUE(OpenDefault(serial));
    EXPECT_EQ(serial.WriteString("ok"), 2u);
    EXPECT_EQ(DeviceReads(2), "ok");
}

TEST_F(CSerialPtyTest, LineSettingsAreAppliedInRawMode) {
    ASSERT_TRUE(OpenDefault(serial));
    struct Case {
        uint32_t baud;
        int byteSize;
        int parity;
        int stopBits;
        tcflag_t cflags;  // parity kind and stop bits expected (see below)
        bool byNumber;    // a rate without a B constant
    };
    const Case valid[] = {
        {115200, 8, NOPARITY, ONESTOPBIT, 0, false},
        {110, 7, EVENPARITY, ONESTOPBIT, 0, false},
        {14400, 8, ODDPARITY, TWOSTOPBITS, PARODD | CSTOPB, true},
        {56000, 6, MARKPARITY, ONESTOPBIT, PARODD | CMSPAR, true},
        {9600, 5, SPACEPARITY, ONE5STOPBITS, CMSPAR | CSTOPB, false},
    };
    // Under a user-mode emulator the driver sets the line with the classic requests, which
    // know no rate by number: such a rate is refused there, and said so. The emulator also
    // drops CMSPAR (mark and space parity) when it passes the classic flags on.
    const bool anyRate = platform::PosixSerialDriver().TakesAnyRate(slave);
    const tcflag_t frameBits = anyRate ? (PARODD | CMSPAR | CSTOPB) : (PARODD | CSTOPB);
    for (const Case& c : valid) {
        SCOPED_TRACE(c.baud);
        if (c.byNumber && !anyRate) {
            EXPECT_FALSE(serial.ConfigureLine(c.baud, c.byteSize, c.parity, c.stopBits));
            continue;
        }
        ASSERT_TRUE(serial.ConfigureLine(c.baud, c.byteSize, c.parity, c.stopBits));
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        // A pseudo-terminal accepts the format but keeps 8 bits without parity.
        EXPECT_EQ(t.c_cflag & frameBits, c.cflags & frameBits);
        EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | HUPCL | CRTSCTS), tcflag_t{CREAD | CLOCAL});
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
        // The kernel's "other rate" code in the speed bits.
        EXPECT_EQ((t.c_cflag & CBAUD) == 0010000, c.byNumber);
    }

    const Case invalid[] = {
        {115200, 4, NOPARITY, ONESTOPBIT, 0, false},   {115200, 9, NOPARITY, ONESTOPBIT, 0, false},
        {115200, 8, 5, ONESTOPBIT, 0, false},          {115200, 8, NOPARITY, 3, 0, false},
        {115200, 8, NOPARITY, ONE5STOPBITS, 0, false}, {0, 8, NOPARITY, ONESTOPBIT, 0, false},
        {75, 8, NOPARITY, ONESTOPBIT, 0, false}};
    for (const Case& c : invalid) {
        EXPECT_FALSE(serial.ConfigureLine(c.baud, c.byteSize, c.parity, c.stopBits))
            << c.baud << " " << c.byteSize << " " << c.parity << " " << c.stopBits;
    }
}

TEST_F(CSerialPtyTest, CloseRestoresTheSettingsFoundButKeepsHangUpOff) {
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);

    ASSERT_TRUE(OpenDefault(serial));
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    serial.Close();

    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
    EXPECT_EQ(after.c_cflag & HUPCL, 0u);
}

TEST_F(CSerialPtyTest, WriteToADeviceThatDoesNotReadEndsAtItsTimeLimit) {
    ASSERT_TRUE(OpenDefault(serial));
    CommTimeouts timeouts;
    timeouts.WriteTotalTimeoutConstant = 100;
    ASSERT_TRUE(serial.SetTimeouts(&timeouts));
    const std::string big(1 << 20, 'x');
    const auto start = Clock::now();
    const uint32_t written = serial.WriteData(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    EXPECT_LT(ElapsedMs(start), 5000);
}

}  // namespace
