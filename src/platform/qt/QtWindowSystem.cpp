#include "platform/qt/QtWindowSystem.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/Kernel.h"

namespace platform {

namespace {
// Shortest timer period; a period of 0 would keep the GUI thread spinning.
constexpr uint32_t kMinTimerPeriodMs = 1;
}  // namespace

QtWindowSystem::QtWindowSystem()
    : m_guiThread(QCoreApplication::instance()->thread()),
      m_dispatcher(std::make_unique<QtCallDispatcher>()) {
    m_dispatcher->moveToThread(m_guiThread);
}

QtWindowSystem::~QtWindowSystem() {
    Lock lock(m_mutex);
    m_shutdown = true;
    m_goingAway = true;
    m_cond.notify_all();
    m_offThreadWake.Wake();
    // Released senders still need the lock to return; this object must outlive them.
    m_cond.wait(lock, [&] { return m_waitingCallers == 0; });
    lock.unlock();
    // Deleting the dispatcher drops the queued calls that never ran, and the timers with it.
    m_timerSlots.clear();
    m_dispatcher.reset();
}

bool QtWindowSystem::OnGuiThread() const {
    return QThread::currentThread() == m_guiThread;
}

bool QtWindowSystem::IsWindowThread() const {
    return OnGuiThread();
}

bool QtWindowSystem::Post(std::function<void()> work) {
    if (m_shutdown) return false;
    m_dispatcher->Post(std::move(work));
    return true;
}

// ---- Windows ----

WindowHandle QtWindowSystem::CreateWindow(MessageHandler* handler) {
    Lock lock(m_mutex);
    if (m_shutdown) return kNoWindow;
    return m_windows.Add(handler);
}

void QtWindowSystem::DestroyWindow(WindowHandle window) {
    Lock lock(m_mutex);
    if (!m_windows.IsLive(window)) return;
    m_windows.MarkDestroyed(window);
    for (auto timer = m_timers.begin(); timer != m_timers.end();) {
        if (timer->first.first != window) {
            ++timer;
            continue;
        }
        ScheduleSync(timer->first);
        timer = m_timers.erase(timer);
    }
    m_cond.notify_all();  // senders waiting for this window give up
    // A wait for the window's end is over; off the GUI thread the Post below wakes its loop.
    m_offThreadWake.Wake();
    if (OnGuiThread()) {
        m_widgets.erase(window);
        // Handlers of this window that are running sit below us on this stack; the last one
        // to return removes the entry (CallHandler).
        if (!m_windows.IsRunning(window)) m_windows.Erase(window);
        return;
    }
    Post([this, window] { m_widgets.erase(window); });
    // Once this returns the caller may free the handler, so wait for a running call to end.
    ++m_waitingCallers;
    m_cond.wait(lock, [&] { return m_shutdown || !m_windows.IsRunning(window); });
    m_windows.Erase(window);
    --m_waitingCallers;
    m_cond.notify_all();
}

bool QtWindowSystem::IsWindow(WindowHandle window) const {
    Lock lock(m_mutex);
    return IsLive(window);
}

int QtWindowSystem::WaitingCallers() const {
    Lock lock(m_mutex);
    return m_waitingCallers;
}

bool QtWindowSystem::IsLive(WindowHandle window) const {
    return !m_shutdown && m_windows.IsLive(window);
}

std::optional<intptr_t> QtWindowSystem::CallHandler(Lock& lock, WindowHandle window,
                                                    const Message& message) {
    if (!IsLive(window)) return std::nullopt;
    const WindowRegistry::CallOutcome outcome = m_windows.Call(lock, window, message);
    if (outcome.lastCallEnded) {
        if (m_windows.IsDestroyed(window) && OnGuiThread()) m_windows.Erase(window);
        m_cond.notify_all();  // a destroyer may be waiting for this call
    }
    return outcome.result;
}

// ---- Messages ----

std::optional<intptr_t> QtWindowSystem::SendMessage(WindowHandle window, uint32_t msg,
                                                    uintptr_t wParam, intptr_t lParam) {
    Lock lock(m_mutex);
    if (!IsLive(window)) return std::nullopt;
    const Message message{msg, wParam, lParam};
    if (OnGuiThread()) return CallHandler(lock, window, message);

    auto call = std::make_shared<Call>();
    call->window = window;
    RunQueued(lock, call, [this, call, window, message] {
        Lock guiLock(m_mutex);
        if (call->state != Call::State::Queued) return;
        call->state = Call::State::Running;
        FinishCall(guiLock, *call, CallHandler(guiLock, window, message));
    });
    if (call->state != Call::State::Done) return std::nullopt;
    return call->result;
}

bool QtWindowSystem::Invoke(const std::function<void()>& fn) {
    Lock lock(m_mutex);
    if (m_shutdown) return false;
    if (OnGuiThread()) {
        lock.unlock();
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    // fn is used only while this thread waits: the call runs only from the Queued state.
    RunQueued(lock, call, [this, call, &fn] {
        Lock guiLock(m_mutex);
        if (call->state != Call::State::Queued) return;
        call->state = Call::State::Running;
        guiLock.unlock();
        fn();
        guiLock.lock();
        FinishCall(guiLock, *call, 0);
    });
    return call->state == Call::State::Done;
}

void QtWindowSystem::RunQueued(Lock& lock, const std::shared_ptr<Call>& call,
                               std::function<void()> work) {
    if (!Post(std::move(work))) {
        call->state = Call::State::Undelivered;
        return;
    }
    ++m_waitingCallers;
    // Ends when the GUI thread has run the call, or when the window or the system went away
    // before it started; a call that has started is always waited for.
    m_cond.wait(lock, [&] {
        if (call->state == Call::State::Done || call->state == Call::State::Undelivered) {
            return true;
        }
        const bool gone = m_shutdown || (call->window != kNoWindow && !IsLive(call->window));
        return call->state == Call::State::Queued && gone;
    });
    if (call->state == Call::State::Queued) call->state = Call::State::Undelivered;
    --m_waitingCallers;
    m_cond.notify_all();
}

void QtWindowSystem::FinishCall(Lock& /*lock*/, Call& call, std::optional<intptr_t> result) {
    call.state = result ? Call::State::Done : Call::State::Undelivered;
    call.result = result.value_or(0);
    m_cond.notify_all();
}

bool QtWindowSystem::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                 intptr_t lParam) {
    Lock lock(m_mutex);
    if (!IsLive(window)) return false;
    const Message message{msg, wParam, lParam};
    return Post([this, window, message] {
        Lock guiLock(m_mutex);
        CallHandler(guiLock, window, message);
    });
}

// ---- Timers ----

bool QtWindowSystem::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    Lock lock(m_mutex);
    if (!IsLive(window)) return false;
    m_timers[{window, id}] =
        TimerSetting{std::max(periodMs, kMinTimerPeriodMs), ++m_lastTimerGeneration};
    ScheduleSync({window, id});
    return true;
}

