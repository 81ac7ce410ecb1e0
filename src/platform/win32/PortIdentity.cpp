// On Windows a port that comes back is known by its COM name alone: the system gives a USB
// device the same name each time it is plugged in.

#include "ports/PortReturn.h"

namespace ports {

PortIdentity IdentityOf(const std::string& path) {
    return PortIdentity{path, {}};
}

}  // namespace ports
