#pragma once
// The serial driver of Linux: terminal ioctls (termios2 for any baud rate), exclusive claims
// with TIOCEXCL and flock, and waits with epoll/poll and an eventfd to wake them.
// Where the termios2 requests are refused (ENOSYS, ENOTTY or EINVAL: user-mode emulators
// translate only the classic ones), the port is set with tcgetattr/tcsetattr instead, which
// take the standard rates only (115200 is one); nothing is logged about it.
// At open the driver is asked for low latency (ASYNC_LOW_LATENCY), so that a USB adapter
// passes each received byte on at once instead of holding it for its latency timer (16 ms on
// FTDI chips); the setting found is put back at close. A driver that refuses (pseudo-terminals,
// most on-board UARTs, a user without the right) is left as it is, quietly.

#include <map>
#include <mutex>

#include "platform/SerialDriver.h"

struct termios2;
struct serial_struct;

namespace platform {

// The termios2 requests (TCGETS2, TCSETS2), replaceable so that a test can stand in for a
// system that lacks them. Each returns 0, or -1 with errno set, as ioctl does.
struct Termios2Calls {
    int (*get)(int fd, termios2* settings);
    int (*set)(int fd, const termios2* settings);
};

// The request that raises modem control lines (TIOCMBIS with the TIOCM bits), replaceable so
// that a test can see what a close leaves up on a pseudo-terminal, which has no such lines.
// Returns 0, or -1 with errno set, as ioctl does.
using RaiseLinesCall = int (*)(int fd, int bits);
// The serial-info requests (TIOCGSERIAL, TIOCSSERIAL) through which low latency is asked,
// replaceable so that a test can play a USB adapter's driver. Each returns 0, or -1 with errno
// set, as ioctl does.
struct SerialInfoCalls {
    int (*get)(int fd, serial_struct* info);
    int (*set)(int fd, const serial_struct* info);
};

class PosixSerialDriver : public SerialDriver {
public:
    // The kernel's own termios2 requests, which the default driver uses.
    static Termios2Calls KernelTermios2();
    // The kernel's own serial-info requests.
    static SerialInfoCalls KernelSerialInfo();

    PosixSerialDriver();
    explicit PosixSerialDriver(const Termios2Calls& calls);
    PosixSerialDriver(const Termios2Calls& calls, RaiseLinesCall raiseLines);
    PosixSerialDriver(const Termios2Calls& calls, const SerialInfoCalls& serialInfo);
    ~PosixSerialDriver() override;

    // Whether the terminal takes the termios2 requests here, and with them rates without a
    // standard code (14400, 56000); through the classic requests only standard rates work.
    bool TakesAnyRate(SerialPortHandle port) const;

    SerialPortHandle Open(const std::string& devicePath, OpenFailure& failure) override;
    void Close(SerialPortHandle port) override;
    bool SetLine(SerialPortHandle port, const SerialLineSettings& line) override;
    bool Flush(SerialPortHandle port, bool input, bool output) override;
    bool InputCount(SerialPortHandle port, uint32_t& count) override;
    bool OutputCount(SerialPortHandle port, uint32_t& count) override;
    long Read(SerialPortHandle port, void* buffer, size_t size) override;
    long Write(SerialPortHandle port, const void* data, size_t size) override;
    bool SetControl(SerialPortHandle port, SerialControl line, bool on) override;
    bool ModemStatus(SerialPortHandle port, uint32_t& status) override;
    bool Counters(SerialPortHandle port, SerialCounters& counters) override;
    std::unique_ptr<SerialPortWatcher> WatchPort(SerialPortHandle port) override;
    std::unique_ptr<SerialModemWatcher> WatchModem(SerialPortHandle port) override;

private:
    struct SavedSettings;
    // The settings found at open, by termios2 or else by the classic requests.
    bool ReadSettings(int fd, SavedSettings& saved) const;
    bool WriteSettings(int fd, const SavedSettings& saved) const;
    // Writes them back without hang-up on close, so that closing keeps DTR up.
    bool KeepLineUpOnClose(int fd, SavedSettings& saved) const;
    // Asks for low latency where the driver does not have it yet; remembers what to put back.
    void AskLowLatency(int fd, SavedSettings& saved) const;

    Termios2Calls m_termios2;
    SerialInfoCalls m_serialInfo;
    RaiseLinesCall m_raiseLines;
    // Terminal settings found at open, restored at close; keyed by descriptor.
    std::mutex m_savedMutex;
    std::map<SerialPortHandle, std::shared_ptr<SavedSettings>> m_saved;
};

}  // namespace platform
