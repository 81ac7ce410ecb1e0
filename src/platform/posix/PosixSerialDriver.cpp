#include "platform/posix/PosixSerialDriver.h"

// termios2 comes from the kernel's headers; glibc's <termios.h> would clash with them.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/posix/ClassicTermios.h"
#include "platform/posix/PosixModemWatcher.h"
#include "platform/posix/PosixPortWatcher.h"
#include "platform/posix/TerminalLineFlags.h"

namespace platform {

struct PosixSerialDriver::SavedSettings {
    termios2 settings{};
    // Set instead where the termios2 requests are refused.
    std::unique_ptr<ClassicTermios> classic;
    // The serial info found at open, to put back at close; only when low latency was set.
    std::unique_ptr<serial_struct> serialInfo;
};

namespace {

OpenFailure FailureFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EIO:  // a serial device node without hardware behind it
            return OpenFailure::NotPresent;
        case EACCES:
        case EPERM:
        case EROFS:
            return OpenFailure::PermissionDenied;
        case EBUSY:
        // What flock with LOCK_NB reports when another opener holds the lock; EBUSY comes from
        // open when the terminal is marked exclusive.
        case EWOULDBLOCK:
            return OpenFailure::Busy;
        case ENOTTY:
        case EINVAL:
            return OpenFailure::NotSerial;
        case EMFILE:
        case ENFILE:
            return OpenFailure::TooManyOpenFiles;
        default:
            return OpenFailure::Other;
    }
}

// The errors with which a system that lacks the termios2 requests refuses them; the classic
// requests are used then. Any other error is the device's own.
bool Termios2Missing(int error) {
    // ENOTTY is also the answer of something that is no terminal; the classic request then fails
    // as well, so the fallback does not hide it.
    return error == ENOSYS || error == ENOTTY || error == EINVAL;
}

// ioctl is variadic, so the table needs wrappers with its exact signatures.
int GetTermios2(int fd, termios2* settings) {
    return ioctl(fd, TCGETS2, settings);
}

int SetTermios2(int fd, const termios2* settings) {
    return ioctl(fd, TCSETS2, settings);
}

int RaiseLines(int fd, int bits) {
    return ioctl(fd, TIOCMBIS, &bits);
}

int GetSerialInfo(int fd, serial_struct* info) {
    return ioctl(fd, TIOCGSERIAL, info);
}

int SetSerialInfo(int fd, const serial_struct* info) {
    return ioctl(fd, TIOCSSERIAL, info);
}

}  // namespace

