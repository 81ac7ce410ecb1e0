/*
 * Shows the recorded line traffic in a tool window made of a status line, a read-only edit and a
 * save button. While the window is shown, a timer asks the feed what has changed and applies only
 * that: old lines go from the top, new ones are added at the end, and the user's place is kept.
 * Closing only hides the window. When it is destroyed its handles are cleared, so the next Open
 * builds a new one and restarts the feed to fill it. Asking for a path, writing the file and
 * warning go through the callbacks given at construction.
 */
#include "desktop-win32/Win32LineViewWindow.h"

#include <algorithm>

#include "desktop-common/LineViewTexts.h"
#include "desktop-common/ParameterFiles.h"
#include "desktop/DesktopTexts.h"
#include "desktop-win32/Win32ToolWindow.h"
#include "platform/win32/WideText.h"

namespace desktop {

namespace {

constexpr wchar_t kClassName[] = L"QuenloLineView";
constexpr UINT_PTR kRefreshTimer = 1;
// Often enough to read as live, seldom enough to cost nothing while the line is quiet.
constexpr UINT kRefreshMs = 100;
constexpr int kSaveButton = 100;
// At 96 dots per inch: the window, the margins, the button and the status line.
constexpr int kWidth = 760, kHeight = 440, kMargin = 8, kButtonWidth = 96, kButtonHeight = 26,
              kStatusHeight = 36;

// The edit's line breaks are CR LF.
std::wstring EditText(const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets its break, the last one too, so the edit ends in an empty line; DropTop
    // counts on that.
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return platform::Widen(text);
}

}  // namespace

Win32LineViewWindow::Win32LineViewWindow(std::shared_ptr<trace::WireRecorder> recorder,
                                         AskPath askPath, Save save, Warn warn)
    : m_feed(std::move(recorder)), m_askPath(std::move(askPath)), m_save(std::move(save)),
      m_warn(std::move(warn)) {}

// The window goes before the font, which its edit still uses. DestroyWindow runs WM_DESTROY
// through WindowProc before it returns, so the members must still be alive here. If the owner took
// the window with it, m_hwnd is already null.
Win32LineViewWindow::~Win32LineViewWindow() {
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    if (m_fixedFont != nullptr) DeleteObject(m_fixedFont);
}

void Win32LineViewWindow::Open(HWND owner) {
    if (m_hwnd == nullptr && !Create(owner)) return;
    // Showing sends WM_SHOWWINDOW, where the text is brought up to date and the timer starts.
    ShowWindow(m_hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(m_hwnd);
}

bool Win32LineViewWindow::Create(HWND owner) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_dpi = ScreenDpi();
    m_hwnd = MakeToolWindow(kClassName, &Win32LineViewWindow::WindowProc,
                            txt::kLineViewTitle.Pick(), kWidth, kHeight, m_dpi, owner, this);
    if (m_hwnd == nullptr) return false;

    m_status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0,
                               m_hwnd, nullptr, instance, nullptr);
    m_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                 ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                             0, 0, 0, 0, m_hwnd, nullptr, instance, nullptr);
    m_saveButton = CreateWindowExW(
        0, L"BUTTON", platform::Widen(txt::kLineViewSaveAs.Pick()).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, m_hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSaveButton)), instance, nullptr);
    // The history may be a MiB: past the edit's usual 32 K.
    SendMessageW(m_edit, EM_SETLIMITTEXT, 0, 0);
    // This font stays the owner's and is not deleted here; 0 stands for the system font.
    const WPARAM dialogFont = owner != nullptr ? SendMessageW(owner, WM_GETFONT, 0, 0) : 0;
    SendMessageW(m_status, WM_SETFONT, dialogFont, FALSE);
    SendMessageW(m_saveButton, WM_SETFONT, dialogFont, FALSE);
    if (m_fixedFont == nullptr) m_fixedFont = MakeFixedFont(m_dpi);
    SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_fixedFont), FALSE);
    // The controls were made with no size, and a WM_SIZE that came before them was ignored.
    Layout();
    // A new window holds nothing yet: the whole history goes into it.
    m_feed.Restart();
    return true;
}

