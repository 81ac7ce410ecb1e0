#include "ports/PortWatcher.h"

#include "platform/PortChangeWaiter.h"
#include "platform/PortEnvironment.h"
#include "ports/PortScanner.h"
#include "ports/SimulatorRegistry.h"

namespace ports {

namespace {

// The simulators' processes: one that ends without removing its entry (killed) leaves the
// list as surely as one that unregisters.
std::vector<long> SimulatorProcesses(const std::vector<PortInfo>& ports) {
    std::vector<long> processIds;
    for (const PortInfo& port : ports) {
        if (port.kind == PortInfo::Kind::Simulator) processIds.push_back(port.processId);
    }
    return processIds;
}

}  // namespace

PortWatcher::PortWatcher(PortRoots roots) : m_roots(std::move(roots)) {
    if (m_roots.runtime.empty()) m_roots.runtime = platform::PortRuntimeDir();
}

PortWatcher::~PortWatcher() {
    Stop();
}

bool PortWatcher::Start(Listener listener) {
    if (m_thread.joinable()) return false;
    // The folder is made now so that a simulator started later is seen registering in it.
    platform::PortMakePrivateDir(m_roots.runtime);
    m_waiter = platform::PortChangeWaiter::Create(m_roots.runtime);
    m_thread = std::thread(&PortWatcher::Run, this, std::move(listener));
    return true;
}

void PortWatcher::Stop() {
    if (!m_thread.joinable()) return;
    if (m_waiter) m_waiter->Wake();
    m_thread.join();
    m_waiter.reset();
}

void PortWatcher::Run(Listener listener) {
    const PortScanner scanner(m_roots);
    std::vector<PortInfo> shown = scanner.Scan();
    listener(shown);
    if (!m_waiter) return;
    while (m_waiter->Wait(SimulatorProcesses(shown)) == platform::PortChangeWaiter::Outcome::Changed) {
        std::vector<PortInfo> now = scanner.Scan();
        // Several events make one change (a USB adapter's device and its tty), and some
        // events change nothing that is listed.
        if (now == shown) continue;
        shown = std::move(now);
        listener(shown);
    }
}

}  // namespace ports
