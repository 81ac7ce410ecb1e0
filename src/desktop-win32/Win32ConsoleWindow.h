#pragma once
// The console window of the Windows window: a window of its own, owned by the main dialog (it
// stays in front of it and goes with it), where the user types one AT command at a time
// (Enter or Send) or presses "Check the unit", and reads the unit's answers raw with their
// time stamps, each result named (desktop-common/UnitConsole). Send and Check are grey while
// an ask or another job of the dialog's is under way, and the line above the transcript says
// so; it looks again on a short timer while shown. Up and Down in the command line walk the
// commands entered in this run, as in a terminal (CommandHistory). Closing it hides it; the
// menu entry shows it again.
//
// Window thread only.

#include <string>

#include "desktop-common/UnitConsole.h"
#include "platform/win32/Win32Api.h"

namespace desktop {

class Win32ConsoleWindow {
public:
    // console must outlive the window.
    explicit Win32ConsoleWindow(UnitConsole& console);
    ~Win32ConsoleWindow();
    Win32ConsoleWindow(const Win32ConsoleWindow&) = delete;
    Win32ConsoleWindow& operator=(const Win32ConsoleWindow&) = delete;

    // Shows the console in front of owner, made at the first call (and again after owner went).
    void Open(HWND owner);
    // Shows the console's new text and greys the buttons while nothing can be sent.
    void Refresh();
    // Sends the typed command; the line is emptied once it went to the dialog.
    void SendTyped();
    void CheckUnit();

    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CommandLineProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR self);
    bool Create(HWND owner);
    void Layout();
    // The command line's text (UTF-8).
    std::string Typed() const;
    // Up (older) or Down: the history's command into the command line, the cursor at its end.
    void Recall(bool older);

    UnitConsole& m_console;
    HWND m_hwnd = nullptr;
    HWND m_status = nullptr;
    HWND m_text = nullptr;
    HWND m_command = nullptr;
    HWND m_send = nullptr;
    HWND m_check = nullptr;
    HFONT m_fixedFont = nullptr;  // the transcript's and the command line's
    int m_dpi = 96;
};

}  // namespace desktop