// COMn is the n-th serial port, which Linux numbers from 0.
std::string ComPortDevicePath(unsigned number) {
    // COM3 gives /dev/ttyS2. The number must be at least 1: subtracting from an unsigned 0 wraps
    // round.
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::shared_ptr<SerialDriver> MakeNativeSerialDriver() {
    return std::make_shared<PosixSerialDriver>();
}

Termios2Calls PosixSerialDriver::KernelTermios2() {
    return Termios2Calls{GetTermios2, SetTermios2};
}

SerialInfoCalls PosixSerialDriver::KernelSerialInfo() {
    return SerialInfoCalls{GetSerialInfo, SetSerialInfo};
}

PosixSerialDriver::PosixSerialDriver() : PosixSerialDriver(KernelTermios2()) {}

PosixSerialDriver::PosixSerialDriver(const Termios2Calls& calls)
    : PosixSerialDriver(calls, KernelSerialInfo()) {}

PosixSerialDriver::PosixSerialDriver(const Termios2Calls& calls, RaiseLinesCall raiseLines)
    : m_termios2(calls), m_serialInfo(KernelSerialInfo()), m_raiseLines(raiseLines) {}

PosixSerialDriver::PosixSerialDriver(const Termios2Calls& calls, const SerialInfoCalls& serialInfo)
    : m_termios2(calls), m_serialInfo(serialInfo), m_raiseLines(RaiseLines) {}

PosixSerialDriver::~PosixSerialDriver() = default;

// Writes back exactly what it read, so the probe leaves the line's settings as they were. Both
// requests are tried because a system may accept only the reading one.
bool PosixSerialDriver::TakesAnyRate(SerialPortHandle port) const {
    termios2 t{};
    return m_termios2.get(port, &t) == 0 && m_termios2.set(port, &t) == 0;
}

bool PosixSerialDriver::ReadSettings(int fd, SavedSettings& saved) const {
    if (m_termios2.get(fd, &saved.settings) == 0) return true;
    if (!Termios2Missing(errno)) return false;
    saved.classic = std::make_unique<ClassicTermios>();
    return saved.classic->Read(fd);
}

bool PosixSerialDriver::WriteSettings(int fd, const SavedSettings& saved) const {
    if (saved.classic) return saved.classic->Write(fd);
    return m_termios2.set(fd, &saved.settings) == 0;
}

bool PosixSerialDriver::KeepLineUpOnClose(int fd, SavedSettings& saved) const {
    // Changed in the saved copy itself, so the restore in Close writes HUPCL cleared too and DTR
    // stays up then as well.
    saved.settings.c_cflag &= ~HUPCL;
    if (saved.classic) saved.classic->ClearHangupOnClose();
    if (WriteSettings(fd, saved)) return true;
    // A system may read termios2 and still refuse to set it: the classic requests then.
    if (saved.classic || !Termios2Missing(errno)) return false;
    // ReadSettings filled only the termios2 copy, so the classic one has to be read from the
    // terminal before it can be changed and written.
    saved.classic = std::make_unique<ClassicTermios>();
    if (!saved.classic->Read(fd)) return false;
    saved.classic->ClearHangupOnClose();
    return saved.classic->Write(fd);
}

// A refusal changes nothing: the port works as before, only with the adapter's own latency.
void PosixSerialDriver::AskLowLatency(int fd, SavedSettings& saved) const {
    serial_struct found{};
    if (m_serialInfo.get(fd, &found) != 0) return;
    if ((found.flags & ASYNC_LOW_LATENCY) != 0) return;
    serial_struct wanted = found;
    wanted.flags |= ASYNC_LOW_LATENCY;
    if (m_serialInfo.set(fd, &wanted) != 0) return;
    saved.serialInfo = std::make_unique<serial_struct>(found);
}

SerialPortHandle PosixSerialDriver::Open(const std::string& devicePath, OpenFailure& failure) {
    // Non-blocking, so neither the open nor a read waits for carrier or data.
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = FailureFromErrno(errno);
        return kNoSerialPort;
    }
    auto saved = std::make_shared<SavedSettings>();
    auto fail = [&](OpenFailure why) {
        failure = why;
        close(fd);
        return kNoSerialPort;
    };
    if (!ReadSettings(fd, *saved)) return fail(OpenFailure::NotSerial);
    // The kernel's exclusive flag does not stop root; the advisory lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(FailureFromErrno(errno));
    if (ioctl(fd, TIOCEXCL) != 0) return fail(FailureFromErrno(errno));
    // Closing must not drop DTR, which would hang up or reset the device.
    if (!KeepLineUpOnClose(fd, *saved)) {
        const int error = errno;
        ioctl(fd, TIOCNXCL);
        return fail(FailureFromErrno(error));
    }
    AskLowLatency(fd, *saved);
    std::lock_guard lock(m_savedMutex);
    m_saved[fd] = saved;
    return fd;
}

void PosixSerialDriver::Close(SerialPortHandle port) {
    std::shared_ptr<SavedSettings> saved;
    {
        std::lock_guard lock(m_savedMutex);
        auto found = m_saved.find(port);
        if (found == m_saved.end()) return;
        saved = found->second;
        m_saved.erase(found);
    }
    // Unsent output would make close wait for the driver's closing time-out.
    ioctl(port, TCFLSH, TCOFLUSH);
    // DTR and RTS stay up after close (hang-up on close is off): raised again here should the
    // session have lowered one. Pseudo-terminals have neither and refuse.
    m_raiseLines(port, TIOCM_DTR | TIOCM_RTS);
    WriteSettings(port, *saved);
    if (saved->serialInfo) m_serialInfo.set(port, saved->serialInfo.get());
    ioctl(port, TIOCNXCL);
    flock(port, LOCK_UN);
    close(port);
}

bool PosixSerialDriver::SetLine(SerialPortHandle port, const SerialLineSettings& line) {
    termios2 t{};
    if (m_termios2.get(port, &t) != 0) {
        return Termios2Missing(errno) && ClassicTermios::SetLine(port, line);
    }
    terminal_line::MakeRaw(t, line);
    // Clears the separate input rate; with those bits zero the input follows the output rate.
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    const auto code = terminal_line::StandardSpeedCode<tcflag_t>(line.baud);
    // Any other rate, such as 14400 or 56000, goes by number.
    t.c_cflag |= code != 0 ? code : BOTHER;
    t.c_ispeed = line.baud;
    t.c_ospeed = line.baud;
    // Reading may have worked where setting is refused, so the fallback is tried here a second
    // time.
    if (m_termios2.set(port, &t) == 0) return true;
    return Termios2Missing(errno) && ClassicTermios::SetLine(port, line);
}

