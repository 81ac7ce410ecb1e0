#pragma once
// What a UnitSession tells its owner: one typed call per thing that happens on the line or in
// a job, so that an owner (the dialog, the command line through it) never reads log texts to
// learn an outcome. Each call says the thread it comes on; none may wait for the owner's window
// thread, and none may call back into the session unless it says so.

#include <cstdint>
#include <string>

#include "protocol/AskAnswer.h"

// What became of one parameter write.
enum class SlotOutcome {
    Confirmed,    // the unit answered "OK" to it
    // The line left the answer unclear, and the unit's report read afterwards holds the value
    // asked.
    ConfirmedByReadBack,
    Refused,      // the unit answered with an error line
    Unconfirmed,  // sent, but no answer of the unit's own to it in time
    NotSent,      // never put on the line
};

// The name the command line gives each outcome.
inline const char* SlotOutcomeName(SlotOutcome outcome) {
    switch (outcome) {
        case SlotOutcome::Confirmed:
            return "confirmed";
        case SlotOutcome::ConfirmedByReadBack:
            return "confirmed by read-back";
        case SlotOutcome::Refused:
            return "refused";
        case SlotOutcome::Unconfirmed:
            return "unconfirmed";
        case SlotOutcome::NotSent:
            return "not sent";
    }
    return "not sent";
}

// How far the configuration-mode entry got.
enum class EntryStage {
    WaitingForUnit,  // no announcement of configuration mode yet
    ConfigMode,      // in configuration mode, "at" not answered yet
    AtAnswered,      // "at" answered, the report asked for
};

// True when the unit holds the value asked, by its answer or by its report.
inline bool IsConfirmed(SlotOutcome outcome) {
    return outcome == SlotOutcome::Confirmed || outcome == SlotOutcome::ConfirmedByReadBack;
}

class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // On the logging thread (a job's, or the owner's): one text for the log, in the language
    // the texts picked.
    virtual void OnLog(const std::string& /*text*/) {}
    // On the entry job's thread, before its line is logged: the entry reached stage.
    virtual void OnStage(EntryStage /*stage*/) {}
    // On the entry job's thread: the unit announced configuration mode; restarts is the
    // exchange's count of restarts then (a later one is a new start).
    virtual void OnAnnounced(uint64_t /*restarts*/) {}
    // On the entry job's thread: the wait for the first answer to "at" began (start) or ended,
    // answered or not.
    virtual void OnAtWait(bool /*start*/, bool /*answered*/) {}
    // On the job's thread, after the form was filled from a report: whether the report was
    // complete (its closing "OK" came) or only long enough to be shown after its time-out, or
    // cut by the size bound (then nothing was filled).
    virtual void OnReportRead(bool /*complete*/) {}
    // On the save job's thread, before the outcome is logged: what became of slot's write.
    virtual void OnSlotOutcome(int /*slot*/, SlotOutcome /*outcome*/) {}
    // On the factory job's thread: the unit confirmed the reset (true, before its line is
    // logged) or it was not confirmed (false).
    virtual void OnFactoryOutcome(bool /*confirmed*/) {}
    // On the ask job's thread, once per command it was given, in order, after the answer was
    // logged.
    virtual void OnAskAnswered(const AskAnswer& /*answer*/) {}

    // On the port's event thread, with the exchange's lock held: the unit's boot prompt came in
    // a line of its own. Must not call back into the session.
    virtual void OnRestart() {}
    // On the port's event thread: a result line that no command was owed (line ends removed).
    virtual void OnUnowedResult(const std::string& /*line*/) {}
    // On the thread that reported it, once per opening: the port's device went away. Every wait
    // of that opening ends after this returns.
    virtual void OnDeviceGone() {}
    // On the thread that took or freed the job gate: a job (or a wait that holds the gate)
    // began (true) or the gate is free again (false).
    virtual void OnBusy(bool /*busy*/) {}
    // On the job's thread, after the job ended without handing the gate on: the owner frees
    // the gate (UnitSession::ReleaseGate) once it has shown the job's end.
    virtual void OnJobEnded() {}
};