LRESULT CALLBACK Win32LineViewWindow::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                                 LPARAM lParam) {
    auto* self = static_cast<Win32LineViewWindow*>(ToolWindowSelf(window, msg, lParam));
    if (self == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
    switch (msg) {
        case WM_SIZE:
            self->Layout();
            return 0;
        case WM_SHOWWINDOW:
            if (wParam) {
                // Filled at once, so the window doesn't open with text that is one timer step old.
                self->Refresh();
                SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
            } else {
                KillTimer(window, kRefreshTimer);
            }
            break;
        case WM_CTLCOLORSTATIC:
            // A read-only edit is drawn as a label; the lines read better on the edit's white.
            if (reinterpret_cast<HWND>(lParam) == self->m_edit) return EditOnWhite(wParam);
            break;
        case WM_TIMER:
            if (wParam == kRefreshTimer) self->Refresh();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kSaveButton && HIWORD(wParam) == BN_CLICKED) self->SaveAs();
            return 0;
        case WM_CLOSE:
            // Hidden, not destroyed: it opens again where it was, with what it showed.
            ShowWindow(window, SW_HIDE);
            return 0;
        case WM_DESTROY:
            // With its owner, the main dialog.
            KillTimer(window, kRefreshTimer);
            // Null handles make Layout and Refresh do nothing and tell Open to create the window
            // again. The font is kept for that.
            self->m_hwnd = self->m_status = self->m_edit = self->m_saveButton = nullptr;
            ForgetToolWindow(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void Win32LineViewWindow::Layout() {
    // WM_SIZE can arrive while the window is being made, before its controls exist.
    if (m_edit == nullptr) return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const int margin = Scaled(kMargin, m_dpi);
    const int statusHeight = Scaled(kStatusHeight, m_dpi);
    const int buttonWidth = Scaled(kButtonWidth, m_dpi);
    const int buttonHeight = Scaled(kButtonHeight, m_dpi);
    const int width = std::max<int>(client.right - 2 * margin, 0);
    MoveWindow(m_status, margin, margin, width, statusHeight, TRUE);
    const int editTop = margin + statusHeight;
    const int buttonTop = client.bottom - margin - buttonHeight;
    // The edit takes what is left between status line and button. At 96 dpi and a client height of
    // 300 it starts at 44, the button at 266, and the edit is 214 high. In a very low window the
    // difference is negative and becomes 0.
    MoveWindow(m_edit, margin, editTop, width, std::max(buttonTop - margin - editTop, 0), TRUE);
    MoveWindow(m_saveButton, client.right - margin - buttonWidth, buttonTop, buttonWidth,
               buttonHeight, TRUE);
}

void Win32LineViewWindow::Refresh() {
    if (m_edit == nullptr) return;
    const LineViewFeed::Change change = m_feed.Next();
    const std::wstring status = platform::Widen(change.status);
    wchar_t shown[512] = {};
    GetWindowTextW(m_status, shown, static_cast<int>(std::size(shown)));
    // Set only when it differs, so an unchanged status isn't redrawn at every tick.
    if (status != shown) SetWindowTextW(m_status, status.c_str());
    if (change.dropTop == 0 && change.append.empty()) return;

    // Where the user stands and what they selected, to keep both.
    SCROLLINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.fMask = SIF_ALL;
    GetScrollInfo(m_edit, SB_VERT, &bar);
    // With 100 lines (nMax 99) and a page of 20, position 80 is the end, since 100 > 99, and 79 is
    // not. A page of 0 counts as the end.
    const bool atEnd = bar.nPage == 0 || bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
    const int firstLine = std::max(
        static_cast<int>(SendMessageW(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0)) - change.dropTop, 0);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));

    // Drawn once, after the change.
    SendMessageW(m_edit, WM_SETREDRAW, FALSE, 0);
    // Both calls move the selection, which is why it was read before. The count passed in is
    // lines, the one returned is characters.
    const long dropped = DropTop(change.dropTop);
    Append(change.append);
    if (atEnd) {
        // Following the end gives up the user's selection: the caret goes behind the last
        // character, and EM_SCROLLCARET below brings it into view.
        const LRESULT length = GetWindowTextLengthW(m_edit);
        SendMessageW(m_edit, EM_SETSEL, length, length);
    } else {
        // The selection moves up with the characters taken out above it.
        const auto kept = [dropped](DWORD at) { return std::max<long>(long(at) - dropped, 0); };
        // With 120 characters dropped, a selection of 300 to 340 becomes 180 to 220, and one of 50
        // to 130 becomes 0 to 10.
        SendMessageW(m_edit, EM_SETSEL, kept(selStart), kept(selEnd));
        const int now = static_cast<int>(SendMessageW(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessageW(m_edit, EM_LINESCROLL, 0, firstLine - now);
    }
    SendMessageW(m_edit, WM_SETREDRAW, TRUE, 0);
    if (atEnd) SendMessageW(m_edit, EM_SCROLLCARET, 0, 0);
    // Turning redraw on again doesn't paint what changed meanwhile.
    InvalidateRect(m_edit, nullptr, TRUE);
}

int Win32LineViewWindow::DropTop(int count) {
    if (count <= 0) return 0;
    const LRESULT lines = SendMessageW(m_edit, EM_GETLINECOUNT, 0, 0);
    // The edit's last line is the empty one after the last line break.
    const LRESULT end = count >= lines - 1 ? GetWindowTextLengthW(m_edit)
                                           : SendMessageW(m_edit, EM_LINEINDEX, count, 0);
    SendMessageW(m_edit, EM_SETSEL, 0, end);
    SendMessageW(m_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    return static_cast<int>(end);
}

void Win32LineViewWindow::Append(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const std::wstring text = EditText(lines);
    const LRESULT length = GetWindowTextLengthW(m_edit);
    SendMessageW(m_edit, EM_SETSEL, length, length);
    // EM_REPLACESEL works on a read-only edit too; FALSE keeps the change out of its undo.
    SendMessageW(m_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Saves the feed's history as it stands once the path is chosen, not the edit's text. An empty
// path ends it without writing or warning.
void Win32LineViewWindow::SaveAs() {
    const std::string path =
        m_askPath(MenuEntryCaption(txt::kLineViewSaveAs), txt::kTraceFiles.Pick());
    if (path.empty()) return;
    std::string error;
    if (!m_save(path, m_feed.HistoryText(), error))
        m_warn(std::string(txt::kCannotWrite.Pick()) + path + (error.empty() ? "" : "\n" + error));
}

}  // namespace desktop
