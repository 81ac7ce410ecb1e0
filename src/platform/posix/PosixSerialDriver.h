#pragma once
// The serial driver of Linux: terminal ioctls (termios2 for any baud rate), exclusive claims
// with TIOCEXCL and flock, and waits with epoll/poll and an eventfd to wake them.

#include <map>
#include <mutex>

#include "platform/SerialDriver.h"

namespace platform {

class PosixSerialDriver : public SerialDriver {
public:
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
    // Terminal settings found at open, restored at close; keyed by descriptor.
    std::mutex m_savedMutex;
    std::map<SerialPortHandle, std::shared_ptr<SavedSettings>> m_saved;
};

}  // namespace platform
