#include "sim/DtuSimulator.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "sim/SimDevice.h"
#include "sim/SimLine.h"

namespace {

constexpr size_t kReadChunk = 1024;
constexpr uint64_t kUsPerMs = 1000;

}  // namespace

DtuSimulator::DtuSimulator(SimOptions options)
    : m_options(std::move(options)),
      m_startUs(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count())),
      m_device(std::make_unique<SimDevice>(m_options, SimParameters::Factory())) {}

DtuSimulator::~DtuSimulator() {
    Stop();
}

// Takes no lock although the serving thread reads the pointer, so set it before Start and keep the
// observer alive until Stop returns. Except for OnChanged, the callbacks run with m_mutex held,
// and calling a method that locks it from there would deadlock.
void DtuSimulator::SetObserver(SimObserver* observer) {
    m_observer = observer;
}

uint64_t DtuSimulator::NowUs() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(now).count()) -
           m_startUs;
}

std::unique_ptr<SimLine> DtuSimulator::OpenLine(std::string& error) const {
    return m_options.devicePath.empty() ? OpenSimPty(error)
                                        : OpenSimSerialDevice(m_options.devicePath, error);
}

bool DtuSimulator::Start() {
    std::string error;
    std::unique_ptr<SimLine> line = OpenLine(error);
    if (!line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
        return false;
    }
    return Start(std::move(line));
}

bool DtuSimulator::Start(std::unique_ptr<SimLine> line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_line) {
        m_error = "already started";
        return false;
    }
    m_line = std::move(line);
    m_portPath = m_line->Path();
    m_hostPresent = m_line->HostPresent();
    if (!PowerFollowsHost() || m_hostPresent) m_device->PowerOn(NowUs());
    m_thread = platform::Thread::Start([this] { Serve(); });
    if (!m_thread.Valid()) {
        m_error = "cannot start the serving thread";
        m_line.reset();
        return false;
    }
    return true;
}

void DtuSimulator::Stop() {
    m_stopRequested = true;
    {
        // Under the lock: the serving thread replaces the line when the port is made again.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_line) m_line->Wake();
    }
    if (m_thread.Valid()) m_thread.Join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_line.reset();
}

std::string DtuSimulator::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

std::string DtuSimulator::PortPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portPath;
}

void DtuSimulator::PowerCycle() {
    // Only leaves a request, which HandleRequests carries out on the serving thread; several calls
    // before its next look amount to one power cycle.
    m_cycleRequested = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_line) m_line->Wake();
}

SimPowerState DtuSimulator::PowerState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device->State();
}

bool DtuSimulator::EchoOn() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device->EchoOn();
}

SimParameters DtuSimulator::Parameters() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device->Parameters();
}

void DtuSimulator::SetParameters(const SimParameters& parameters) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device->SetParameters(parameters);
    if (m_line) m_line->Wake();  // lets the loop tell observers
}

std::string DtuSimulator::Received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<SimTranscriptEntry> DtuSimulator::Transcript() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transcript;
}

uint64_t DtuSimulator::BytesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesSent;
}

bool DtuSimulator::WaitForState(SimPowerState state, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The state is looked at on entry and again after serving passes, so one that comes and goes
    // within a single pass is missed.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_device->State() == state; });
}

// The serving thread. m_line is replaced by Start and Stop, both of which exclude a running
// loop, and by the loop itself under the lock (a port made again), so the loop uses it without
// the lock and other threads only under it; the lock also guards the unit's state.
void DtuSimulator::Serve() {
    // Reports a power-up done by Start now, rather than after the first wait, which may have no
    // time limit.
    NotifyIfChanged();
    while (!m_stopRequested && ServeOnce()) {
    }
}

