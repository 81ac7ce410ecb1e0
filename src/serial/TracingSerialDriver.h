#pragma once
// A serial driver that passes every call to another one and tells a listener about the bytes
// that moved: what each write put on the line and what each read took from it, and the
// openings and closings of the port. A port that is not traced simply uses the plain driver,
// so tracing costs nothing when it is off.
//
// The listener is called on the thread that made the call (the window thread for reads, a job
// thread or the window thread for writes), right after the call returned; it must be callable
// from several threads at once.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/SerialDriver.h"

enum class WireEvent {
    Opened,    // bytes: the device path
    Closed,    // bytes: empty
    Sent,      // bytes: what the write put on the line
    Received,  // bytes: what the read took
};

class TracingSerialDriver final : public platform::SerialDriver {
public:
    using Listener = std::function<void(WireEvent event, std::string_view bytes)>;

    TracingSerialDriver(std::shared_ptr<platform::SerialDriver> inner, Listener listener);

    platform::SerialPortHandle Open(const std::string& devicePath, OpenFailure& failure) override;
    void Close(platform::SerialPortHandle port) override;
    bool SetLine(platform::SerialPortHandle port,
                 const platform::SerialLineSettings& line) override;
    bool Flush(platform::SerialPortHandle port, bool input, bool output) override;
    bool InputCount(platform::SerialPortHandle port, uint32_t& count) override;
    bool OutputCount(platform::SerialPortHandle port, uint32_t& count) override;
    long Read(platform::SerialPortHandle port, void* buffer, size_t size) override;
    long Write(platform::SerialPortHandle port, const void* data, size_t size) override;
    bool SetControl(platform::SerialPortHandle port, platform::SerialControl line,
                    bool on) override;
    bool ModemStatus(platform::SerialPortHandle port, uint32_t& status) override;
    bool Counters(platform::SerialPortHandle port, platform::SerialCounters& counters) override;
    std::unique_ptr<platform::SerialPortWatcher> WatchPort(
        platform::SerialPortHandle port) override;
    std::unique_ptr<platform::SerialModemWatcher> WatchModem(
        platform::SerialPortHandle port) override;

private:
    const std::shared_ptr<platform::SerialDriver> m_inner;
    const Listener m_listener;
};
