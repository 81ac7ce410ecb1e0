#pragma once
// A simulated DTU served on a new pseudo-terminal, a real serial device or an in-memory line
// by a thread of its own. The program quenlo-dtusim is a thin shell around it; tests start one in-process, open
// PortPath() as the host would, and look at what reached the unit.
//
// Threads: every public operation may be called from any thread. The serving thread blocks in
// the line's wait until input, a change of the host's presence, a due output byte or a request
// (power cycle, stop) arrives; it never spins.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Kernel.h"
#include "sim/SimOptions.h"
#include "sim/SimParameters.h"
#include "sim/SimPowerState.h"

class SimDevice;
class SimLine;

struct SimTranscriptEntry {
    uint64_t atMs = 0;  // milliseconds since the simulator started
    std::string bytes;  // as received from the host
    uint64_t atUs = 0;  // the same moment in microseconds
};

// What the unit looks like after a change, for observers that mirror it (a state file).
struct SimSnapshot {
    SimPowerState power = SimPowerState::Off;
    bool echo = true;
    SimParameters parameters;
};

// Told about received bytes and changes on the serving thread; must not call back into the
// simulator and should return quickly.
class SimObserver {
public:
    virtual ~SimObserver() = default;
    virtual void OnReceived(const SimTranscriptEntry& /*entry*/) {}
    // Bytes the line took from the unit at atUs (microseconds since the simulator started).
    virtual void OnSent(uint64_t /*atUs*/, std::string_view /*bytes*/) {}
    // A host opened (present) or closed the port, as the unit saw it at atUs.
    virtual void OnHostPresence(uint64_t /*atUs*/, bool /*present*/) {}
    virtual void OnChanged(const SimSnapshot& /*snapshot*/) {}
    // The line went dead (a hang-up fault or a failed write): nobody reaches the unit any more.
    virtual void OnHungUp() {}
    // A unit whose port follows its power: the port was removed (path empty) or made again at
    // path.
    virtual void OnPortChanged(const std::string& /*path*/) {}
};

class DtuSimulator {
public:
    explicit DtuSimulator(SimOptions options = {});
    ~DtuSimulator();  // stops and joins
    DtuSimulator(const DtuSimulator&) = delete;
    DtuSimulator& operator=(const DtuSimulator&) = delete;

    // Optional; set before Start. Not owned; must outlive the simulator's run.
    void SetObserver(SimObserver* observer);

    // Opens the line and starts serving. False (see LastError) when the line cannot be opened.
    bool Start();
    // Starts serving on a line made elsewhere (an in-memory line inside the program).
    bool Start(std::unique_ptr<SimLine> line);
    // Ends serving and joins the thread; the pseudo-terminal goes away. Idempotent.
    void Stop();
    std::string LastError() const;

    // The path a host opens: the pseudo-terminal's slave side or the served device.
    std::string PortPath() const;

    // Switches the unit off and on again, as a user at its power switch. With power following
    // the host it powers up again only while a host has the port open. With the port following
    // the power, the port goes away and is made again offTimeMs later (PortPath changes).
    void PowerCycle();

    SimPowerState PowerState() const;
    bool EchoOn() const;
    SimParameters Parameters() const;
    // Replaces the unit's stored settings (a unit configured earlier).
    void SetParameters(const SimParameters& parameters);
    // Everything received from the host (the newest transcriptLimit bytes), and in chunks.
    std::string Received() const;
    std::vector<SimTranscriptEntry> Transcript() const;
    uint64_t BytesSent() const;

    // Waits until the unit is in state, at most timeoutMs. True when it is.
    bool WaitForState(SimPowerState state, uint32_t timeoutMs) const;

private:
    // A new pseudo-terminal, or the device of the options.
    std::unique_ptr<SimLine> OpenLine(std::string& error) const;
    void Serve();
    bool ServeOnce();
    int WaitTimeoutMs(uint64_t nowUs) const;
    void HandleRequests(uint64_t nowUs);
    // Whether the host's opening of the port switches the unit on.
    bool PowerFollowsHost() const;
    void RemovePort(uint64_t nowUs);
    void MakePortAgain(uint64_t nowUs);
    void HandleHostPresence(uint64_t nowUs, bool hostReturned);
    void ReceiveAvailable(uint64_t nowUs);
    void TransmitDue(uint64_t nowUs);
    void HangUp();
    void Record(std::string_view bytes, uint64_t nowUs);
    void NotifyIfChanged();
    uint64_t NowUs() const;

    const SimOptions m_options;
    const uint64_t m_startUs;
    SimObserver* m_observer = nullptr;
    std::unique_ptr<SimLine> m_line;
    platform::Thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_cycleRequested{false};

    // Guarded by m_mutex: the unit, what it received, and what is waiting to be written.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::unique_ptr<SimDevice> m_device;
    std::string m_received;
    std::vector<SimTranscriptEntry> m_transcript;
    std::string m_pendingOut;  // due bytes the line did not take yet
    uint64_t m_bytesSent = 0;
    bool m_hostPresent = false;
    bool m_dead = false;
    std::optional<uint64_t> m_portBackUs;  // the port is removed until then
    std::string m_error;
    std::string m_portPath;
    uint64_t m_notifiedVersion = UINT64_MAX;  // none told yet
};
