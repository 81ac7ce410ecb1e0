#pragma once
// What the Windows window adds around the main dialog: the session log file, kept from the
// dialog's log as it is logged, with its menu in the log pane (right click or the menu key:
// the pane's Copy and Select All, then "Save log as…" and "Open log folder"), and the
// questions and messages to the user (Win32Questions), all in the dialog's language.
//
// Install Attach as the view factory's hook and this as the dialog's observer before the
// dialog is created. Window thread only, except the observer's calls (see DialogObserver).

#include <string>

#include "app/DialogObserver.h"
#include "desktop-win32/Win32Questions.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/posix/SessionLogFile.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform {
class Win32DialogView;
}

namespace desktop {

class Win32DesktopWindow final : public DialogObserver {
public:
    // sessionFolder: where the session log files go (empty: none is written).
    Win32DesktopWindow(platform::Win32WindowSystem& windowSystem, const std::string& sessionFolder);
    Win32DesktopWindow(const Win32DesktopWindow&) = delete;
    Win32DesktopWindow& operator=(const Win32DesktopWindow&) = delete;

    // The view factory's hook: adds the log menu to the main dialog's log pane; other dialogs
    // are left alone.
    void Attach(platform::Win32DialogView& view, const platform::DialogTemplate& tmpl);

    // The log menu's own entries.
    void SaveLogAs();
    void OpenLogFolder();

    const platform::SessionLogFile& SessionLog() const { return m_sessionLog; }

private:
    void OnLogAdded(const std::string& text) override;
    bool ConfirmFactory(const std::string& port) override;
    UnsavedChoice AskUnsavedEdits() override;

    static LRESULT CALLBACK LogPaneProc(HWND pane, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    // The menu at where (screen coordinates; -1: the keyboard's, at the pane's caret).
    void ShowLogMenu(HWND pane, LPARAM where);

    platform::Win32WindowSystem& m_windowSystem;
    Win32Questions m_questions;
    platform::SessionLogFile m_sessionLog;
};

}  // namespace desktop
