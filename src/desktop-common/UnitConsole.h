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
// Window thread only, except Answered, which the dialog calls on its ask job's thread and
// which carries the answer to the window thread.

#include <functional>
#include <string>
#include <vector>

#include "protocol/AskAnswer.h"

namespace desktop {

class UnitConsole {
public:
    // Called on the window thread when new text is there to take or Busy changed.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // Sends command as typed; false when nothing was sent (the transcript says why).
    bool Send(const std::string& command);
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

    // The dialog's observer calls. LogAdded: on the window thread, each log text as logged.
    void LogAdded(const std::string& text);
    // On the ask job's thread: one command's answer.
    void Answered(const AskAnswer& answer);

private:
    bool Start(std::vector<std::string> commands, bool check);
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
};

}  // namespace desktop
