#pragma once
// Follows one port that went away until its device is back. A source of port lists (the live
// watcher, whose thread sleeps until the system reports a change) tells of each change; each
// list that shows the device present is passed on at once, so that the port can be opened
// again within moments of its return. Nothing is polled.
//
// Threads: Start, Stop and Following from one thread (the window thread); onBack runs on the
// source's thread and must not wait for the thread that calls Stop.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ports/PortListSource.h"
#include "ports/PortReturn.h"

namespace ports {

class PortReturnWatch {
public:
    using SourceFactory = std::function<std::unique_ptr<PortListSource>()>;

    // factory: where the lists come from; null: the machine's ports (PortWatcher).
    explicit PortReturnWatch(SourceFactory factory = nullptr);
    ~PortReturnWatch();  // stops
    PortReturnWatch(const PortReturnWatch&) = delete;
    PortReturnWatch& operator=(const PortReturnWatch&) = delete;

    // Follows the device of identity: onBack is called each time a list shows it present
    // (the first list too: it may be back already, or still be going), until Stop. False when
    // no source of lists could start; nothing is followed then.
    bool Start(const PortIdentity& identity, std::function<void()> onBack);
    // Returns when onBack runs no more.
    void Stop();
    // True from a successful Start until Stop; any thread.
    bool Following() const { return m_bFollowing.load(); }
    // The path to open, from the latest list that showed the device present.
    std::optional<std::string> ReturnedPath() const;

private:
    SourceFactory m_factory;
    std::unique_ptr<PortListSource> m_source;
    std::atomic<bool> m_bFollowing{false};
    mutable std::mutex m_mutex;  // guards m_returned
    std::optional<std::string> m_returned;
};

}  // namespace ports
