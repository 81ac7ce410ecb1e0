#pragma once
// Runs test code on a worker thread while the calling thread, the window thread, handles its
// messages: the way to test calls that workers make into a window system.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Window.h"

namespace apptest {

// Returns whether body finished within patienceMs; the worker is joined either way.
inline bool RunOnWorker(platform::WindowSystem& ui, const std::function<void()>& body,
                        uint32_t patienceMs) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        body();
        finished = true;
        ui.WakeWaiters();
    });
    const bool done = ui.WaitPumping([&] { return finished.load(); }, patienceMs);
    worker.join();
    return done;
}

}  // namespace apptest
