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
    constexpr uint32_t kRoundMs = 200;
    for (;;) {
        const uint64_t start = NowMs();
        if (Ui().WaitPumping(done, kRoundMs)) return true;
        // A round that ended before its time handled nothing: the window system is stopping.
        if (NowMs() - start < kRoundMs) return done();
    }
}

}  // namespace platform
