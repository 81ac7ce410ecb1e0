#pragma once
// A Win32 dialog's window fitted onto its monitor (platform/dialog/WindowFit): the form keeps
// the template's size; a window that had to shrink shows the system's scroll bars and scrolls
// the form, moving its controls (the form's scroll position is the controls' offset). A window
// that fits shows no scroll bar and nothing moves. Window thread only.

#include <optional>

#include "platform/dialog/WindowFit.h"
#include "platform/win32/Win32Api.h"

namespace platform {

class Win32FormFit {
public:
    // dialog: just made, at the template's size, which is the form's.
    explicit Win32FormFit(HWND dialog);

    // Sizes and places the window on the work area of the monitor under wanted (the frame's
    // top-left corner), else of the primary monitor, with the window centred. workArea stands
    // in for the monitor's (tests).
    void Place(std::optional<FitPoint> wanted, std::optional<FitRect> workArea = std::nullopt);

    // Whether the form is larger than the window's inside (it scrolls then).
    bool Scrolls() const;
    // The dialog's WM_HSCROLL or WM_VSCROLL from its own scroll bar.
    void OnScroll(int bar, WORD code);
    // The wheel over the form: delta in the wheel's units (WHEEL_DELTA a notch, up positive).
    // False when the form cannot scroll up or down.
    bool OnWheel(int delta);
    // Scrolls control (one of the dialog's, or a part of one) wholly into view, with a little
    // room around it where there is.
    void ShowControl(HWND control);

    FitSize FormSize() const { return m_form; }
    FitPoint ScrollPosition() const { return m_offset; }

private:
    FitSize Viewport() const;
    // The bars' ranges and pages for the window's size now; the form scrolled back where it
    // would leave empty room.
    void UpdateBars();
    void ScrollTo(int bar, int pos);
    int Limit(int bar) const;

    const HWND m_dialog;
    FitSize m_form;
    FitMargins m_frame;  // around the window's inside, scroll bars aside
    FitPoint m_offset;  // how far the form is scrolled
};

}  // namespace platform
