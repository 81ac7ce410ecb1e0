#pragma once
// The text received from the device and the matcher that decides when an awaited reply is
// complete. Owned by the dialog together with its manual-reset reply event.
//
// Use by the dialog (window thread, on every receive notification):
//     if (!m_Serial.IsOpen()) return;
//     n = m_Serial.ReadAvailable(chunk, 1024, 40);
//     m_Rx.Append(n, chunk);
//     if (!m_Rx.Match() && m_pEnterThread == nullptr && m_Rx.ResetIfIdleAndContains(kBootPrompt))
//         start the configuration-mode job
// Use by a job (worker thread), the wait contract:
//     m_Rx.Arm(EXPECT_OK, /*freshText=*/true);   // expect state, optional reset, event reset
//     m_AtCmd.AtTest(m_Serial);
//     m_hRespEvent.Wait(3000);
//     m_Rx.Copy(report, sizeof report);           // a consistent snapshot of the text
// Closing the port: m_Rx.SetExpect(EXPECT_NONE), then m_hRespEvent.Set().
//
// Threads: every member may be called from any thread. The text, its length and the expect
// state change only under one mutex, so an append, a reset and a copy never interleave, and a
// completion (signal, then EXPECT_NONE) cannot fall between a job's Arm steps. Expect() reads
// the state without the lock. The buffer is fixed; nothing is allocated per append.

#include <atomic>
#include <cstddef>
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

    // Appends count bytes; keeps the newest kCapacity characters in order of arrival and
    // stores NUL bytes as blanks. Any count is accepted (the dialog reads at most 1024).
    void Append(size_t count, const char* data);

    // Applies the completion rule of the current expect state. On completion signals the
    // reply event, then sets EXPECT_NONE, and returns true. The text is kept either way.
    bool Match();

    void SetExpect(ExpectState state);
    ExpectState Expect() const { return m_expect.load(); }
    // True when the expect state holds no value from 0 to 10.
    bool IsIdle() const;

    // The start of a job's wait: sets the state, empties the text when freshText is true and
    // resets the reply event, all in one step with respect to Match.
    void Arm(ExpectState state, bool freshText);

    void ResetLength();
    size_t Length() const;
    // Copies the text and its terminator into out (at most outSize - 1 characters); returns the
    // number of characters copied. out is left untouched when outSize is 0.
    size_t Copy(char* out, size_t outSize) const;
    std::string Text() const;
    bool Contains(const char* marker) const;
    // When nothing is awaited and the text holds marker, empties the text and returns true.
    bool ResetIfIdleAndContains(const char* marker);

private:
    bool HasLocked(const char* marker) const;
    bool CompleteLocked(ExpectState state) const;

    platform::Event& m_respEvent;
    mutable std::mutex m_mutex;
    std::atomic<ExpectState> m_expect{EXPECT_NONE};
    size_t m_length = 0;              // guarded by m_mutex
    char m_text[kCapacity + 1] = {};  // guarded by m_mutex; NUL at m_length
};
