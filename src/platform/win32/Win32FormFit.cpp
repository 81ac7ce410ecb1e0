/*
 * Measures a dialog's natural size once, then places the window on a monitor and scrolls the child
 * controls when the window had to be made smaller. The constructor must run before any scroll bar
 * shows, because Place builds on the form and frame sizes it records. Place resizes the window and
 * then has the bars recomputed. Bar messages, the wheel and focus changes each work out a target
 * position and hand it to ScrollTo, the one place that changes the offset and moves the controls.
 */
#include "platform/win32/Win32FormFit.h"

#include <algorithm>

namespace platform {

namespace {

// A line of the scroll bar's arrows, and three of them a notch of the wheel.
constexpr int kLinePixels = 20;
constexpr int kWheelLines = 3;
// Room left around a control scrolled into view.
constexpr int kShowMargin = 20;

// The result is in screen coordinates, so left and top can be negative on a secondary monitor. On
// failure it has no size, which Place tests for.
FitRect WorkAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return {};
    const RECT& work = info.rcWork;
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

// The offset that shows [first, first + length) in a view of size view scrolled to offset.
int OffsetShowing(int offset, int view, int first, int length) {
    // Here first is relative to the view as scrolled now. With offset 50, view 300, first 290 and
    // length 30 the margin is 20, the end needs 340, and the new offset is 90. A control of 280
    // gets a margin of 10, and one longer than the view gets none.
    const int margin = std::clamp((view - length) / 2, 0, kShowMargin);
    if (first - margin < 0) return offset + first - margin;
    if (first + length + margin > view) return offset + first + length + margin - view;
    return offset;
}

}  // namespace

Win32FormFit::Win32FormFit(HWND dialog) : m_dialog(dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    m_form = {client.right, client.bottom};
    // The frame as the system made it around the form, before any scroll bar shows.
    RECT outer{};
    GetWindowRect(dialog, &outer);
    // This overwrites client with screen coordinates, so the form's size has to be taken before
    // it.
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    m_frame = {client.left - outer.left, client.top - outer.top, outer.right - client.right,
               outer.bottom - client.bottom};
}

void Win32FormFit::Place(std::optional<FitPoint> wanted, std::optional<FitRect> workArea) {
    const FitMargins& frame = m_frame;
    if (!workArea) {
        // A remembered place on a monitor since unplugged counts for nothing.
        HMONITOR monitor = nullptr;
        if (wanted) {
            // The whole unshrunk window is tested, so a corner that is off screen still counts
            // while some part of the window touches a monitor.
            const RECT there{wanted->x, wanted->y,
                             wanted->x + frame.left + m_form.width + frame.right,
                             wanted->y + frame.top + m_form.height + frame.bottom};
            monitor = MonitorFromRect(&there, MONITOR_DEFAULTTONULL);
        }
        if (monitor == nullptr) {
            wanted.reset();
            monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        }
        workArea = WorkAreaOf(monitor);
        // Without a usable work area the window keeps the size and place it has.
        if (workArea->width <= 0 || workArea->height <= 0) return;
    }
    const Placement placement =
        FitOnScreen(m_form, frame, *workArea, wanted, GetSystemMetrics(SM_CXVSCROLL));
    SetWindowPos(m_dialog, nullptr, placement.framePos.x, placement.framePos.y,
                 placement.clientSize.width + frame.left + frame.right,
                 placement.clientSize.height + frame.top + frame.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // This comes after the resize because the bars are computed from the window's actual client
    // area.
    UpdateBars();
}

FitSize Win32FormFit::Viewport() const {
    RECT client{};
    GetClientRect(m_dialog, &client);
    return {client.right, client.bottom};
}

bool Win32FormFit::Scrolls() const {
    const FitSize view = Viewport();
    return view.width < m_form.width || view.height < m_form.height;
}

void Win32FormFit::UpdateBars() {
    // Twice: one bar showing takes room from the other way.
    for (int round = 0; round < 2; ++round) {
        const FitSize view = Viewport();
        for (const int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            // The range is inclusive, hence the minus one: a form of 400 in a view of 400 has
            // range 0 to 399 and page 400, so the system hides the bar.
            info.nMax = (bar == SB_HORZ ? m_form.width : m_form.height) - 1;
            info.nPage = static_cast<UINT>(std::max(0, bar == SB_HORZ ? view.width : view.height));
            info.nPos = bar == SB_HORZ ? m_offset.x : m_offset.y;
            SetScrollInfo(m_dialog, bar, &info, TRUE);
        }
    }
    // Scrolling to the current offset looks idle, but a larger view lowers the limit, and the
    // clamp then pulls the form back.
    ScrollTo(SB_HORZ, m_offset.x);
    ScrollTo(SB_VERT, m_offset.y);
}

int Win32FormFit::Limit(int bar) const {
    const FitSize view = Viewport();
    return bar == SB_HORZ ? std::max(0, m_form.width - view.width)
                          : std::max(0, m_form.height - view.height);
}

void Win32FormFit::ScrollTo(int bar, int pos) {
    pos = std::clamp(pos, 0, Limit(bar));
    int& offset = bar == SB_HORZ ? m_offset.x : m_offset.y;
    // Controls move against the offset: going from 30 to 50 gives -20, which shifts them up or
    // left. A request beyond the limit is clamped first, so at the end of the range nothing moves.
    const int delta = offset - pos;
    offset = pos;
    SetScrollPos(m_dialog, bar, pos, TRUE);
    if (delta == 0) return;
    const int dx = bar == SB_HORZ ? delta : 0, dy = bar == SB_VERT ? delta : 0;
    if (IsWindowVisible(m_dialog)) {
        ScrollWindowEx(m_dialog, dx, dy, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        return;
    }
    // A hidden window scrolls nothing of its own: its controls are moved one by one.
    for (HWND child = GetWindow(m_dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        // One point is enough, since SWP_NOSIZE makes the call below ignore the size.
        MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 1);
        SetWindowPos(child, nullptr, rect.left + dx, rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The steps need no bounds checks because ScrollTo clamps. The horizontal bar's left and right
// codes have the same values as the up and down codes used here.
void Win32FormFit::OnScroll(int bar, WORD code) {
    const int offset = bar == SB_HORZ ? m_offset.x : m_offset.y;
    const FitSize view = Viewport();
    const int page = bar == SB_HORZ ? view.width : view.height;
    switch (code) {
        case SB_LINEUP: ScrollTo(bar, offset - kLinePixels); break;
        case SB_LINEDOWN: ScrollTo(bar, offset + kLinePixels); break;
        case SB_PAGEUP: ScrollTo(bar, offset - page); break;
        case SB_PAGEDOWN: ScrollTo(bar, offset + page); break;
        case SB_TOP: ScrollTo(bar, 0); break;
        case SB_BOTTOM: ScrollTo(bar, Limit(bar)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The 32-bit position: the message's own is 16 bits.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(m_dialog, bar, &info)) ScrollTo(bar, info.nTrackPos);
            break;
        }
        default: break;
    }
}

bool Win32FormFit::OnWheel(int delta) {
    if (Limit(SB_VERT) == 0) return false;
    // Turning up lowers the offset. A full notch of 120 moves 60 pixels, and dividing last lets a
    // partial delta of 40 still move 20.
    ScrollTo(SB_VERT, m_offset.y - delta * kWheelLines * kLinePixels / WHEEL_DELTA);
    return true;
}

void Win32FormFit::ShowControl(HWND control) {
    // The dialog's own child that control is, or is a part of (a combo box's edit field).
    while (control != nullptr && GetAncestor(control, GA_PARENT) != m_dialog)
        control = GetAncestor(control, GA_PARENT);
    RECT rect{};
    // The climb ends in null for a window outside the dialog, and for the dialog itself, so
    // nothing scrolls then.
    if (control == nullptr || !GetWindowRect(control, &rect)) return;
    MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
    const FitSize view = Viewport();
    ScrollTo(SB_HORZ, OffsetShowing(m_offset.x, view.width, rect.left, rect.right - rect.left));
    // The rectangle is still valid here, because the horizontal scroll left its top and bottom
    // unchanged.
    ScrollTo(SB_VERT, OffsetShowing(m_offset.y, view.height, rect.top, rect.bottom - rect.top));
}

}  // namespace platform
