/*
 * Passes each call straight to the wrapped driver and returns its answer unchanged. Opening,
 * closing, reading and writing also tell the listener, once the inner call has returned. The class
 * takes no lock of its own, so calls made on several threads may reach the listener at the same
 * time.
 */
#include "serial/TracingSerialDriver.h"

using platform::SerialPortHandle;

TracingSerialDriver::TracingSerialDriver(std::shared_ptr<platform::SerialDriver> inner,
                                         Listener listener)
    : m_inner(std::move(inner)), m_listener(std::move(listener)) {}

SerialPortHandle TracingSerialDriver::Open(const std::string& devicePath, OpenFailure& failure) {
    const SerialPortHandle port = m_inner->Open(devicePath, failure);
    // A failed open is not reported to the listener; its reason reaches the caller through failure
    // alone.
    if (port != platform::kNoSerialPort) m_listener(WireEvent::Opened, devicePath);
    return port;
}

void TracingSerialDriver::Close(SerialPortHandle port) {
    m_inner->Close(port);
    m_listener(WireEvent::Closed, {});
}

bool TracingSerialDriver::SetLine(SerialPortHandle port, const platform::SerialLineSettings& line) {
    return m_inner->SetLine(port, line);
}

bool TracingSerialDriver::Flush(SerialPortHandle port, bool input, bool output) {
    return m_inner->Flush(port, input, output);
}

bool TracingSerialDriver::InputCount(SerialPortHandle port, uint32_t& count) {
    return m_inner->InputCount(port, count);
}

bool TracingSerialDriver::OutputCount(SerialPortHandle port, uint32_t& count) {
    return m_inner->OutputCount(port, count);
}

long TracingSerialDriver::Read(SerialPortHandle port, void* buffer, size_t size) {
    const long got = m_inner->Read(port, buffer, size);
    // The check keeps a negative result from becoming a huge length in the cast. The view points
    // into the caller's buffer, so a listener that keeps the bytes must copy them.
    if (got > 0) {
        m_listener(WireEvent::Received,
                   std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(got)));
    }
    return got;
}

long TracingSerialDriver::Write(SerialPortHandle port, const void* data, size_t size) {
    const long put = m_inner->Write(port, data, size);
    // Reports put, not size: when 10 bytes are offered and 4 accepted, the listener hears of those
    // 4 only.
    if (put > 0) {
        m_listener(WireEvent::Sent,
                   std::string_view(static_cast<const char*>(data), static_cast<size_t>(put)));
    }
    return put;
}

bool TracingSerialDriver::SetControl(SerialPortHandle port, platform::SerialControl line, bool on) {
    return m_inner->SetControl(port, line, on);
}

bool TracingSerialDriver::ModemStatus(SerialPortHandle port, uint32_t& status) {
    return m_inner->ModemStatus(port, status);
}

bool TracingSerialDriver::Counters(SerialPortHandle port, platform::SerialCounters& counters) {
    return m_inner->Counters(port, counters);
}

std::unique_ptr<platform::SerialPortWatcher> TracingSerialDriver::WatchPort(SerialPortHandle port) {
    return m_inner->WatchPort(port);
}

std::unique_ptr<platform::SerialModemWatcher> TracingSerialDriver::WatchModem(
    SerialPortHandle port) {
    return m_inner->WatchModem(port);
}