bool DtuSimulator::ServeOnce() {
    bool wantWrite = false;
    int timeoutMs = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wantWrite = !m_pendingOut.empty() && !m_dead;
        timeoutMs = WaitTimeoutMs(NowUs());
    }
    const SimLine::Ready ready = m_line->Wait(timeoutMs, wantWrite);
    if (m_stopRequested) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t nowUs = NowUs();
        // Input comes first, so that bytes a host sent just before closing reach the device before
        // HandleHostPresence can power it off.
        if (ready.readable) ReceiveAvailable(nowUs);
        HandleHostPresence(nowUs, ready.hostReturned);
        HandleRequests(nowUs);
        if (ready.failed && !m_dead) HangUp();
        m_device->Tick(nowUs);
        TransmitDue(nowUs);
    }
    m_changed.notify_all();
    NotifyIfChanged();
    return true;
}

int DtuSimulator::WaitTimeoutMs(uint64_t nowUs) const {
    if (m_dead) return -1;
    if (!m_pendingOut.empty()) return -1;  // the line's readiness to take output wakes us
    const std::optional<uint64_t> wakeUs = m_portBackUs ? m_portBackUs : m_device->NextWakeUs();
    if (!wakeUs) return -1;
    if (*wakeUs <= nowUs) return 0;
    const uint64_t ms = (*wakeUs - nowUs + kUsPerMs - 1) / kUsPerMs;
    return static_cast<int>(std::min<uint64_t>(ms, std::numeric_limits<int>::max()));
}

bool DtuSimulator::PowerFollowsHost() const {
    return m_options.powerOn == SimPowerOn::HostOpen && !m_options.portFollowsPower;
}

void DtuSimulator::HandleRequests(uint64_t nowUs) {
    if (m_portBackUs && nowUs >= *m_portBackUs) MakePortAgain(nowUs);
    if (!m_cycleRequested.exchange(false) || m_dead || m_portBackUs) return;
    m_device->PowerOff();
    m_pendingOut.clear();
    if (m_options.portFollowsPower) {
        RemovePort(nowUs);
    } else if (!PowerFollowsHost() || m_hostPresent) {
        m_device->PowerOn(nowUs);
    }
}

// The host sees its device gone, as when a unit's own USB port disappears at power-off. The
// dead line stays until the port is made again: its Wait still ends on a wake or a time-out.
void DtuSimulator::RemovePort(uint64_t nowUs) {
    m_line->HangUp();
    m_portBackUs = nowUs + static_cast<uint64_t>(m_options.offTimeMs) * kUsPerMs;
    m_portPath.clear();
    if (m_hostPresent && m_observer) m_observer->OnHostPresence(nowUs, false);
    m_hostPresent = false;
    if (m_observer) m_observer->OnPortChanged({});
}

// At power-on the unit boots at once, whoever has the port open: the host finds it already
// within its boot window.
void DtuSimulator::MakePortAgain(uint64_t nowUs) {
    m_portBackUs.reset();
    std::string error;
    std::unique_ptr<SimLine> line = OpenLine(error);
    if (!line) {
        m_error = error;
        m_dead = true;
        m_device->Kill();
        if (m_observer) m_observer->OnHungUp();
        return;
    }
    m_line = std::move(line);
    m_portPath = m_line->Path();
    m_hostPresent = m_line->HostPresent();
    m_device->PowerOn(nowUs);
    if (m_observer) m_observer->OnPortChanged(m_portPath);
}

// With power following the host, the unit is off while nobody has the port open and boots
// when a host opens it. A host that closed and reopened the port between two looks went away
// and came back all the same.
void DtuSimulator::HandleHostPresence(uint64_t nowUs, bool hostReturned) {
    if (m_dead) return;
    const bool present = m_line->HostPresent();
    if (hostReturned && present && m_hostPresent) {
        m_hostPresent = false;
        m_pendingOut.clear();
        if (PowerFollowsHost()) m_device->PowerOff();
    }
    if (present == m_hostPresent) return;
    m_hostPresent = present;
    if (m_observer) m_observer->OnHostPresence(nowUs, present);
    if (!present) {
        m_pendingOut.clear();
        m_line->DiscardUnread();
    }
    if (!PowerFollowsHost()) return;
    if (present) {
        m_device->PowerOn(nowUs);
    } else {
        m_device->PowerOff();
    }
}

