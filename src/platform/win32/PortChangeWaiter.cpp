// Windows reports the coming and going of ports to windows (WM_DEVICECHANGE), which the
// command line has none of: here the port watcher reports the present list only.

#include "platform/posix/PortChangeWaiter.h"

namespace platform {

std::unique_ptr<PortChangeWaiter> PortChangeWaiter::Create(const std::string& /*simulatorFolder*/) {
    return nullptr;
}

PortChangeWaiter::~PortChangeWaiter() = default;

// No waiter is ever made; these exist for the linker only.
PortChangeWaiter::Outcome PortChangeWaiter::Wait(const std::vector<long>& /*processIds*/) {
    return Outcome::Failed;
}

void PortChangeWaiter::Wake() {}

}  // namespace platform
