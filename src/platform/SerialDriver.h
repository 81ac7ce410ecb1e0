#pragma once
// The system calls a serial port makes, behind one abstract class, so the port object can run
// over the real terminal driver (platform/posix) or over a test double that makes line errors,
// modem events and failing calls happen on demand.
//
// A port is an integer handle returned by Open; every call takes it. Calls on one port may come
// from several threads at once (one reader, one writer, the event thread); the caller makes
// sure a port is not closed while another call on it is under way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serial/SerialConstants.h"

namespace platform {

using SerialPortHandle = int;
inline constexpr SerialPortHandle kNoSerialPort = -1;

// Line format; parity and stop bits use the port object's encodings (NOPARITY, ONESTOPBIT...).
struct SerialLineSettings {
    uint32_t baud = 115200;
    int byteSize = 8;
    int parity = NOPARITY;
    int stopBits = ONESTOPBIT;
};

// Running totals of line events kept by the driver since the port was opened.
struct SerialCounters {
    uint32_t cts = 0;
    uint32_t dsr = 0;
    uint32_t ring = 0;
    uint32_t rlsd = 0;
    uint32_t frame = 0;
    uint32_t overrun = 0;
    uint32_t parity = 0;
    uint32_t brk = 0;
    uint32_t bufferOverrun = 0;
};

enum class SerialControl { Dtr, Rts, Break };

// What woke a wait on the port; several bits may come together.
inline constexpr unsigned kPortInput = 0x1;     // new input arrived (once per arrival)
inline constexpr unsigned kPortWritable = 0x2;  // the output queue has room
inline constexpr unsigned kPortWoken = 0x4;     // Wake was called
inline constexpr unsigned kPortGone = 0x8;      // hang-up or error: the device went away

// Waits on one port for input or room to write, interruptible from other threads by Wake.
class SerialPortWatcher {
public:
    virtual ~SerialPortWatcher() = default;
    // Blocks until new input arrives, Wake is called, the device goes away or timeoutMs passes
    // (negative: no limit). Input that stays unread is not reported again: only new arrivals.
    // Returns the kPort bits; 0 on time-out.
    virtual unsigned WaitInput(int timeoutMs) = 0;
    // Blocks until the port can take more output, Wake, the device goes away or time-out.
    virtual unsigned WaitWritable(int timeoutMs) = 0;
    // Ends the current or the next wait with kPortWoken. Callable from any thread.
    virtual void Wake() = 0;
};

// Waits for a change of the modem input lines (CTS, DSR, RLSD, RING).
class SerialModemWatcher {
public:
    virtual ~SerialModemWatcher() = default;
    // Blocks until a line changes (true) or Cancel was called or the wait failed (false).
    virtual bool Wait() = 0;
    // Ends the current and every later Wait. Callable from any thread.
    virtual void Cancel() = 0;
};

class SerialDriver {
public:
    virtual ~SerialDriver() = default;

    // Opens the device for exclusive use, without becoming its controlling terminal, with
    // hang-up on close switched off. On failure returns kNoSerialPort and sets failure.
    virtual SerialPortHandle Open(const std::string& devicePath, OpenFailure& failure) = 0;
    // Discards pending output, restores the settings found at open (hang-up on close stays
    // off), releases the exclusive claim and closes. Returns within a bound whatever the
    // device does, and every wait on the port ends.
    //
    // DTR and RTS are left asserted, on every system: a unit may take its power from DTR, or
    // reset or hang up when it drops, and the port asserts both while it is open. Close raises
    // again a line the session lowered and closes without hang-up. (A Windows driver may
    // lower both when the last handle closes, whatever a program asks: on such a driver the
    // lines are its own after Close.)
    virtual void Close(SerialPortHandle port) = 0;

    // Raw mode, receiver on, modem control lines ignored, the given format. False when the
    // format is not valid or the driver refused it.
    virtual bool SetLine(SerialPortHandle port, const SerialLineSettings& line) = 0;
    virtual bool Flush(SerialPortHandle port, bool input, bool output) = 0;
    virtual bool InputCount(SerialPortHandle port, uint32_t& count) = 0;
    virtual bool OutputCount(SerialPortHandle port, uint32_t& count) = 0;
    // Take what is there without waiting: bytes moved, 0 when nothing could move now,
    // -1 on an error.
    virtual long Read(SerialPortHandle port, void* buffer, size_t size) = 0;
    virtual long Write(SerialPortHandle port, const void* data, size_t size) = 0;

    virtual bool SetControl(SerialPortHandle port, SerialControl line, bool on) = 0;
    // The modem input lines as MS_..._ON bits; false where the driver has no modem lines.
    virtual bool ModemStatus(SerialPortHandle port, uint32_t& status) = 0;
    // False where the driver keeps no counters (pseudo-terminals).
    virtual bool Counters(SerialPortHandle port, SerialCounters& counters) = 0;

    // A watcher for the port, or nullptr when it cannot be set up.
    virtual std::unique_ptr<SerialPortWatcher> WatchPort(SerialPortHandle port) = 0;
    // A modem-line watcher, or nullptr where the driver cannot report line changes.
    virtual std::unique_ptr<SerialModemWatcher> WatchModem(SerialPortHandle port) = 0;
};

// The driver of the operating system the program runs on.
std::shared_ptr<SerialDriver> MakeNativeSerialDriver();
// The driver the program's ports use: the one installed, else the native one.
std::shared_ptr<SerialDriver> MakeSystemSerialDriver();
// Makes driver the one MakeSystemSerialDriver returns from now on (nullptr: the native one
// again); a program installs a wrapping driver (the built-in demo unit's) before its ports
// are made. Ports made earlier keep their driver.
void InstallSerialDriver(std::shared_ptr<SerialDriver> driver);
// The device path of the n-th serial port (COMn) on that system.
std::string ComPortDevicePath(unsigned number);

}  // namespace platform
