#pragma once
// What the desktop window adds around the main dialog: the session log file with its menu in
// the log pane ("Save log as…", "Open log folder"), parameter files (export and import in the
// window's context menu), the line view (LineViewWindow, from the same menu), the console and
// "Check the unit" (ConsoleWindow, from the same menu), the language choice, the remembered
// port and window position, Qt's own texts in the dialog's language, and a window that fits
// the screen.
//
// Install Attach as the Qt view factory's hook and Observer() as the dialog's observer before
// the dialog is created. GUI thread only, except the observer, which the dialog calls on its
// window thread (the GUI thread) or, before its window exists, on the caller's.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTranslator>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/DialogObserver.h"
#include "desktop-common/ParameterFiles.h"
#include "desktop-common/UnitConsole.h"
#include "desktop/ConsoleWindow.h"
#include "desktop/DesktopSettings.h"
#include "desktop/LineViewWindow.h"
#include "desktop/QtTextGaps.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/SessionLogFile.h"

class QMenu;
class QWidget;

namespace platform {
class QtDialogView;
class QtDialogWindow;
}  // namespace platform

namespace desktop {

// How the window asks for a file and tells the user something; tests replace them. An empty
// file name means the user cancelled. offered: the name a save proposes (empty: none).
struct Prompts {
    using FileQuestion = std::function<QString(QWidget* parent, const QString& caption,
                                               const QString& filter, const QString& offered)>;
    FileQuestion saveFileName;
    FileQuestion openFileName;
    std::function<void(QWidget* parent, const QString& text)> warn;
    std::function<void(QWidget* parent, const QString& text)> inform;
    std::function<bool(const QUrl& url)> openUrl;
    // A question with Yes and No; No is the default, so Enter and Esc answer it. True: Yes.
    std::function<bool(QWidget* parent, const QString& text)> confirm;
    // Save, Discard or Cancel; Cancel is the default and Esc's answer.
    std::function<DialogObserver::UnsavedChoice(QWidget* parent, const QString& text)> askUnsaved;
};

// Qt's file dialogs, message boxes and QDesktopServices.
Prompts StandardPrompts();

class DesktopWindow final : private DialogObserver, private ParameterFileUi {
public:
    // sessionFolder: where the session log files go (empty: none is written).
    explicit DesktopWindow(const std::string& sessionFolder = platform::SessionLogFile::DefaultFolder(),
                           Prompts prompts = StandardPrompts());
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The language the user picked for the dialog; nothing: the system's.
    std::optional<uint16_t> LangIdOverride() const;
    // Qt's own texts (context menus, file dialogs, message boxes) and its formats in the
    // dialog's language: Qt's Chinese catalogue when the dialog will be Chinese, none
    // otherwise (English, also on a Chinese system). Before the dialog is created.
    void InstallQtTranslations();
    DialogObserver* Observer() { return this; }
    // The port the port box shows at start in place of the last one (the demo unit's entry).
    void ChoosePortAtStart(std::string port) { m_startPort = std::move(port); }
    // Tests: the screen's free area to fit the window into, in place of the screen's.
    void SetAvailableAreaOverride(std::optional<QRect> area) { m_availableOverride = area; }

    // The Qt view factory's hook: adds the menus to the main dialog's view, places its window
    // and puts the last port into its port box. Other dialogs are left alone.
    void Attach(platform::QtDialogView& view, const platform::DialogTemplate& tmpl);

    // The menu entries' actions (tests call them directly).
    void ExportParameters();
    void ImportParameters();
    void SaveLogAs();
    void OpenLogFolder();
    void ChooseLanguage(LanguageChoice choice);
    // The log pane's context menu: the edit's own entries, then the log's (deleted on close).
    QMenu* MakeLogMenu(QWidget* pane, QPoint pos);
    // Places the window on the screen again (after it was shown, with its real frame).
    void FitWindow();
    // Remembers the window's position and the port box's text.
    void RememberWindow();

    const platform::SessionLogFile& SessionLog() const { return m_sessionLog; }

    // What the line view shows: the dialog's port records into it (trace::RecordedDriver).
    const std::shared_ptr<trace::WireRecorder>& LineRecorder() const { return m_lineRecorder; }
    // The menu entry's action: shows the line view, made at its first use, in front.
    void OpenLineView();
    LineViewWindow* LineView() const { return m_pLineView.data(); }
    // The menu entries' actions: the console shown in front, made at its first use; the check
    // of the unit asked in it.
    void OpenConsole();
    void CheckUnit();
    ConsoleWindow* Console() const { return m_pConsole.data(); }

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

    void AddWindowMenu(platform::QtDialogWindow& window);
    void AddLogMenu(QWidget* pane);
    void RestorePort();
    QWidget* Parent() const;
    void Warn(const QString& text) const;
    // Written whole to a new file that then takes path's place. ownerOnly: readable by the
    // user alone (a copy of the session log, exported parameters with their key value).
    static bool SaveWhole(const QString& path, const std::string& content, bool ownerOnly);

    QObject m_context;  // of every connection made here: they end with this object
    QPointer<QObject> m_pWatcher;  // watches the window's showing and hiding
    Prompts m_prompts;
    DesktopSettings m_settings;
    std::string m_startPort;  // empty: the last port
    platform::SessionLogFile m_sessionLog;
    QTranslator m_qtTranslator;
    QtTextGaps m_qtTextGaps;
    std::optional<QRect> m_availableOverride;
    platform::QtDialogView* m_pView = nullptr;     // the main dialog's, while m_pWindow lives
    QPointer<platform::QtDialogWindow> m_pWindow;  // its window
    QSize m_formSize;
    bool m_bShown = false;
    const std::shared_ptr<trace::WireRecorder> m_lineRecorder =
        std::make_shared<trace::WireRecorder>();
    QPointer<LineViewWindow> m_pLineView;  // goes with the main window, or with this object
    UnitConsole m_console;
    QPointer<ConsoleWindow> m_pConsole;  // likewise
};

}  // namespace desktop
