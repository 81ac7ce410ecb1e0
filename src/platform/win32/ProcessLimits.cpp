#include "platform/ProcessLimits.h"

namespace platform {

// Windows sets no per-process limit on open handles that a user could raise.
bool RaiseOpenFilesLimit() {
    return true;
}

}  // namespace platform
