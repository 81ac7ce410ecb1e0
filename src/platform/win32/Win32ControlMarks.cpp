#include "platform/win32/Win32ControlMarks.h"

// After windows.h (through the header).
#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace platform {

namespace {

// The frame lies outside the control, in the gap the template leaves around it.
constexpr int kFrameWidth = 2;

COLORREF ColourOf(ControlMark mark) {
    switch (mark) {
        case ControlMark::Fault:
            return RGB(0xd3, 0x2f, 0x2f);  // red
        case ControlMark::Doubt:
            return RGB(0xe6, 0x8a, 0x00);  // amber
        case ControlMark::Done:
        case ControlMark::None:
            break;
    }
    return RGB(0x3a, 0x8f, 0x3e);  // green
}

}  // namespace

Win32ControlMarks::Win32ControlMarks(HWND dialog) : m_dialog(dialog) {
    m_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    // Long texts wrap instead of running across the screen.
    if (m_tips != nullptr) SendMessageW(m_tips, TTM_SETMAXTIPWIDTH, 0, 400);
}

Win32ControlMarks::~Win32ControlMarks() {
    if (m_tips != nullptr) ::DestroyWindow(m_tips);
}

void Win32ControlMarks::Set(HWND control, ControlMark mark, const std::string& toolTip) {
    if (control == nullptr) return;
    const auto it = m_marks.find(control);
    if (mark == ControlMark::None) {
        if (it == m_marks.end()) return;
        m_marks.erase(it);
        SetTool(control, nullptr);
    } else {
        Mark& entry = m_marks[control];
        entry.mark = mark;
        entry.toolTip = Widen(toolTip);
        SetTool(control, &entry.toolTip);
    }
    Repaint(control);
}

ControlMark Win32ControlMarks::Get(HWND control) const {
    const auto it = m_marks.find(control);
    return it != m_marks.end() ? it->second.mark : ControlMark::None;
}

RECT Win32ControlMarks::OuterRect(HWND control) const {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
    InflateRect(&rect, kFrameWidth, kFrameWidth);
    return rect;
}

void Win32ControlMarks::Repaint(HWND control) const {
    RECT rect = OuterRect(control);
    // The controls under the frame's edge paint themselves again over what the dialog erased.
    RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Win32ControlMarks::Paint(HDC dc) const {
    for (const auto& [control, mark] : m_marks) {
        HBRUSH brush = CreateSolidBrush(ColourOf(mark.mark));
        RECT rect = OuterRect(control);
        const int rings = mark.mark == ControlMark::Done ? 1 : kFrameWidth;
        for (int ring = 0; ring < rings; ++ring) {
            ::FrameRect(dc, &rect, brush);
            InflateRect(&rect, -1, -1);
        }
        DeleteObject(brush);
    }
}

void Win32ControlMarks::SetTool(HWND control, const std::wstring* text) {
    if (m_tips == nullptr) return;
    // A combo box's edit field takes the pointer over most of the box.
    for (HWND part : {control, GetWindow(control, GW_CHILD)}) {
        if (part == nullptr) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(part);
        SendMessageW(m_tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        if (text == nullptr) continue;
        tool.lpszText = const_cast<wchar_t*>(text->c_str());
        SendMessageW(m_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace platform
