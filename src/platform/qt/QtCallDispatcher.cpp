/*
 * Wraps each function in an event of its own type, posts it to this object and runs it when the
 * event loop delivers it to customEvent. The event carries the function across threads, so no lock
 * or queue is kept here.
 */
#include "platform/qt/QtCallDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

// Qt's event queue synchronises inside the uninstrumented Qt library, so ThreadSanitizer is
// told about the hand-over of each event explicitly.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENLO_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUENLO_TSAN 1
#endif

#ifdef QUENLO_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define QUENLO_HAND_OVER(addr) __tsan_release(addr)
#define QUENLO_TAKE_OVER(addr) __tsan_acquire(addr)
#else
#define QUENLO_HAND_OVER(addr) (void)(addr)
#define QUENLO_TAKE_OVER(addr) (void)(addr)
#endif

namespace platform {

namespace {

const QEvent::Type kCallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct CallEvent final : QEvent {
    explicit CallEvent(std::function<void()> fn) : QEvent(kCallEventType), work(std::move(fn)) {}
    std::function<void()> work;
};

}  // namespace

void QtCallDispatcher::Post(std::function<void()> work) {
    auto* event = new CallEvent(std::move(work));
    // Must precede postEvent: from then on the receiving thread may run and delete the event at
    // any moment.
    QUENLO_HAND_OVER(event);
    QCoreApplication::postEvent(this, event);
}

void QtCallDispatcher::customEvent(QEvent* event) {
    QUENLO_TAKE_OVER(event);
    // Only this type is known to be a CallEvent, which the cast below relies on.
    if (event->type() != kCallEventType) return;
    static_cast<CallEvent*>(event)->work();
}

}  // namespace platform
