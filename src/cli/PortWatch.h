#pragma once
// Tells the list of ports present at once and again each time a device or simulator comes or
// goes: what --wait-ports watches. The listener is called on the watch's own thread; Stop
// returns when no call of it runs any more.

#include <functional>
#include <memory>
#include <vector>

#include "ports/PortInfo.h"

namespace cli {

class PortWatch {
public:
    using Listener = std::function<void(const std::vector<ports::PortInfo>& ports)>;

    virtual ~PortWatch() = default;
    // False when watching cannot start.
    virtual bool Start(Listener listener) = 0;
    virtual void Stop() = 0;
};

// The watch over this machine's ports.
std::unique_ptr<PortWatch> MakeSystemPortWatch();

}  // namespace cli
