#pragma once
// What the Windows window adds around the main dialog: the session log file, kept from the
// dialog's log as it is logged, with its menu in the log pane (right click or the menu key:
// the pane's Copy and Select All, then "Save log as…" and "Open log folder"), the parameter
// files in the window's own menu (right click on the dialog, or the menu key: "Export
// parameters…" and "Import parameters…", see ParameterFiles; "Line view…", see
// Win32LineViewWindow; "Console…" and "Check the unit", see Win32ConsoleWindow), and the
// questions and messages to the user (Win32Questions), all in the dialog's language. And what
// the window remembers between runs (RegistrySettings): the port last opened, put into an
// empty port box at the start; where the window stood, where it opens again if that is on a
// screen; the language picked in the system menu (System language / English / 中文), which
// applies from the next start.
//
// Install Attach as the view factory's hook and this as the dialog's observer before the
// dialog is created. Window thread only, except the observer's calls (see DialogObserver).

#include <cstdint>
#include <optional>
#include <string>

#include "app/DialogObserver.h"
#include "desktop-common/ParameterFiles.h"
#include "desktop-common/UnitConsole.h"
#include "desktop-win32/Win32LineViewWindow.h"
// After the line view: its recorder's headers come before windows.h.
#include "desktop-win32/Win32ConsoleWindow.h"
#include "desktop-win32/Win32Questions.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/SessionLogFile.h"
#include "platform/win32/RegistrySettings.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform {
class Win32DialogView;
}

namespace desktop {

class Win32DesktopWindow final : public DialogObserver, private ParameterFileUi {
public:
    // sessionFolder: where the session log files go (empty: none is written).
    Win32DesktopWindow(platform::Win32WindowSystem& windowSystem, const std::string& sessionFolder);
    ~Win32DesktopWindow() override;
    Win32DesktopWindow(const Win32DesktopWindow&) = delete;
    Win32DesktopWindow& operator=(const Win32DesktopWindow&) = delete;

    // The language the user picked for the dialog; nothing: the system's.
    std::optional<uint16_t> LangIdOverride() const;
    // The port the port box shows at start in place of the last one (the demo unit's entry).
    void ChoosePortAtStart(std::string port) { m_startPort = std::move(port); }

    // The view factory's hook: adds the log menu to the main dialog's log pane and the
    // language to its system menu, places its window and puts the last port into its port
    // box. Other dialogs are left alone.
    void Attach(platform::Win32DialogView& view, const platform::DialogTemplate& tmpl);

    // The menus' own entries.
    void ExportParameters();
    void ImportParameters();
    void SaveLogAs();
    void OpenLogFolder();
    void ChooseLanguage(platform::LanguageChoice choice);

    const platform::SessionLogFile& SessionLog() const { return m_sessionLog; }

    // What the line view shows: the dialog's port records into it (trace::RecordedDriver).
    const std::shared_ptr<trace::WireRecorder>& LineRecorder() const { return m_lineRecorder; }
    // The menu entry's action: shows the line view in front of the dialog.
    void OpenLineView();
    // The menu entries' actions: the console shown in front; the check of the unit asked in it.
    void OpenConsole();
    void CheckUnit();

private:
    void OnLogAdded(const std::string& text) override;
    void OnAskAnswered(const AskAnswer& answer) override;
    bool ConfirmFactory(const std::string& port) override;
    UnsavedChoice AskUnsavedEdits() override;

    std::string AskFile(bool save, const std::string& caption, const std::string& filter,
                        const std::string& offered) override;
    bool WriteWhole(const std::string& path, const std::string& content,
                    std::string& error) override;
    void Warn(const std::string& text) override;
    // The system's file dialog: a file to write (save, with an overwrite question) or an
    // existing one to read, of the kind filter names ("Log files (*.log *.txt)"), offering
    // name; the path in UTF-8, empty when cancelled.
    std::string AskFileName(bool save, const std::string& caption, const std::string& filter,
                            const std::wstring& name = {}) const;

    static LRESULT CALLBACK LogPaneProc(HWND pane, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    static LRESULT CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
    // Once the dialog has initialised (its language is known, its port box filled).
    void AfterInit();
    void AddLanguageMenu();
    void CheckLanguage();
    void PlaceWindow();
    void RememberPort();
    void RememberPosition();
    // The menu at where (screen coordinates; -1: the keyboard's, at the pane's caret).
    void ShowLogMenu(HWND pane, LPARAM where);
    // The window's menu at where (screen coordinates; -1: the keyboard's, at the focus).
    void ShowWindowMenu(LPARAM where);

    platform::Win32WindowSystem& m_windowSystem;
    Win32Questions m_questions;
    platform::SessionLogFile m_sessionLog;
    platform::win32::RegistrySettings m_settings;
    std::string m_startPort;  // empty: the last port
    platform::Win32DialogView* m_pView = nullptr;  // the main dialog's, while it lives
    HWND m_dialog = nullptr;
    HMENU m_languageMenu = nullptr;  // in the dialog's system menu, destroyed with it
    const std::shared_ptr<trace::WireRecorder> m_lineRecorder =
        std::make_shared<trace::WireRecorder>();
    Win32LineViewWindow m_lineView;
    UnitConsole m_console;
    Win32ConsoleWindow m_consoleWindow{m_console};
};

}  // namespace desktop
