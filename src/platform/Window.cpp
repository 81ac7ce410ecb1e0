#include "platform/Window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::atomic<WindowSystem*> g_windowSystem{nullptr};
}  // namespace

WindowSystem& Ui() {
    WindowSystem* system = g_windowSystem.load(std::memory_order_acquire);
    if (system == nullptr) {
        // Using windows before the program chose its window system is a programming error.
        std::fputs("fatal: no window system installed\n", stderr);
        std::abort();
    }
    return *system;
}

WindowSystem* InstallWindowSystem(WindowSystem* system) {
    return g_windowSystem.exchange(system, std::memory_order_acq_rel);
}

}  // namespace platform
