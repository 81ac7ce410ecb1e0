#pragma once
// The text received from the device and the matcher that decides when an awaited reply is
// complete. Owned by the dialog together with its manual-reset reply event.
//
// Use by the dialog (the port's event thread, on every arrival; restarts are the exchange's):
//     if (!m_Serial.IsOpen()) return;
//     n = m_Serial.ReadAvailable(chunk, 1024, 40, &epoch);
//     m_Rx.Append(n, chunk, epoch);
//     m_Rx.Match();
// Use by a job (worker thread), the wait contract:
//     m_Rx.ArmForCommand(EXPECT_OK, m_Serial.InputEpoch());  // fresh text, event reset
//     m_AtCmd.AtTest(m_Serial);          // its purge starts the epoch whose bytes count
//     m_hRespEvent.Wait(3000);
//     m_Rx.Copy(report, sizeof report);  // a consistent snapshot of the text
// Closing the port: m_Rx.SetExpect(EXPECT_NONE), m_Rx.WakeWaiters(), then m_hRespEvent.Set().
//
// Answers, not leftovers. A command's answer is judged only on bytes that came after the
// command's own input purge: bytes that came earlier (the tail of an earlier answer, read or
// still queued when the job armed) are dropped by their input epoch. The bytes of the command itself
// (NoteSent) are masked out before markers are searched, so a unit that echoes the command
// never confirms it with an "OK" inside the echoed value. WaitQuiet lets a job wait until an
// answer that is still arriving (late, or longer than awaited) has ended, then empties the text.
//
// Threads: every member may be called from any thread. The text, its length and the expect
// state change only under one mutex, so an append, a reset and a copy never interleave, and a
// completion (signal, then EXPECT_NONE) cannot fall between a job's Arm steps. Expect() reads
// the state without the lock. The buffer is fixed; nothing is allocated per append.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Kernel.h"
#include "protocol/ExpectState.h"

class RxCollector {
public:
    static constexpr size_t kCapacity = 4096;
    // A report is complete only once more than this many characters were collected.
    static constexpr size_t kReportMinLength = 2000;

    // The event must outlive the collector (declare it first in the owner).
    explicit RxCollector(platform::Event& respEvent);
    RxCollector(const RxCollector&) = delete;
    RxCollector& operator=(const RxCollector&) = delete;

    // The bytes of one command kept for masking its echo.
    static constexpr size_t kSentCapacity = 512;

    // Appends count bytes; keeps the newest kCapacity characters in order of arrival and
    // stores NUL bytes as blanks. Any count is accepted (the dialog reads at most 1024).
    // Bytes read in an input epoch before the one the last ArmForCommand awaits are dropped.
    void Append(size_t count, const char* data, uint64_t inputEpoch = UINT64_MAX);

    // Applies the completion rule of the current expect state. On completion signals the
    // reply event, then sets EXPECT_NONE, and returns true. The text is kept either way.
    bool Match();

    void SetExpect(ExpectState state);
    ExpectState Expect() const { return m_expect.load(); }
    // True when the expect state holds no value from 0 to 10.
    bool IsIdle() const;

    // The start of a job's wait: sets the state, empties the text when freshText is true and
    // resets the reply event, all in one step with respect to Match. Forgets the sent command.
    void Arm(ExpectState state, bool freshText);
    // Arm with fresh text for a command that is about to be sent with its input purge:
    // currentEpoch is the port's input epoch now; only bytes read after the next purge count.
    void ArmForCommand(ExpectState state, uint64_t currentEpoch);
    // Bytes of the command being sent since the last Arm (the echo to ignore).
    void NoteSent(const char* data, size_t count);

    // Waits until nothing has been appended for quietMs, at most maxMs in all, then empties the
    // text. False, with the text kept, when WakeWaiters ended the wait (the port closed).
    bool WaitQuiet(uint32_t quietMs, uint32_t maxMs);
    // Ends every WaitQuiet under way.
    void WakeWaiters();

    void ResetLength();
    size_t Length() const;
    // Copies the text and its terminator into out (at most outSize - 1 characters); returns the
    // number of characters copied. out is left untouched when outSize is 0.
    size_t Copy(char* out, size_t outSize) const;
    std::string Text() const;
    bool Contains(const char* marker) const;

private:
    bool HasLocked(const char* marker) const;
    bool CompleteLocked(ExpectState state) const;
    // The text with the sent command's echo (whole, or its beginning at the end) blanked out
    // with NUL bytes, which no marker contains.
    std::string AnswerTextLocked() const;
    void EmptyLocked();

    platform::Event& m_respEvent;
    mutable std::mutex m_mutex;
    std::condition_variable m_appended;  // with m_mutex: an append or a WakeWaiters
    std::atomic<ExpectState> m_expect{EXPECT_NONE};
    size_t m_length = 0;              // guarded by m_mutex
    char m_text[kCapacity + 1] = {};  // guarded by m_mutex; NUL at m_length
    uint64_t m_acceptEpoch = 0;       // guarded by m_mutex: older reads are dropped
    std::string m_sent;               // guarded by m_mutex
    uint64_t m_appendCount = 0;       // guarded by m_mutex
    uint64_t m_wakeCount = 0;         // guarded by m_mutex
};
