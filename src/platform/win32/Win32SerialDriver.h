#pragma once
// The serial driver of Windows: COM ports opened for overlapped I/O and exclusive use.
//
// Receiving: one thread per port keeps an overlapped ReadFile outstanding, with an interval
// time-out of 1 ms and a total time-out of kReceiveWindowMs, so a read ends just after the
// unit's bytes stop or after that window with nothing. The bytes go to a queue that Read and
// InputCount serve without waiting, as the terminal driver's queue does on Linux. WaitCommEvent
// is not the way bytes arrive: it does not work on every driver (wine's pseudo-terminal
// ports); it serves the modem lines only, where the driver has them.
//
// Writing: Write hands the bytes to one overlapped WriteFile and returns; while that is under
// way a further Write takes nothing and WaitWritable waits for it to end.
//
// Failing: a device that goes away (read errors such as ERROR_BROKEN_PIPE, ERROR_NOT_READY)
// ends the receiving thread and every wait on the port at once. Any other failed read, whether
// ReadFile refuses it at once or it ends with an error, is counted and followed by a pause of
// one receiving window; ten in a row and the device counts as gone. A successful read starts
// the count again.
//
// Ending: Close stops the receiving thread (the stop event wins over a read that ends at once),
// cancels what is pending, leaves DTR and RTS asserted and closes. Every step is bounded: an
// operation the driver does not end within the grace of a cancel is left to it, its memory
// kept for the rest of the run so that a late completion lands in memory that is still there.
// An input flush waits for the receiving read no longer than its window and that grace.

#include <map>
#include <memory>
#include <mutex>

#include "platform/SerialDriver.h"

namespace platform::win32 {

class CommApi;
struct CommPort;

// How long one receiving read waits when no byte comes; also the most a received byte can
// wait in the driver before the receiving thread sees it when the interval time-out is not
// honoured.
inline constexpr uint32_t kReceiveWindowMs = 50;

class Win32SerialDriver : public SerialDriver {
public:
    explicit Win32SerialDriver(std::shared_ptr<CommApi> api);
    ~Win32SerialDriver() override;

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
    std::shared_ptr<CommPort> Find(SerialPortHandle port);

    const std::shared_ptr<CommApi> m_api;
    std::mutex m_portsMutex;
    std::map<SerialPortHandle, std::shared_ptr<CommPort>> m_ports;
    SerialPortHandle m_nextHandle = 1;
};

}  // namespace platform::win32
