#pragma once
// The marks of a Win32 dialog's controls (platform/dialog/ControlMark.h): a coloured frame
// that the dialog paints on its own surface just around each marked control, so that no
// control moves or changes its size, and the mark's text as the control's tool tip (on a
// combo box, on its edit field too). A mark that stands out has a thicker frame. Window thread
// only.

#include <map>
#include <string>

#include "platform/dialog/ControlMark.h"
#include "platform/win32/Win32Api.h"

namespace platform {

class Win32ControlMarks {
public:
    explicit Win32ControlMarks(HWND dialog);
    ~Win32ControlMarks();
    Win32ControlMarks(const Win32ControlMarks&) = delete;
    Win32ControlMarks& operator=(const Win32ControlMarks&) = delete;

    // Marks control (ControlMark::None takes its mark away) and repaints around it.
    void Set(HWND control, ControlMark mark, const std::string& toolTip);
    ControlMark Get(HWND control) const;
    // The dialog's WM_PAINT: draws every mark's frame on dc, the dialog's paint context.
    void Paint(HDC dc) const;

private:
    struct Mark {
        ControlMark mark = ControlMark::None;
        std::wstring toolTip;
    };
    // The frame's outer edge around control, in the dialog's client coordinates.
    RECT OuterRect(HWND control) const;
    void Repaint(HWND control) const;
    void SetTool(HWND control, const std::wstring* text);

    const HWND m_dialog;
    HWND m_tips = nullptr;  // the tool tip window
    std::map<HWND, Mark> m_marks;
};

}  // namespace platform