bool PosixSerialDriver::Flush(SerialPortHandle port, bool input, bool output) {
    // With neither direction chosen, the expression below would pick TCOFLUSH and drop output
    // nobody asked to drop.
    if (!input && !output) return true;
    const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    return ioctl(port, TCFLSH, which) == 0;
}

bool PosixSerialDriver::InputCount(SerialPortHandle port, uint32_t& count) {
    int queued = 0;
    if (ioctl(port, FIONREAD, &queued) != 0 || queued < 0) return false;
    count = static_cast<uint32_t>(queued);
    return true;
}

bool PosixSerialDriver::OutputCount(SerialPortHandle port, uint32_t& count) {
    int queued = 0;
    if (ioctl(port, TIOCOUTQ, &queued) != 0 || queued < 0) return false;
    count = static_cast<uint32_t>(queued);
    return true;
}

// Returns 0 when nothing is waiting or a signal cut in, and -1 for real errors. A hung-up terminal
// can also read as 0, so 0 alone does not prove the port is still there.
long PosixSerialDriver::Read(SerialPortHandle port, void* buffer, size_t size) {
    const ssize_t n = read(port, buffer, size);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// May take fewer bytes than offered, or 0 when the output queue is full; the caller has to offer
// the rest again.
long PosixSerialDriver::Write(SerialPortHandle port, const void* data, size_t size) {
    const ssize_t n = write(port, data, size);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

bool PosixSerialDriver::SetControl(SerialPortHandle port, SerialControl line, bool on) {
    if (line == SerialControl::Break) return ioctl(port, on ? TIOCSBRK : TIOCCBRK) == 0;
    const int bits = line == SerialControl::Dtr ? TIOCM_DTR : TIOCM_RTS;
    // TIOCMBIS and TIOCMBIC touch only the bits named, so switching DTR leaves RTS alone and the
    // reverse.
    return ioctl(port, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool PosixSerialDriver::ModemStatus(SerialPortHandle port, uint32_t& status) {
    int lines = 0;
    if (ioctl(port, TIOCMGET, &lines) != 0) return false;
    // Translated bit by bit into the MS_ flags: CTS and carrier up give MS_CTS_ON | MS_RLSD_ON.
    status =
        ((lines & TIOCM_CTS) != 0 ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) != 0 ? MS_DSR_ON : 0) |
        ((lines & TIOCM_RNG) != 0 ? MS_RING_ON : 0) | ((lines & TIOCM_CD) != 0 ? MS_RLSD_ON : 0);
    return true;
}

bool PosixSerialDriver::Counters(SerialPortHandle port, SerialCounters& counters) {
    serial_icounter_struct icount{};
    if (ioctl(port, TIOCGICOUNT, &icount) != 0) return false;
    // The kernel's counts are running totals in an int. As unsigned they go on from 2147483647 to
    // 2147483648 instead of turning negative, so the difference of two readings stays right.
    auto count = [](int value) { return static_cast<uint32_t>(value); };
    counters.cts = count(icount.cts);
    counters.dsr = count(icount.dsr);
    counters.ring = count(icount.rng);
    counters.rlsd = count(icount.dcd);
    counters.frame = count(icount.frame);
    counters.overrun = count(icount.overrun);
    counters.parity = count(icount.parity);
    counters.brk = count(icount.brk);
    counters.bufferOverrun = count(icount.buf_overrun);
    return true;
}

std::unique_ptr<SerialPortWatcher> PosixSerialDriver::WatchPort(SerialPortHandle port) {
    return PosixPortWatcher::Create(port);
}

std::unique_ptr<SerialModemWatcher> PosixSerialDriver::WatchModem(SerialPortHandle port) {
    // Drivers that count line events also wait for modem changes; pseudo-terminals do neither.
    SerialCounters probe;
    if (!Counters(port, probe)) return nullptr;
    return std::make_unique<PosixModemWatcher>(port);
}

}  // namespace platform
