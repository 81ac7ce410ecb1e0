#pragma once
// The console of the desktop windows, the same in each: one AT command at a time, and "Check
// the unit" (the read-only queries), both sent through the main dialog's StartAsk, which
// brings the line into step first and refuses while the unit is not in configuration mode or
// a job runs. What happens becomes text for the window's transcript: each answer raw with
// its time stamps and its result named, a refusal with the dialog's own reason, a note after
// a command that may have changed the unit, and after a check what the unit reports (firmware,
// identification, SIM, signal, activation; "not reported" where it said nothing). The window's
// toolkit only shows the text and greys its buttons while an ask is under way.
//
// The console also keeps the commands entered in this run (History, for the command line's Up
// and Down) and the identity the unit told in a check (ThisUnitsIdentity, for Export): an
// identity holds for the opening and the unit's start it was told in, since a reopened port
// or a restarted unit may be another unit.
//
// Window thread only, except Answered, which the dialog calls on its ask job's thread and
// which carries the answer to the window thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop-common/CommandHistory.h"
#include "protocol/AskAnswer.h"

namespace desktop {

class UnitConsole {
public:
    // Called on the window thread when new text is there to take or Busy changed.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // Sends command as typed, and keeps it in the history even when refused (a user recalls it
    // to mend it); false when nothing was sent (the transcript says why).
    bool Send(const std::string& command);
    CommandHistory& History() { return m_history; }
    // Asks the read-only queries; false when nothing was sent (the transcript says why).
    bool Check();
    // An ask was started and not all of its answers came yet.
    bool Busy() const { return m_nAwaited > 0; }
    // Whether a command can be sent now, as the window shows it (Send and Check grey unless
    // Ready). A job of the dialog's (Load, Save, the entry, the end of an ask) tells no window
    // when it ends: the window looks again on a short timer.
    enum class State { Ready, Asking, JobRunning };
    State CurrentState() const;
    // The transcript's text added since the last call (UTF-8, each line ended by "\n").
    std::string TakeText();
    // What the unit answered to ati in the last check that ran through on the port's opening
    // as it is now, with no restart of the unit since: its identification cut to one line
    // (identity::IdentityOf), empty when it reported none. Nothing without such a check.
    std::optional<std::string> ThisUnitsIdentity() const;

    // The dialog's observer calls. LogAdded: on the window thread, each log text as logged.
    void LogAdded(const std::string& text);
    // On the ask job's thread: one command's answer.
    void Answered(const AskAnswer& answer);

private:
    // The port's opening and the unit's start on it: an identity told holds for these alone.
    struct UnitMoment {
        uint64_t opening = 0;
        uint64_t restarts = 0;
        bool operator==(const UnitMoment&) const = default;
    };
    static std::optional<UnitMoment> MomentNow();
    struct ToldIdentity {
        UnitMoment moment;
        std::string identity;
    };

    bool Start(std::vector<std::string> commands, bool check);
    // The check's last answer came: what the unit reports, and who it is.
    std::string EndCheck();
    void Take(const AskAnswer& answer);
    void Add(const std::string& text);

    std::function<void()> m_changed;
    std::string m_text;                 // not taken yet
    bool m_bCapturing = false;          // StartAsk is running: its log line is the refusal
    std::string m_lastLogged;           // the last text logged while capturing
    int m_nAwaited = 0;                 // answers still to come
    bool m_bChecking = false;           // the ask under way is a check of the unit
    bool m_bToldStale = false;          // the form's staleness after a command was said
    bool m_bAnyText = false;            // the transcript holds something
    std::vector<AskAnswer> m_checkAnswers;
    UnitMoment m_checkMoment;           // when the check under way began
    std::optional<ToldIdentity> m_identity;
    CommandHistory m_history;
};

}  // namespace desktop
