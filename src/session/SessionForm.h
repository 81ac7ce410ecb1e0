#pragma once
// The form a session's jobs fill and read, as its owner (the dialog) implements it: the
// session reaches the form's controls only through these calls. Each is called on a job
// thread; the owner carries it to the thread its controls belong to, and none calls back into
// the session.

#include <optional>
#include <vector>

#include "params/ParamTable.h"
#include "session/SessionObserver.h"
#include "session/UnitRecord.h"

class SessionForm {
public:
    virtual ~SessionForm() = default;

    // The writable entries as they read now, in the form's order; nothing, with one line logged
    // naming the field and what it takes, when an entry Save would write is not of its slot's
    // type or cannot be put in the unit's character set.
    virtual std::optional<std::vector<FormEntry>> EntriesToSave() = 0;
    // Fills the form from table, takes every outcome mark away and remembers what the writable
    // entries show then (UnitRecord::RememberShown), the wanted entries forgotten.
    virtual void ShowTable(const ParamEntry (&table)[PARAM_SLOTS]) = 0;
    // Empties the parameter controls (the unit's values are unknown), with the same remembering.
    virtual void ShowNoValues() = 0;
    // The entries of confirmed writes, as written.
    virtual void ShowWritten(const std::vector<PendingWrite>& written) = 0;
    // Entries of the user's put back into their controls (a Save resumed after a restart).
    virtual void PutEntriesBack(const std::vector<PendingWrite>& entries) = 0;
    // Marks at their controls the outcomes told (SessionObserver::OnSlotOutcome) since the last
    // call.
    virtual void ShowOutcomes() = 0;
    // A Save's end: the entries of its confirmed writes as written (none: nothing to show), then
    // the outcomes marked. An owner whose controls live on another thread does both in one
    // trip there.
    virtual void ShowSaveEnd(const std::vector<PendingWrite>& written) {
        if (!written.empty()) ShowWritten(written);
        ShowOutcomes();
    }
    // True while the unit's port went away and its return is awaited.
    virtual bool UnitAway() = 0;
};
