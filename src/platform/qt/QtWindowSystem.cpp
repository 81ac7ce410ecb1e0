#include "platform/qt/QtWindowSystem.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "platform/Kernel.h"

namespace platform {

namespace {
// Shortest timer period; a period of 0 would keep the GUI thread spinning.
constexpr uint32_t kMinTimerPeriodMs = 1;
}  // namespace

QtWindowSystem::QtWindowSystem()
    : m_guiThread(QCoreApplication::instance()->thread()),
      m_calls([this] { return OnGuiThread(); },
              [this](std::function<void()> work) { return Post(std::move(work)); }),
      m_dispatcher(std::make_unique<QtCallDispatcher>()) {
    m_dispatcher->moveToThread(m_guiThread);
}

QtWindowSystem::~QtWindowSystem() {
    Lock lock = m_calls.Acquire();
    m_calls.ShutDown(lock);
    m_calls.WaitForCallersToLeave(lock);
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
    if (m_calls.IsShutDown()) return false;
    m_dispatcher->Post(std::move(work));
    return true;
}

// ---- Windows ----

WindowHandle QtWindowSystem::CreateWindow(MessageHandler* handler) {
    return m_calls.AddWindow(handler);
}

void QtWindowSystem::DestroyWindow(WindowHandle window) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.MarkDestroyed(lock, window)) return;
    for (auto timer = m_timers.begin(); timer != m_timers.end();) {
        if (timer->first.first != window) {
            ++timer;
            continue;
        }
        ScheduleSync(timer->first);
        timer = m_timers.erase(timer);
    }
    // Off the GUI thread the Post also wakes its loop, where a wait for the window's end is
    // now over.
    if (OnGuiThread()) {
        m_widgets.erase(window);
    } else {
        Post([this, window] { m_widgets.erase(window); });
    }
    m_calls.FinishDestroy(lock, window);
}

bool QtWindowSystem::IsWindow(WindowHandle window) const {
    Lock lock = m_calls.Acquire();
    return m_calls.IsLive(window);
}

int QtWindowSystem::WaitingCallers() const {
    return m_calls.WaitingCallers();
}

// ---- Messages ----

std::optional<intptr_t> QtWindowSystem::SendMessage(WindowHandle window, uint32_t msg,
                                                    uintptr_t wParam, intptr_t lParam) {
    return m_calls.Send(window, Message{msg, wParam, lParam});
}

bool QtWindowSystem::Invoke(const std::function<void()>& fn) {
    return m_calls.Invoke(fn);
}

bool QtWindowSystem::PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam,
                                 intptr_t lParam) {
    return m_calls.PostToWindow(window, Message{msg, wParam, lParam});
}

// ---- Timers ----

bool QtWindowSystem::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    Lock lock = m_calls.Acquire();
    if (!m_calls.IsLive(window)) return false;
    m_timers[{window, id}] =
        TimerSetting{std::max(periodMs, kMinTimerPeriodMs), ++m_lastTimerGeneration};
    ScheduleSync({window, id});
    return true;
}

bool QtWindowSystem::KillTimer(WindowHandle window, uintptr_t id) {
    Lock lock = m_calls.Acquire();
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
    Lock lock = m_calls.Acquire();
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
    Lock lock = m_calls.Acquire();
    // A timer killed on another thread may tick once more before its QTimer stops.
    if (m_timers.count(key) == 0) return;
    m_calls.CallHandler(lock, key.first, Message{WM_TIMER, key.second, 0});
}

// ---- Waiting ----

bool QtWindowSystem::WaitPumping(const std::function<bool()>& done, uint32_t timeoutMs) {
    if (done()) return true;
    if (OnGuiThread()) return PumpUntil(done, timeoutMs);
    return m_calls.WaitOffWindowThread(done, timeoutMs);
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
    m_calls.WakeOffWindowThread();
    // On the GUI thread the loop tests its waits anyway before it sleeps again.
    if (!OnGuiThread()) WakeGuiThread();
}

void QtWindowSystem::WakeGuiThread() {
    if (m_wakePosted.exchange(true)) return;
    Lock lock = m_calls.Acquire();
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
