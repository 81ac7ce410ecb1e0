/*
 * Routes serial calls either to a wrapped driver or to an in-memory line served by a simulated
 * unit. Open chooses by device path and starts the unit at the first demo opening; after that the
 * handle's value alone decides, so no table of open ports is kept. A demo handle carries the
 * number of its opening, which the line checks to tell the current handle from an ended one. The
 * driver, the unit and the watchers share one MemoryLine, whose mutex guards its queues.
 */
#include "sim/DemoSerialDriver.h"

#include "ports/DemoPort.h"
#include "sim/MemorySimLine.h"

using platform::SerialPortHandle;

namespace {

// The demo line's openings get handles below the wrapped driver's, which are never negative
// and never kNoSerialPort (-1): opening n is handle -1 - n. A handle of an ended opening
// names no line any more, so a late call on it fails as on a closed port.
bool IsDemo(SerialPortHandle port) {
    return port < platform::kNoSerialPort;
}

uint64_t OpeningOf(SerialPortHandle port) {
    // The line counts openings from 1, so the first handle is -2, and -1 - (-2) gives 1 again; no
    // opening maps to -1.
    return static_cast<uint64_t>(-1 - static_cast<int64_t>(port));
}

SerialPortHandle HandleOf(uint64_t opening) {
    return static_cast<SerialPortHandle>(-1 - static_cast<int64_t>(opening));
}

class DemoPortWatcher : public platform::SerialPortWatcher {
public:
    // The waiter is made through m_line, as the parameter has been moved from by then; m_line must
    // therefore stay declared before m_waiter.
    DemoPortWatcher(std::shared_ptr<MemoryLine> line, uint64_t opening)
        : m_line(std::move(line)), m_opening(opening), m_waiter(m_line->NewHostWaiter()) {}

    // Input is reported once per arrival: after a partial read the next wait does not report the
    // rest until more bytes arrive, so read until empty first. A time-out returns 0.
    unsigned WaitInput(int timeoutMs) override {
        return m_line->HostWait(m_opening, m_waiter, true, timeoutMs);
    }
    unsigned WaitWritable(int timeoutMs) override {
        return m_line->HostWait(m_opening, m_waiter, false, timeoutMs);
    }
    // The wake is kept in the waiter, so one that comes before a wait still ends that wait.
    void Wake() override { m_line->HostWake(m_waiter); }

private:
    const std::shared_ptr<MemoryLine> m_line;
    const uint64_t m_opening;
    MemoryLine::HostWaiter m_waiter;  // guarded by the line's mutex
};

}  // namespace

DemoSerialDriver::DemoSerialDriver(std::shared_ptr<platform::SerialDriver> wrapped,
                                   SimOptions unitOptions)
    : m_wrapped(std::move(wrapped)),
      m_options(std::move(unitOptions)),
      m_line(std::make_shared<MemoryLine>()) {}

DemoSerialDriver::~DemoSerialDriver() {
    std::lock_guard lock(m_unitMutex);
    if (m_unit) m_unit->Stop();
}

DtuSimulator* DemoSerialDriver::Unit() {
    std::lock_guard lock(m_unitMutex);
    return m_unit.get();
}

bool DemoSerialDriver::StartUnit(std::string& error) {
    std::lock_guard lock(m_unitMutex);
    if (m_unit) return true;
    auto unit = std::make_unique<DtuSimulator>(m_options);
    if (!unit->Start(std::make_unique<MemorySimLine>(m_line, std::string(ports::kDemoDevicePath)))) {
        error = unit->LastError();
        return false;
    }
    // Stored only after a successful start, so a failed one leaves m_unit null and the next
    // opening tries again.
    m_unit = std::move(unit);
    return true;
}

