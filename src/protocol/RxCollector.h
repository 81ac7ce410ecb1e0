#pragma once
// The text received from the device and the matcher of the announcement of configuration mode
// ("AT+LIST"). Owned by the session together with its manual-reset reply event; every result
// and report is the command exchange's.
//
// Use (UnitSession): the port's event thread appends every arrival and calls Match; the
// configuration-mode job arms the announcement and waits on the event; closing the port sets
// EXPECT_NONE and then the event.
//
// The bytes of the command last sent (NoteSent) are masked out before markers are searched,
// so a unit that echoes a command never completes a wait with a marker inside the echo.
//
// Threads: every member may be called from any thread. The text, its length and the expect
// state change only under one mutex, so an append, a reset and a match never interleave, and a
// completion (signal, then EXPECT_NONE) cannot fall between a job's Arm steps. Expect() reads
// the state without the lock. The buffer is fixed; nothing is allocated per append.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Kernel.h"
#include "protocol/ExpectState.h"

class RxCollector {
public:
    static constexpr size_t kCapacity = 4096;

    // The event must outlive the collector (declare it first in the owner).
    explicit RxCollector(platform::Event& respEvent);
    RxCollector(const RxCollector&) = delete;
    RxCollector& operator=(const RxCollector&) = delete;

    // The bytes of one command kept for masking its echo.
    static constexpr size_t kSentCapacity = 512;

    // Appends count bytes; keeps the newest kCapacity characters in order of arrival and
    // stores NUL bytes as blanks. Any count is accepted (the session reads at most 1024).
    void Append(size_t count, const char* data);

    // While the announcement is awaited, looks for it outside the sent command's echo. On
    // completion signals the reply event, then sets EXPECT_NONE, and returns true. The text is
    // kept either way.
    bool Match();

    void SetExpect(ExpectState state);
    ExpectState Expect() const { return m_expect.load(); }
    // True when nothing is awaited.
    bool IsIdle() const;

    // The start of a job's wait: sets the state, empties the text when freshText is true and
    // resets the reply event, all in one step with respect to Match. Forgets the sent command.
    void Arm(ExpectState state, bool freshText);
    // Bytes of the command being sent since the last Arm (the echo to ignore).
    void NoteSent(const char* data, size_t count);

    void ResetLength();

private:
    // The text with the sent command's echo (whole, or its beginning at the end) blanked out
    // with NUL bytes, which no marker contains.
    std::string AnswerTextLocked() const;
    void EmptyLocked();

    platform::Event& m_respEvent;
    mutable std::mutex m_mutex;
    std::atomic<ExpectState> m_expect{EXPECT_NONE};
    size_t m_length = 0;              // guarded by m_mutex
    char m_text[kCapacity + 1] = {};  // guarded by m_mutex; NUL at m_length
    std::string m_sent;               // guarded by m_mutex
};
