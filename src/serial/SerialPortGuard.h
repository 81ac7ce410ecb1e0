#pragma once
// The opening a port has now, and the lock that keeps its handle open under the calls that use
// it: they hold the lock shared, Close takes it exclusively, so the handle is never closed under
// a call nor reused by a later open while one runs.

#include <memory>
#include <shared_mutex>

#include "serial/SerialSession.h"

struct SerialPortGuard {
    std::shared_mutex mutex;
    std::shared_ptr<SerialSession> session;  // changes only under the exclusive lock

    // Runs fn(session) while the port is held open; false when it is closed.
    template <typename Fn>
    bool UseCurrent(Fn&& fn) {
        std::shared_lock lock(mutex);
        if (!session || session->stop) return false;
        fn(*session);
        return true;
    }

    // The same for one opening: false once that opening is being closed.
    template <typename Fn>
    bool Use(SerialSession& s, Fn&& fn) {
        std::shared_lock lock(mutex);
        if (s.stop) return false;
        fn();
        return true;
    }
};
