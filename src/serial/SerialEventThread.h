#pragma once
// The event thread of a serial port: watches one opening of the line and turns what happens on
// it (input, line errors and breaks, modem-line changes, output drained, the device gone) into
// calls of the port's On... handlers, which notify the owner window.
//
// Each opening runs its own thread, plus a modem-line thread where the driver reports line
// changes. Close ends them; threads of earlier openings are joined at the next Start or by
// JoinAll. Start and JoinAll run on the thread that opens and closes the port; the setters,
// the notifications and LastExitCode may be called from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/SerialDriver.h"
#include "platform/Window.h"

class CSerial;
struct SerialPortGuard;
struct SerialSession;

class SerialEventThread {
public:
    // The guard is the port's; it outlives this object.
    SerialEventThread(std::shared_ptr<platform::SerialDriver> driver, SerialPortGuard& guard);
    SerialEventThread(const SerialEventThread&) = delete;
    SerialEventThread& operator=(const SerialEventThread&) = delete;

    void SetOwner(platform::WindowHandle owner);
    void SetRxThreshold(uint32_t count);
    // The line speed, which tells how long queued output takes to drain.
    void SetBaud(uint32_t baud);

    // Starts the thread of a new opening, which runs port.EventLoop(); false when no thread
    // could be made.
    bool Start(CSerial& port, const std::shared_ptr<SerialSession>& session);
    // Waits for the threads of every opening; call once the port is closed.
    void JoinAll();
    // The latest opening's loop result once its thread has ended.
    std::optional<int> LastExitCode() const;

    // The loop of the calling event thread: 0 when stopped by Close or when the device went
    // away, -1 when watching the port failed.
    int Loop(CSerial& port);

    // Sends msg to the owner window, unless there is none or this opening is being closed.
    void Notify(uint32_t msg, intptr_t lParam);
    // Sends msg with 1 or 0 for whether the given modem line is on.
    void NotifyModemLine(uint32_t msg, uint32_t line);
    // Sends the line-error flags, clearing them whether or not anybody is told.
    void NotifyLineErrors();

private:
    struct Thread {
        std::thread thread;
        std::shared_ptr<SerialSession> session;
    };
    // How long to wait before looking again whether written output has drained.
    struct DrainWatch {
        int waitMs = -1;
        int checks = 0;
    };

    void Run(CSerial& port, const std::shared_ptr<SerialSession>& s);
    void ReapFinished();
    template <typename Fn>
    bool UseEventPort(Fn&& fn);

    bool StartWatching(SerialSession& s);
    unsigned WaitForEvents(SerialSession& s, int timeoutMs);
    static void Dispatch(CSerial& port, uint32_t eventWord);
    void ReportLineEvents(CSerial& port, SerialSession& s, platform::SerialCounters& seen);
    void ReportInput(CSerial& port, SerialSession& s, bool afterPartialRead);
    static void ReportModemEvents(CSerial& port, SerialSession& s);
    void CheckTxEmpty(CSerial& port, SerialSession& s, DrainWatch& drain);

    std::thread StartModemThread(SerialSession& s);
    void ModemLoop(SerialSession& s, platform::SerialCounters seen);
    static void StopModemThread(SerialSession& s, std::thread& modem);

    const std::shared_ptr<platform::SerialDriver> m_driver;
    SerialPortGuard& m_guard;
    std::atomic<platform::WindowHandle> m_owner{platform::kNoWindow};
    std::atomic<uint32_t> m_rxThreshold{0};
    std::atomic<uint32_t> m_baud{9600};

    // Threads of this and earlier openings; touched only by the thread that opens and closes
    // the port. m_lastSession (for LastExitCode) is read by other threads too.
    std::vector<Thread> m_threads;
    mutable std::mutex m_lastSessionMutex;
    std::shared_ptr<SerialSession> m_lastSession;
};