bool QtWindowSystem::KillTimer(WindowHandle window, uintptr_t id) {
    Lock lock(m_mutex);
    if (m_timers.erase({window, id}) == 0) return false;
    ScheduleSync({window, id});
    return true;
}

void QtWindowSystem::ScheduleSync(TimerKey key) {
    // Always queued, also on the GUI thread: the caller holds the lock, and a timer killed in
    // its own tick must not be deleted under its signal. m_timers already decides the ticks.
    Post([this, key] { SyncTimer(key); });
}

void QtWindowSystem::SyncTimer(TimerKey key) {
    Lock lock(m_mutex);
    auto setting = m_timers.find(key);
    TimerSlot& slot = m_timerSlots[key];
    if (setting == m_timers.end()) {
        if (slot.timer != nullptr) {
            slot.timer->stop();
            slot.timer->deleteLater();
        }
        m_timerSlots.erase(key);
        return;
    }
    if (slot.timer != nullptr && slot.generation == setting->second.generation) return;
    if (slot.timer == nullptr) {
        slot.timer = new QTimer(m_dispatcher.get());
        QObject::connect(slot.timer, &QTimer::timeout, m_dispatcher.get(),
                         [this, key] { OnTimerTick(key); });
    }
    slot.generation = setting->second.generation;
    slot.timer->start(static_cast<int>(std::min<uint32_t>(setting->second.periodMs, INT_MAX)));
}

void QtWindowSystem::OnTimerTick(TimerKey key) {
    Lock lock(m_mutex);
    // A timer killed on another thread may tick once more before its QTimer stops.
    if (m_timers.count(key) == 0) return;
    CallHandler(lock, key.first, Message{WM_TIMER, key.second, 0});
}

// ---- Waiting ----

bool QtWindowSystem::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    if (done()) return true;
    if (OnGuiThread()) return PumpUntil(done, timeoutMs);
    std::optional<WakeGeneration::Clock::time_point> deadline;
    if (timeoutMs != kInfinite) {
        deadline = WakeGeneration::Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    {
        Lock lock(m_mutex);
        if (m_shutdown) return done();
        ++m_waitingCallers;  // the destructor waits for this wait to leave
    }
    m_offThreadWake.WaitUntil([&] { return done() || m_goingAway.load(); }, deadline);
    Lock lock(m_mutex);
    --m_waitingCallers;
    m_cond.notify_all();
    lock.unlock();
    return done();
}

bool QtWindowSystem::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    // Sleep in a nested event loop: sent messages, posted messages and timers keep running.
    // The condition is tested each time the loop is about to sleep, that is after whatever
    // woke it (an event, a timer, a WakeWaiters call) was handled; no clock of its own.
    QEventLoop loop;
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance(m_guiThread);
    const QMetaObject::Connection watch =
        QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done()) loop.quit();
        });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeoutMs != kInfinite && timeoutMs <= static_cast<uint32_t>(INT_MAX)) {
        deadline.start(static_cast<int>(timeoutMs));
    }
    loop.exec();
    QObject::disconnect(watch);
    return done();
}

void QtWindowSystem::WakeWaiters() {
    m_offThreadWake.Wake();
    // On the GUI thread the loop tests its waits anyway before it sleeps again.
    if (!OnGuiThread()) WakeGuiThread();
}

void QtWindowSystem::WakeGuiThread() {
    if (m_wakePosted.exchange(true)) return;
    Lock lock(m_mutex);
    // Handling the call is the point: the loop then comes round and tests its waits.
    if (!Post([this] { m_wakePosted = false; })) m_wakePosted = false;
}

// ---- Message boxes ----

void QtWindowSystem::AttachWidget(WindowHandle window, QWidget* widget) {
    m_widgets[window] = widget;
}

void QtWindowSystem::SetMessageBoxHook(MessageBoxHook hook) {
    m_messageBoxHook = std::move(hook);
}

void QtWindowSystem::MessageBox(WindowHandle owner, const std::string& text,
                                const std::string& caption) {
    Invoke([&] {
        if (m_messageBoxHook) {
            m_messageBoxHook(owner, text, caption);
            return;
        }
        auto widget = m_widgets.find(owner);
        QWidget* parent = widget == m_widgets.end() ? nullptr : widget->second.data();
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok, parent);
        box.exec();
    });
}

}  // namespace platform
