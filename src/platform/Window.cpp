#include "platform/Window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Kernel.h"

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

bool PumpUntil(const std::function<bool()>& done) {
    // No rounds on a clock: the wait ends when done() holds (whoever makes it so wakes the
    // waiters) or when the window system stops handling messages.
    return Ui().WaitPumping(done, kInfinite);
}

void WakeWaiters() {
    WindowSystem* system = g_windowSystem.load(std::memory_order_acquire);
    if (system != nullptr) system->WakeWaiters();
}

void WakeWaiters(WindowHandle window) {
    WindowSystem* system = g_windowSystem.load(std::memory_order_acquire);
    if (system == nullptr) return;
    if (window == kNoWindow) return system->WakeWaiters();
    system->WakeWaitersFor(window);
}

}  // namespace platform
