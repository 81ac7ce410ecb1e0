/*
 * Outcomes pass through two containers that share one mutex: Note appends to the list, Show
 * empties it and records the control ids it is about to mark, and Clear empties both. Show and
 * Clear swap the contents into locals under the lock, then look up and mark the controls after
 * releasing it.
 */
#include "app/SaveMarks.h"

#include "platform/dialog/CDialog.h"
#include "profile/SlotNames.h"
#include "texts/Texts.h"

namespace {

int ControlOf(int slot) {
    return profile::SlotNameOf(slot).controlId;
}

}  // namespace

platform::ControlMark SaveMarks::MarkOf(SlotOutcome outcome) {
    switch (outcome) {
        case SlotOutcome::Confirmed:
        case SlotOutcome::ConfirmedByReadBack:
            return platform::ControlMark::Done;
        case SlotOutcome::Refused:
            return platform::ControlMark::Fault;
        case SlotOutcome::Unconfirmed:
        case SlotOutcome::NotSent:
            break;
    }
    return platform::ControlMark::Doubt;
}

const TextPair& SaveMarks::ToolTipOf(SlotOutcome outcome) {
    switch (outcome) {
        case SlotOutcome::Confirmed:
            return txt::kMarkConfirmed;
        case SlotOutcome::ConfirmedByReadBack:
            return txt::kMarkConfirmedByReadBack;
        case SlotOutcome::Refused:
            return txt::kMarkRefused;
        case SlotOutcome::Unconfirmed:
            return txt::kMarkUnconfirmed;
        case SlotOutcome::NotSent:
            break;
    }
    return txt::kMarkNotSent;
}

void SaveMarks::Note(int slot, SlotOutcome outcome) {
    // A slot with control id 0 has nowhere to carry a mark, so it is never queued and HasNoted
    // ignores it.
    if (ControlOf(slot) == 0) return;
    std::lock_guard lock(m_mutex);
    m_noted.emplace_back(slot, outcome);
}

bool SaveMarks::HasNoted() {
    std::lock_guard lock(m_mutex);
    return !m_noted.empty();
}

void SaveMarks::Show(CDialog& dialog) {
    std::vector<std::pair<int, SlotOutcome>> noted;
    {
        std::lock_guard lock(m_mutex);
        noted.swap(m_noted);
        for (const auto& [slot, outcome] : noted) m_shownControls.insert(ControlOf(slot));
    }
    // Goes in the order noted, so a slot noted as Refused and then Confirmed gets its Done mark
    // last.
    for (const auto& [slot, outcome] : noted) {
        if (CWnd* control = dialog.GetDlgItem(ControlOf(slot)))
            control->SetMark(MarkOf(outcome), ToolTipOf(outcome).Pick());
    }
}

void SaveMarks::Clear(CDialog& dialog) {
    std::set<int> controls;
    {
        std::lock_guard lock(m_mutex);
        m_noted.clear();
        controls.swap(m_shownControls);
    }
    // An id is recorded even when Show found no control for it, hence the null check.
    for (const int id : controls) {
        if (CWnd* control = dialog.GetDlgItem(id)) control->SetMark(platform::ControlMark::None);
    }
}
