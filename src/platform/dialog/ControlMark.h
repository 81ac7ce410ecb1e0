#pragma once
// A mark at a control: how far the value it holds is known to have reached where it was sent.
// A view draws it over the control's own edge (a coloured frame, so that nothing moves) and
// shows its text as the control's tool tip; the user's own change of the control (typing,
// a choice from the list, a click) takes it away.

namespace platform {

enum class ControlMark {
    None,   // no mark
    Done,   // the value arrived: a quiet mark
    Doubt,  // whether it arrived is not known, or it never went out: a mark that stands out
    Fault,  // it was refused: the mark that stands out most
};

}  // namespace platform