void DtuSimulator::ReceiveAvailable(uint64_t nowUs) {
    char buffer[kReadChunk];
    for (;;) {
        const long got = m_line->Read(buffer, sizeof buffer);
        if (got <= 0) return;
        const std::string_view bytes(buffer, static_cast<size_t>(got));
        Record(bytes, nowUs);
        m_device->Receive(bytes, nowUs);
    }
}

void DtuSimulator::Record(std::string_view bytes, uint64_t nowUs) {
    SimTranscriptEntry entry{nowUs / kUsPerMs, std::string(bytes), nowUs};
    m_received += bytes;
    m_transcript.push_back(entry);
    // Keep the newest transcriptLimit bytes; a long-running simulator must not grow forever.
    const size_t limit = m_options.transcriptLimit;
    // Both records are cut alike, so they keep holding the same bytes. With a limit of 10, entries
    // of 4 and 5 bytes and 6 new ones, the excess is 5: the first entry goes, the second loses 1
    // byte, and 4 + 6 remain. The observer still gets the new entry whole.
    if (m_received.size() > limit) {
        size_t excess = m_received.size() - limit;
        m_received.erase(0, excess);
        while (!m_transcript.empty() && excess >= m_transcript.front().bytes.size()) {
            excess -= m_transcript.front().bytes.size();
            m_transcript.erase(m_transcript.begin());
        }
        if (!m_transcript.empty()) m_transcript.front().bytes.erase(0, excess);
    }
    if (m_observer) m_observer->OnReceived(entry);
}

void DtuSimulator::TransmitDue(uint64_t nowUs) {
    if (m_dead) return;
    m_pendingOut += m_device->TakeDue(nowUs);
    if (!m_hostPresent) {
        m_pendingOut.clear();  // sent to nobody: a real line loses it
        return;
    }
    const int64_t limit = m_options.faults.hangupAfter;
    size_t allowed = m_pendingOut.size();
    if (limit >= 0) {
        // A negative limit means none. With a limit of 100, 90 bytes sent and 25 pending, 10 may
        // go out; the line then hangs up and the other 15 are dropped. The subtraction cannot
        // wrap, because reaching the limit sets m_dead and later calls return at the top.
        allowed = std::min<uint64_t>(allowed, static_cast<uint64_t>(limit) - m_bytesSent);
    }
    while (allowed > 0) {
        const long put = m_line->Write(m_pendingOut.data(), allowed);
        if (put < 0) {
            HangUp();
            return;
        }
        // The line takes no more for now; the rest stays in m_pendingOut, which makes the next
        // pass wait for room to write.
        if (put == 0) break;
        if (m_observer) m_observer->OnSent(nowUs, std::string_view(m_pendingOut).substr(0, static_cast<size_t>(put)));
        m_pendingOut.erase(0, static_cast<size_t>(put));
        m_bytesSent += static_cast<uint64_t>(put);
        allowed -= static_cast<size_t>(put);
    }
    if (limit >= 0 && m_bytesSent >= static_cast<uint64_t>(limit)) HangUp();
}

// Final for this object: m_dead is not cleared again, and it turns off sending, presence tracking
// and power cycles. The observer gets OnHungUp but no OnHostPresence for the lost host. Called
// with m_mutex held.
void DtuSimulator::HangUp() {
    m_line->HangUp();
    m_dead = true;
    m_hostPresent = false;
    m_pendingOut.clear();
    m_device->Kill();
    if (m_observer) m_observer->OnHungUp();
}

void DtuSimulator::NotifyIfChanged() {
    if (!m_observer) return;
    SimSnapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Compares versions, so several changes since the last look give one OnChanged with the
        // latest state. The snapshot is copied under the lock and delivered after its release,
        // which leaves the observer free to query the simulator.
        if (m_device->Version() == m_notifiedVersion) return;
        m_notifiedVersion = m_device->Version();
        snapshot = {m_device->State(), m_device->EchoOn(), m_device->Parameters()};
    }
    m_observer->OnChanged(snapshot);
}
