#pragma once
// Each Save's result at the form: the outcome of every write as a mark at the control it came
// from, with a tool tip that says it in words, until the user changes that control (the view
// takes the mark away) or the unit is read again (Clear). The log still says it all; the marks
// keep it in sight once the log has scrolled on.
//
// Threads: Note and Clear from any thread (the save job, the entry and Load jobs); Show from
// any thread, since the controls carry their calls to the window thread. One lock guards the
// outcomes; it is never held across a control's call.

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "app/DialogObserver.h"
#include "platform/dialog/ControlMark.h"

class CDialog;
struct TextPair;

class SaveMarks {
public:
    // What slot's write came to; the latest outcome of a slot is the one shown.
    void Note(int slot, SlotOutcome outcome);
    // Puts the outcomes noted since the last Show at their controls.
    void Show(CDialog& dialog);
    // True when outcomes were noted since the last Show.
    bool HasNoted();
    // Takes every mark away, shown or only noted: the form shows the unit as read now.
    void Clear(CDialog& dialog);

    // How an outcome is marked, and the words of its tool tip.
    static platform::ControlMark MarkOf(SlotOutcome outcome);
    static const TextPair& ToolTipOf(SlotOutcome outcome);

private:
    std::mutex m_mutex;  // guards the two below
    std::vector<std::pair<int, SlotOutcome>> m_noted;  // slot and outcome, not shown yet
    std::set<int> m_shownControls;  // controls that may carry a mark
};
