/*
 * Ties a source of port lists to one lost device. Start creates a fresh source, whose listener
 * looks for the device in each list, stores the path found under the mutex and then calls onBack,
 * so ReturnedPath already answers inside that call.
 */
#include "ports/PortReturnWatch.h"

#include "ports/PortWatcher.h"

namespace ports {

PortReturnWatch::PortReturnWatch(SourceFactory factory) : m_factory(std::move(factory)) {
    if (!m_factory) m_factory = [] { return std::make_unique<PortWatcher>(); };
}

PortReturnWatch::~PortReturnWatch() {
    Stop();
}

bool PortReturnWatch::Start(const PortIdentity& identity, std::function<void()> onBack) {
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_returned.reset();
    }
    m_source = m_factory();
    if (!m_source) return false;
    // Set before the source starts, because the listener may call onBack before Start returns.
    m_bFollowing = true;
    const bool started = m_source->Start([this, identity, onBack](const std::vector<PortInfo>& ports) {
        std::optional<std::string> path = ports::ReturnedPath(identity, ports);
        if (!path) return;
        {
            std::lock_guard lock(m_mutex);
            m_returned = std::move(path);
        }
        onBack();
    });
    if (!started) {
        m_bFollowing = false;
        m_source.reset();
        return false;
    }
    return true;
}

void PortReturnWatch::Stop() {
    m_bFollowing = false;
    if (!m_source) return;
    // Waits out a running listener, which uses this object, before the source is destroyed.
    m_source->Stop();
    m_source.reset();
}

std::optional<std::string> PortReturnWatch::ReturnedPath() const {
    std::lock_guard lock(m_mutex);
    return m_returned;
}

}  // namespace ports
