#pragma once
// The opening a port has now, and the lock that keeps its handle open under the calls that use
// it: they hold the lock shared, Close takes it exclusively, so the handle is never closed under
// a call nor reused by a later open while one runs.
//
// A thread may bind itself to one opening (Bind): every call it then makes through UseCurrent
// acts only on that opening and fails once the port was closed or opened anew, so a caller that
// was told to stop can never act on a port that a quick reopening opened.

#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "serial/SerialSession.h"

struct SerialPortGuard {
    std::shared_mutex mutex;
    std::shared_ptr<SerialSession> session;  // changes only under the exclusive lock

    // Runs fn(session) while the port is held open; false when it is closed, or when the
    // calling thread is bound to another opening.
    template <typename Fn>
    bool UseCurrent(Fn&& fn) {
        std::shared_lock lock(mutex);
        if (!session || session->stop || !MayUse(*session)) return false;
        fn(*session);
        return true;
    }

    // True when the calling thread is not bound to an opening of this port, or bound to s.
    bool MayUse(const SerialSession& s) const { return MayUseOpening(s.id); }
    bool MayUseOpening(uint64_t id) const {
        return t_boundGuard != this || t_boundOpening == id;
    }
    // Binds the calling thread to opening id (0: to none) until Unbind.
    void Bind(uint64_t id) {
        t_boundGuard = this;
        t_boundOpening = id;
    }
    void Unbind() {
        if (t_boundGuard == this) t_boundGuard = nullptr;
    }

    // The same for one opening: false once that opening is being closed.
    template <typename Fn>
    bool Use(SerialSession& s, Fn&& fn) {
        std::shared_lock lock(mutex);
        if (s.stop) return false;
        fn();
        return true;
    }

private:
    static inline thread_local const SerialPortGuard* t_boundGuard = nullptr;
    static inline thread_local uint64_t t_boundOpening = 0;
};
