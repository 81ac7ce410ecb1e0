/*
 * Shows a UnitConsole in a Win32 window: a status line, a read-only transcript, a command line and
 * two buttons. The window is made at the first Open and afterwards hidden and shown again; once
 * destroyed, its handles are null and the next Open makes a new one. Clicks and keys end in
 * SendTyped, CheckUnit or Recall, which hand the work to the console. Whatever comes of it returns
 * through Refresh, which pulls the console's state and new text after each action and, while the
 * window is visible, on a timer.
 */
#include "desktop-win32/Win32ConsoleWindow.h"

// After windows.h (through Win32Api.h).
#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "desktop-common/ConsoleTexts.h"
#include "desktop-win32/Win32ToolWindow.h"
#include "platform/win32/WideText.h"

namespace desktop {

namespace {

constexpr wchar_t kClassName[] = L"QuenloConsole";
constexpr UINT_PTR kLookTimer = 1;
constexpr UINT_PTR kCommandLineSubclass = 1;
// Soon enough after a job's end that the buttons seem to wake with it.
constexpr UINT kLookMs = 100;
// The controls' ids: the buttons' tell their clicks apart, and a reader from outside (the
// window's tests) finds each by its id.
constexpr int kSendButton = 100;
constexpr int kCheckButton = 101;
constexpr int kTranscript = 102;
constexpr int kCommandLine = 103;
constexpr int kStatus = 104;
// At 96 dots per inch: the window, the margins, the buttons, the command line and the status.
constexpr int kWidth = 720, kHeight = 460, kMargin = 8, kButtonWidth = 110, kButtonHeight = 26,
              kStatusHeight = 36;

// The edit's line breaks are CR LF.
std::wstring EditText(const std::string& text) {
    // "a\nb" becomes "a\r\nb". The input must hold bare line feeds, as TakeText gives them, or the
    // carriage returns would double. Going byte by byte works on UTF-8, where no part of a longer
    // character equals '\n'.
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return platform::Widen(crlf);
}

// Controls are made with no size; Layout places them. For a child window the menu argument carries
// the control's id.
HWND Child(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, int id = 0,
           DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                           0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

Win32ConsoleWindow::Win32ConsoleWindow(UnitConsole& console) : m_console(console) {}

Win32ConsoleWindow::~Win32ConsoleWindow() {
    // DestroyWindow runs WM_DESTROY in WindowProc before it returns, so the controls are gone
    // before the font they use is deleted. When the owner has already taken the window down,
    // m_hwnd is null here.
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    if (m_fixedFont != nullptr) DeleteObject(m_fixedFont);
}

void Win32ConsoleWindow::Open(HWND owner) {
    if (m_hwnd == nullptr && !Create(owner)) return;
    ShowWindow(m_hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(m_hwnd);
    SetFocus(m_command);
}

bool Win32ConsoleWindow::Create(HWND owner) {
    m_dpi = ScreenDpi();
    m_hwnd = MakeToolWindow(kClassName, &Win32ConsoleWindow::WindowProc,
                            txt::kConsoleTitle.Pick(), kWidth, kHeight, m_dpi, owner, this);
    if (m_hwnd == nullptr) return false;

    m_status = Child(m_hwnd, L"STATIC", L"", SS_LEFT, kStatus);
    m_text = Child(m_hwnd, L"EDIT", L"",
                   WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                       ES_AUTOHSCROLL | ES_NOHIDESEL,
                   kTranscript, WS_EX_CLIENTEDGE);
    m_command = Child(m_hwnd, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kCommandLine,
                      WS_EX_CLIENTEDGE);
    m_send = Child(m_hwnd, L"BUTTON", platform::Widen(txt::kConsoleSend.Pick()),
                   WS_TABSTOP | BS_PUSHBUTTON, kSendButton);
    m_check = Child(m_hwnd, L"BUTTON", platform::Widen(txt::kConsoleCheck.Pick()),
                    WS_TABSTOP | BS_PUSHBUTTON, kCheckButton);
    // A long session's transcript: past the edit's usual 32 K.
    SendMessageW(m_text, EM_SETLIMITTEXT, 0, 0);
    // TRUE below keeps the hint visible while the empty line has the focus, which Open gives it at
    // once.
    const std::wstring hint = platform::Widen(txt::kConsoleCommandHint.Pick());
    SendMessageW(m_command, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(hint.c_str()));
    SetWindowSubclass(m_command, &Win32ConsoleWindow::CommandLineProc, kCommandLineSubclass,
                      reinterpret_cast<DWORD_PTR>(this));
    // Without an owner the font is 0, which WM_SETFONT takes as the system font.
    const WPARAM dialogFont = owner != nullptr ? SendMessageW(owner, WM_GETFONT, 0, 0) : 0;
    for (const HWND control : {m_status, m_send, m_check})
        SendMessageW(control, WM_SETFONT, dialogFont, FALSE);
    // WM_DESTROY leaves this font alone, so a window made again uses the same one; the destructor
    // frees it.
    if (m_fixedFont == nullptr) m_fixedFont = MakeFixedFont(m_dpi);
    for (const HWND control : {m_text, m_command})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_fixedFont), FALSE);
    Layout();
    // Text the console gathered before the window existed appears now.
    Refresh();
    return true;
}

LRESULT CALLBACK Win32ConsoleWindow::WindowProc(HWND window, UINT msg, WPARAM wParam,
                                                LPARAM lParam) {
    auto* self = static_cast<Win32ConsoleWindow*>(ToolWindowSelf(window, msg, lParam));
    if (self == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
    switch (msg) {
        case WM_SIZE:
            self->Layout();
            return 0;
        case WM_SHOWWINDOW:
            // Refreshing on show brings in what arrived while the window was hidden. The timer is
            // needed because a job of the dialog's ends without telling the window; it runs only
            // while there is something to see.
            if (wParam) {
                self->Refresh();
                SetTimer(window, kLookTimer, kLookMs, nullptr);
            } else {
                KillTimer(window, kLookTimer);
            }
            break;
        case WM_CTLCOLORSTATIC:
            // A read-only edit is drawn as a label; the lines read better on the edit's white.
            if (reinterpret_cast<HWND>(lParam) == self->m_text) return EditOnWhite(wParam);
            break;
        case WM_SETFOCUS:
            // Activated (a click on its frame, the window manager): the user types next.
            if (self->m_command != nullptr) SetFocus(self->m_command);
            return 0;
        case WM_TIMER:
            if (wParam == kLookTimer) self->Refresh();
            return 0;
        case WM_COMMAND:
            // The edits send WM_COMMAND too, for instance when their text changes, so the
            // notification is tested along with the id.
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kSendButton) self->SendTyped();
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCheckButton) self->CheckUnit();
            return 0;
        case WM_CLOSE:
            // Hidden, not destroyed: it opens again with what it showed.
            ShowWindow(window, SW_HIDE);
            return 0;
        case WM_DESTROY:
            // With its owner, the main dialog.
            KillTimer(window, kLookTimer);
            // The null handles are what Open, Layout, Refresh, Recall and SendTyped test to learn
            // that there is no window.
            self->m_hwnd = self->m_status = self->m_text = self->m_command = nullptr;
            self->m_send = self->m_check = nullptr;
            ForgetToolWindow(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK Win32ConsoleWindow::CommandLineProc(HWND edit, UINT msg, WPARAM wParam,
                                                     LPARAM lParam, UINT_PTR /*id*/,
                                                     DWORD_PTR self) {
    // Enter sends; its character would only beep in a one-line edit.
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        reinterpret_cast<Win32ConsoleWindow*>(self)->SendTyped();
        return 0;
    }
    // The character is posted separately from the key press, so swallowing the key alone would not
    // stop it.
    if (msg == WM_CHAR && wParam == L'\r') return 0;
    // Up and Down walk the commands entered, as in a terminal.
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        reinterpret_cast<Win32ConsoleWindow*>(self)->Recall(wParam == VK_UP);
        // Not passed on: a one-line edit would move its cursor sideways for these keys.
        return 0;
    }
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(edit, &Win32ConsoleWindow::CommandLineProc, kCommandLineSubclass);
    return DefSubclassProc(edit, msg, wParam, lParam);
}

void Win32ConsoleWindow::Layout() {
    if (m_text == nullptr) return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const int margin = Scaled(kMargin, m_dpi);
    const int statusHeight = Scaled(kStatusHeight, m_dpi);
    const int buttonWidth = Scaled(kButtonWidth, m_dpi);
    const int buttonHeight = Scaled(kButtonHeight, m_dpi);
    // A window narrower than its margins would give a negative width, hence the floor of 0, here
    // and below.
    const int width = std::max<int>(client.right - 2 * margin, 0);
    MoveWindow(m_status, margin, margin, width, statusHeight, TRUE);
    const int textTop = margin + statusHeight;
    const int lineTop = client.bottom - margin - buttonHeight;
    MoveWindow(m_text, margin, textTop, width, std::max(lineTop - margin - textTop, 0), TRUE);
    const int checkLeft = client.right - margin - buttonWidth;
    const int sendLeft = checkLeft - margin - buttonWidth;
    MoveWindow(m_check, checkLeft, lineTop, buttonWidth, buttonHeight, TRUE);
    MoveWindow(m_send, sendLeft, lineTop, buttonWidth, buttonHeight, TRUE);
    MoveWindow(m_command, margin, lineTop, std::max(sendLeft - 2 * margin, 0), buttonHeight, TRUE);
}

void Win32ConsoleWindow::Refresh() {
    // TakeText empties the console's buffer, so text taken with no transcript to put it in would
    // be lost.
    if (m_text == nullptr) return;
    const UnitConsole::State state = m_console.CurrentState();
    const TextPair& status = state == UnitConsole::State::Asking       ? txt::kConsoleAsking
                             : state == UnitConsole::State::JobRunning ? txt::kConsoleJobRunning
                                                                       : txt::kConsoleHelp;
    const std::wstring wanted = platform::Widen(status.Pick());
    wchar_t shown[512] = {};
    GetWindowTextW(m_status, shown, static_cast<int>(std::size(shown)));
    // Written only when it differs, since the timer comes here about ten times a second and each
    // write repaints the label. A status of 512 characters or more would be cut in shown and so
    // rewritten every time.
    if (wanted != shown) SetWindowTextW(m_status, wanted.c_str());
    EnableWindow(m_send, state == UnitConsole::State::Ready);
    EnableWindow(m_check, state == UnitConsole::State::Ready);
    const std::string text = m_console.TakeText();
    // Leaving here when nothing is new keeps the user's selection and scroll position through the
    // timer's calls.
    if (text.empty()) return;
    // At the end, and shown there.
    const LRESULT length = GetWindowTextLengthW(m_text);
    SendMessageW(m_text, EM_SETSEL, length, length);
    SendMessageW(m_text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(EditText(text).c_str()));
    SendMessageW(m_text, EM_SCROLLCARET, 0, 0);
}

std::string Win32ConsoleWindow::Typed() const {
    const int length = GetWindowTextLengthW(m_command);
    // One place more for the terminating null GetWindowTextW writes; the resize drops it again.
    std::wstring typed(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(m_command, typed.data(), length + 1);
    typed.resize(static_cast<size_t>(length));
    return platform::Narrow(typed.c_str());
}

void Win32ConsoleWindow::Recall(bool older) {
    if (m_command == nullptr) return;
    CommandHistory& history = m_console.History();
    const std::optional<std::string> command = older ? history.Older(Typed()) : history.Newer();
    // At either end of the history the line stays as it is.
    if (!command) return;
    const std::wstring text = platform::Widen(*command);
    SetWindowTextW(m_command, text.c_str());
    // The cursor at the end, where the user goes on typing.
    SendMessageW(m_command, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

void Win32ConsoleWindow::SendTyped() {
    // Enter gets here even while Send is grey. Busy is tested first because the console's Send
    // would add the command to the history before turning it down. A job of the dialog's is not
    // tested: the refusal then appears in the transcript.
    if (m_command == nullptr || m_console.Busy()) return;
    std::string command = Typed();
    // "  ati  " loses two spaces in front, then everything from index 3 on. A line of spaces only
    // is emptied by the first erase; the second then starts at npos + 1, which is 0, and has
    // nothing to remove.
    command.erase(0, command.find_first_not_of(' '));
    command.erase(command.find_last_not_of(' ') + 1);
    if (command.empty()) return;
    // A refused command stays in the line to be mended or sent again.
    if (m_console.Send(command)) SetWindowTextW(m_command, L"");
    Refresh();
}

void Win32ConsoleWindow::CheckUnit() {
    if (m_console.Busy()) return;
    // The result can be ignored: a refusal's reason is in the transcript, which Refresh shows at
    // once.
    m_console.Check();
    Refresh();
}

}  // namespace desktop
