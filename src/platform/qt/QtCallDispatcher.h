#pragma once
// Runs functions on the thread of this QObject (the GUI thread): each Post becomes a posted
// event that is delivered by that thread's event loop, nested loops included. Calls still
// queued when the dispatcher is destroyed are dropped without running.
//
// Posted events, unlike queued invokeMethod calls, leave nothing shared with the posting
// thread: Qt owns the event from postEvent on and deletes it on the receiving thread.

#include <QObject>
#include <functional>

namespace platform {

class QtCallDispatcher final : public QObject {
public:
    QtCallDispatcher() = default;

    // Thread-safe; call while the dispatcher exists.
    void Post(std::function<void()> work);

protected:
    void customEvent(QEvent* event) override;
};

}  // namespace platform
