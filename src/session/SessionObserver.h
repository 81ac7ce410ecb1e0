#pragma once
// What a UnitSession tells its owner: one typed call per thing that happens on the line or in
// a job, so that an owner (the dialog, the command line through it) never reads log texts to
// learn an outcome. Each call says the thread it comes on; none may wait for the owner's window
// thread, and none may call back into the session unless it says so.

#include <string>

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
