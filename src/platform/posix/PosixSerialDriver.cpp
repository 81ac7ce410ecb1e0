#include "platform/posix/PosixSerialDriver.h"

// termios2 comes from the kernel's headers; glibc's <termios.h> would clash with them.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/posix/PosixModemWatcher.h"
#include "platform/posix/PosixPortWatcher.h"

namespace platform {

struct PosixSerialDriver::SavedSettings {
    termios2 settings{};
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
        case EWOULDBLOCK:
            return OpenFailure::Busy;
        case ENOTTY:
        case EINVAL:
            return OpenFailure::NotSerial;
        default:
            return OpenFailure::Other;
    }
}

tcflag_t SpeedCode(uint32_t baud) {
    static const struct {
        uint32_t baud;
        tcflag_t code;
    } kCodes[] = {
        {110, B110},         {134, B134},         {150, B150},         {200, B200},
        {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
        {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
        {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
        {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};
    for (const auto& entry : kCodes) {
        if (entry.baud == baud) return entry.code;
    }
    return BOTHER;  // any other rate, such as 14400 or 56000, by number
}

tcflag_t SizeBits(int byteSize) {
    switch (byteSize) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t ParityBits(int parity) {
    switch (parity) {
        case ODDPARITY:
            return PARENB | PARODD;
        case EVENPARITY:
            return PARENB;
        case MARKPARITY:
            return PARENB | PARODD | CMSPAR;
        case SPACEPARITY:
            return PARENB | CMSPAR;
        default:
            return 0;
    }
}

void MakeRaw(termios2& t) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &=
        ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    // Receiver on, modem lines ignored; a read returns once one byte is there.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

}  // namespace

// COMn is the n-th serial port, which Linux numbers from 0.
std::string ComPortDevicePath(unsigned number) {
    return "/dev/ttyS" + std::to_string(number - 1);
}

std::shared_ptr<SerialDriver> MakeSystemSerialDriver() {
    return std::make_shared<PosixSerialDriver>();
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
    if (ioctl(fd, TCGETS2, &saved->settings) != 0) return fail(OpenFailure::NotSerial);
    // The kernel's exclusive flag does not stop root; the advisory lock does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(FailureFromErrno(errno));
    if (ioctl(fd, TIOCEXCL) != 0) return fail(FailureFromErrno(errno));
    // Closing must not drop DTR, which would hang up or reset the device.
    saved->settings.c_cflag &= ~HUPCL;
    if (ioctl(fd, TCSETS2, &saved->settings) != 0) {
        ioctl(fd, TIOCNXCL);
        return fail(FailureFromErrno(errno));
    }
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
    ioctl(port, TCSETS2, &saved->settings);
    ioctl(port, TIOCNXCL);
    flock(port, LOCK_UN);
    close(port);
}

bool PosixSerialDriver::SetLine(SerialPortHandle port, const SerialLineSettings& line) {
    termios2 t{};
    if (ioctl(port, TCGETS2, &t) != 0) return false;
    MakeRaw(t);
    t.c_cflag |= SizeBits(line.byteSize) | ParityBits(line.parity) | SpeedCode(line.baud);
    if (line.parity != NOPARITY) t.c_iflag |= INPCK;
    if (line.stopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;  // two, or 1.5 with five bits
    t.c_ispeed = line.baud;
    t.c_ospeed = line.baud;
    return ioctl(port, TCSETS2, &t) == 0;
}

bool PosixSerialDriver::Flush(SerialPortHandle port, bool input, bool output) {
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

long PosixSerialDriver::Read(SerialPortHandle port, void* buffer, size_t size) {
    const ssize_t n = read(port, buffer, size);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

long PosixSerialDriver::Write(SerialPortHandle port, const void* data, size_t size) {
    const ssize_t n = write(port, data, size);
    if (n >= 0) return n;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

bool PosixSerialDriver::SetControl(SerialPortHandle port, SerialControl line, bool on) {
    if (line == SerialControl::Break) return ioctl(port, on ? TIOCSBRK : TIOCCBRK) == 0;
    const int bits = line == SerialControl::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return ioctl(port, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool PosixSerialDriver::ModemStatus(SerialPortHandle port, uint32_t& status) {
    int lines = 0;
    if (ioctl(port, TIOCMGET, &lines) != 0) return false;
    status =
        ((lines & TIOCM_CTS) != 0 ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) != 0 ? MS_DSR_ON : 0) |
        ((lines & TIOCM_RNG) != 0 ? MS_RING_ON : 0) | ((lines & TIOCM_CD) != 0 ? MS_RLSD_ON : 0);
    return true;
}

bool PosixSerialDriver::Counters(SerialPortHandle port, SerialCounters& counters) {
    serial_icounter_struct icount{};
    if (ioctl(port, TIOCGICOUNT, &icount) != 0) return false;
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