SerialPortHandle DemoSerialDriver::Open(const std::string& devicePath, OpenFailure& failure) {
    if (devicePath != ports::kDemoDevicePath) return m_wrapped->Open(devicePath, failure);
    std::string error;
    // Comes before HostOpen: a failed start after it would leave the line claimed, and later
    // openings would be told Busy.
    if (!StartUnit(error)) {
        failure = OpenFailure::Other;
        return platform::kNoSerialPort;
    }
    uint64_t opening = 0;
    switch (m_line->HostOpen(opening)) {
        case MemoryLine::OpenResult::Opened:
            return HandleOf(opening);
        case MemoryLine::OpenResult::Busy:
            failure = OpenFailure::Busy;
            return platform::kNoSerialPort;
        // The line has hung up for good; the unit is not started anew, so later demo openings end
        // here too.
        case MemoryLine::OpenResult::Gone:
            break;
    }
    failure = OpenFailure::NotPresent;
    return platform::kNoSerialPort;
}

void DemoSerialDriver::Close(SerialPortHandle port) {
    if (!IsDemo(port)) return m_wrapped->Close(port);
    // Closing an ended handle does nothing: a second close of -2 leaves a newer opening, -3,
    // alone.
    m_line->HostClose(OpeningOf(port));
}

bool DemoSerialDriver::SetLine(SerialPortHandle port, const platform::SerialLineSettings& line) {
    if (!IsDemo(port)) return m_wrapped->SetLine(port, line);
    // Any format is taken, as by a pseudo-terminal; the unit reads bytes, not bits.
    return m_line->HostHolds(OpeningOf(port));
}

bool DemoSerialDriver::Flush(SerialPortHandle port, bool input, bool output) {
    if (!IsDemo(port)) return m_wrapped->Flush(port, input, output);
    return m_line->HostFlush(OpeningOf(port), input, output);
}

bool DemoSerialDriver::InputCount(SerialPortHandle port, uint32_t& count) {
    if (!IsDemo(port)) return m_wrapped->InputCount(port, count);
    return m_line->HostInputCount(OpeningOf(port), count);
}

bool DemoSerialDriver::OutputCount(SerialPortHandle port, uint32_t& count) {
    if (!IsDemo(port)) return m_wrapped->OutputCount(port, count);
    return m_line->HostOutputCount(OpeningOf(port), count);
}

long DemoSerialDriver::Read(SerialPortHandle port, void* buffer, size_t size) {
    if (!IsDemo(port)) return m_wrapped->Read(port, buffer, size);
    return m_line->HostRead(OpeningOf(port), static_cast<char*>(buffer), size);
}

long DemoSerialDriver::Write(SerialPortHandle port, const void* data, size_t size) {
    if (!IsDemo(port)) return m_wrapped->Write(port, data, size);
    // Never blocks: it returns the bytes that fitted, possibly 0, and the caller offers the rest
    // again once WaitWritable reports room.
    return m_line->HostWrite(OpeningOf(port), static_cast<const char*>(data), size);
}

bool DemoSerialDriver::SetControl(SerialPortHandle port, platform::SerialControl line, bool on) {
    if (!IsDemo(port)) return m_wrapped->SetControl(port, line, on);
    // The unit has no modem lines to watch: DTR, RTS and a break change nothing on it.
    return m_line->HostHolds(OpeningOf(port));
}

bool DemoSerialDriver::ModemStatus(SerialPortHandle port, uint32_t& status) {
    if (!IsDemo(port)) return m_wrapped->ModemStatus(port, status);
    return false;
}

bool DemoSerialDriver::Counters(SerialPortHandle port, platform::SerialCounters& counters) {
    if (!IsDemo(port)) return m_wrapped->Counters(port, counters);
    return false;
}

std::unique_ptr<platform::SerialPortWatcher> DemoSerialDriver::WatchPort(SerialPortHandle port) {
    if (!IsDemo(port)) return m_wrapped->WatchPort(port);
    // An ended handle still gets a watcher; its waits return at once with kPortGone.
    return std::make_unique<DemoPortWatcher>(m_line, OpeningOf(port));
}

std::unique_ptr<platform::SerialModemWatcher> DemoSerialDriver::WatchModem(
    SerialPortHandle port) {
    if (!IsDemo(port)) return m_wrapped->WatchModem(port);
    return nullptr;
}
