// The driver the program's ports use, replaceable once by the program.

#include <mutex>

#include "platform/SerialDriver.h"

namespace platform {

namespace {

std::mutex g_installedMutex;
std::shared_ptr<SerialDriver> g_installed;  // guarded by g_installedMutex

}  // namespace

std::shared_ptr<SerialDriver> MakeSystemSerialDriver() {
    {
        std::lock_guard lock(g_installedMutex);
        if (g_installed) return g_installed;
    }
    return MakeNativeSerialDriver();
}

void InstallSerialDriver(std::shared_ptr<SerialDriver> driver) {
    std::lock_guard lock(g_installedMutex);
    g_installed = std::move(driver);
}

}  // namespace platform
