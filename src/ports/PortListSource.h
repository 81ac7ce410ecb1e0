#pragma once
// Where a port chooser gets the machine's ports from while it is shown: the live watcher, or a
// fixed list for tests and for systems that cannot be watched.

#include <functional>
#include <vector>

#include "ports/PortInfo.h"

namespace ports {

class PortListSource {
public:
    using Listener = std::function<void(const std::vector<PortInfo>& ports)>;

    virtual ~PortListSource() = default;
    // Calls listener with the present list, then with the new list after each change, on a
    // thread of its own. False when it cannot start.
    virtual bool Start(Listener listener) = 0;
    // Returns when no call of the listener runs any more.
    virtual void Stop() = 0;
};

}  // namespace ports
