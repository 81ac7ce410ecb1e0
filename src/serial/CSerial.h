#pragma once
// One serial port opened for exclusive use, with an event thread that turns line events into
// notification messages for an owner window. Works on real serial devices and pseudo-terminals.
//
// Threads: Open and Close run on one thread (the window thread in the program); reads run on
// the window thread inside WM_COMM_RXCHAR; writes come from one thread at a time. Close wakes
// every write and pause under way on other threads, which then fail at once. A worker thread
// binds itself to the opening it was started for (OpeningScope), so that nothing it does can
// reach a later opening. IsOpen, Purge, PurgeAndWrite and Pause are virtual so a test can stand
// a recording port in its place.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Window.h"
#include "serial/SerialConstants.h"

namespace platform {
class SerialDriver;
}

class CSerial {
public:
    // Binds the calling thread to one opening for its lifetime: while it lives, every operation
    // this thread calls on the port acts only on that opening (IsOpen is false, writes and
    // pauses fail, once it was closed). An id of 0 binds to no opening at all.
    class OpeningScope {
    public:
        OpeningScope(CSerial& port, uint64_t openingId);
        ~OpeningScope();
        OpeningScope(const OpeningScope&) = delete;
        OpeningScope& operator=(const OpeningScope&) = delete;

    private:
        CSerial& m_port;
    };

    CSerial();
    // A port over another system-call layer (tests make line errors and failures happen).
    explicit CSerial(std::shared_ptr<platform::SerialDriver> driver);
    virtual ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    virtual bool IsOpen() const;
    // Port n is COMn, /dev/ttyS(n-1); 0 and numbers above 1024 are refused.
    bool Open(unsigned port, uint32_t baud, int byteSize, int parity, int stopBits);
    // The same steps on a device path such as /dev/ttyUSB0 or a pseudo-terminal.
    bool Open(const std::string& devicePath, uint32_t baud, int byteSize, int parity, int stopBits);
    bool OpenPort(int port);
    bool OpenPort(const std::string& devicePath);
    bool ConfigureLine(uint32_t baud, int byteSize, int parity, int stopBits);
    void Close();
    // Why the last Open/OpenPort failed; None after a success.
    OpenFailure LastOpenFailure() const;
    // The device path of the open port, or of the last one tried.
    std::string PortPath() const;
    // Numbers the openings from 1; 0 while the port is closed.
    uint64_t OpeningId() const;

    // PURGE_TXCLEAR discards the output not yet sent, PURGE_TXABORT ends a write under way.
    // PURGE_RXCLEAR starts a new input epoch and discards nothing: the input queued at that
    // moment is still read, told apart by its epoch, and so is the input still on its way (a
    // flush would also drop that, such as the boot prompt of a unit that restarts as a command
    // goes out). Only a line error and the opening's clean start discard input.
    virtual bool Purge(uint32_t flags);
    // Reads what is queued. With inputEpoch, also tells the input epoch these bytes came in (how
    // many input purges had happened before they were queued): a reader compares it with
    // InputEpoch() taken before a command was sent to tell the answer from what arrived before
    // the command's purge. One read takes bytes of one epoch.
    uint32_t ReadAvailable(char* buffer, uint32_t maxCount, uint32_t timeoutMs,
                           uint64_t* inputEpoch = nullptr);
    // The number of input purges so far, over every opening of this object.
    uint64_t InputEpoch() const;
    char* ReadString(char* buffer, uint32_t size, uint32_t timeoutMs);
    bool ReadData(char* buffer, uint32_t count, uint32_t timeoutMs);
    uint32_t WriteData(const void* data, uint32_t length);
    uint32_t WriteString(const char* text);
    // Writes what the line takes at once, without waiting for room (a stalled line takes
    // nothing); the count written.
    uint32_t WriteNoWait(const char* text);
    virtual uint32_t PurgeAndWrite(const void* data, uint32_t length);
    // Set before the first opening: received characters call handler on the port's event
    // thread instead of notifying the owner window, so that reading them needs no window
    // thread. The handler reads with ReadAvailable and must not wait for the window thread.
    void SetReceiveHandler(std::function<void()> handler);
    // Told, on the writing thread, about the bytes each PurgeAndWrite put on the line (the
    // commands; the boot key written with WriteString is not one). Set before the port is
    // opened; null for nobody.
    void SetCommandSentListener(std::function<void(const char* data, uint32_t length)> listener);
    // Sleeps ms on the open port; ends early, with false, when the port is closed meanwhile.
    // False at once on a closed port.
    virtual bool Pause(uint32_t ms);

    bool SetBufferSizes(uint32_t inQueue, uint32_t outQueue);
    bool SetTimeouts(const CommTimeouts* timeouts);
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool SetBreak(bool on);
    void SetOwner(platform::WindowHandle owner);
    void SetRxThreshold(uint32_t count);
    void SetEventMask(uint32_t mask);
    // The result of the latest opening's event thread once it has ended (0: stopped by Close or
    // the device went away, -1: event set-up failed); nothing while it runs or before any open.
    std::optional<int> EventThreadExitCode() const;

protected:
    // Event handlers, run on the event thread; each notifies the owner (see the .cpp).
    virtual void OnCts();
    virtual void OnDsr();
    virtual void OnRing();
    virtual void OnRlsd();
    virtual void OnBreak();
    virtual void OnError();
    virtual void OnRxChar();
    virtual void OnTxEmpty();
    // The event thread's loop: 0 when stopped by Close or when the device went away, -1 when
    // the event mask failed.
    virtual int EventLoop();
    // Closes the port and waits until its event threads have ended. A subclass that overrides
    // any virtual function calls this in its destructor: an event thread that has only just
    // started still calls EventLoop through the object, and must not meet it half destroyed.
    void CloseAndJoin();

private:
    // The event thread runs EventLoop and calls the handlers above.
    friend class SerialEventThread;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
