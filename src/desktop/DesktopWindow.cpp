#include "desktop/DesktopWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <vector>

#include "app/CConfigDlg.h"
#include "res/ControlIds.h"
#include "desktop/DesktopTexts.h"
#include "desktop-common/ConsoleTexts.h"
#include "desktop-common/LineViewTexts.h"
#include "desktop/QtFormHands.h"
#include "desktop/QtText.h"
#include "desktop/ScreenFit.h"
#include "platform/Kernel.h"
#include "platform/qt/QtDialogView.h"
#include "res/ResourceIds.h"

namespace desktop {

namespace {

// Calls back on the window's first showing and on its hiding.
class WindowWatcher final : public QObject {
public:
    // The window is the watcher's parent and deletes it at the latest; the owner may delete it
    // earlier, which also ends the event filter.
    WindowWatcher(QWidget* window, std::function<void()> shown, std::function<void()> hidden)
        : QObject(window), m_shown(std::move(shown)), m_hidden(std::move(hidden)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // m_bShown is never reset, so a window that is hidden and shown again is not fitted a
        // second time.
        if (event->type() == QEvent::Show && !m_bShown) {
            m_bShown = true;
            // Once the window manager has framed it: its real frame decides the fit.
            QTimer::singleShot(0, this, [this] { m_shown(); });
        } else if (event->type() == QEvent::Hide && m_bShown) {
            // Called directly, not queued as the showing is, so the window can still be asked for
            // its position and port. Runs at each hiding after the first showing.
            m_hidden();
        }
        // The base class returns false, so the window still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
    std::function<void()> m_hidden;
    bool m_bShown = false;
};

// A message box whose buttons follow the dialog's language; returns the button pressed.
QMessageBox::StandardButton AskBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const std::vector<std::pair<QMessageBox::StandardButton,
                                                               const TextPair*>>& buttons,
                                   QMessageBox::StandardButton safe) {
    QMessageBox box(icon, QStringLiteral("Quenlo"), text, QMessageBox::NoButton, parent);
    // The standard button gives each one its role and place; only the text Qt would show is
    // replaced.
    for (const auto& [button, label] : buttons) box.addButton(button)->setText(Q(*label));
    // Enter and Esc both give the safe answer, so a hasty key press resets or discards nothing.
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    // A path or message the user may want to copy.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    const auto* clicked = box.clickedButton();
    // No button is recorded when the box ends without a click, which counts as the safe answer.
    return clicked != nullptr ? box.standardButton(box.clickedButton()) : safe;
}

QString AskFile(QWidget* parent, const QString& caption, const QString& filter,
                const QString& offered, bool save) {
    QFileDialog dialog(parent, caption, QString(), filter);
    if (!offered.isEmpty()) dialog.selectFile(offered);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix the filter names, when the user typed none.
    const qsizetype dot = filter.indexOf(QStringLiteral("*."));
    if (save && dot >= 0) dialog.setDefaultSuffix(filter.mid(dot + 2).section(u' ', 0, 0).remove(u')'));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

Prompts StandardPrompts() {
    Prompts prompts;
    prompts.saveFileName = [](QWidget* parent, const QString& caption, const QString& filter,
                              const QString& offered) {
        return AskFile(parent, caption, filter, offered, true);
    };
    prompts.openFileName = [](QWidget* parent, const QString& caption, const QString& filter,
                              const QString& offered) {
        return AskFile(parent, caption, filter, offered, false);
    };
    prompts.warn = [](QWidget* parent, const QString& text) {
        AskBox(parent, QMessageBox::Warning, text, {{QMessageBox::Ok, &txt::kButtonOk}},
               QMessageBox::Ok);
    };
    prompts.inform = [](QWidget* parent, const QString& text) {
        AskBox(parent, QMessageBox::Information, text, {{QMessageBox::Ok, &txt::kButtonOk}},
               QMessageBox::Ok);
    };
    prompts.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    prompts.confirm = [](QWidget* parent, const QString& text) {
        return AskBox(parent, QMessageBox::Warning, text,
                      {{QMessageBox::Yes, &txt::kButtonYes}, {QMessageBox::No, &txt::kButtonNo}},
                      QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.askUnsaved = [](QWidget* parent, const QString& text) {
        switch (AskBox(parent, QMessageBox::Question, text,
                       {{QMessageBox::Save, &txt::kButtonSave},
                        {QMessageBox::Discard, &txt::kButtonDiscard},
                        {QMessageBox::Cancel, &txt::kButtonCancel}},
                       QMessageBox::Cancel)) {
            case QMessageBox::Save:
                return DialogObserver::UnsavedChoice::Save;
            case QMessageBox::Discard:
                return DialogObserver::UnsavedChoice::Discard;
            default:
                return DialogObserver::UnsavedChoice::Cancel;
        }
    };
    return prompts;
}

DesktopWindow::DesktopWindow(const std::string& sessionFolder, Prompts prompts)
    : m_prompts(std::move(prompts)) {
    if (!sessionFolder.empty()) m_sessionLog.Open(sessionFolder);
    m_console.SetChanged([this] {
        if (!m_pConsole.isNull()) m_pConsole->Refresh();
    });
}

DesktopWindow::~DesktopWindow() {
    // A window that outlives this object tells it nothing more (m_context's connections go
    // with it).
    delete m_pWatcher.data();
    delete m_pLineView.data();
    delete m_pConsole.data();
    QCoreApplication::removeTranslator(&m_qtTranslator);
    QCoreApplication::removeTranslator(&m_qtTextGaps);
}

std::optional<uint16_t> DesktopWindow::LangIdOverride() const {
    return DesktopSettings::LangIdOf(m_settings.Language());
}

void DesktopWindow::InstallQtTranslations() {
    // The user's pick wins; without one the system's language decides.
    const uint16_t langId = LangIdOverride().value_or(platform::SystemDefaultLangId());
    const bool chinese = IsChineseLangId(langId);
    // File type names, dates and numbers in Qt's dialogs follow the default locale.
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                : QLocale(QLocale::English, QLocale::UnitedStates));
    if (!chinese) return;
    // Qt asks the translator installed last first. The gap texts therefore go in before Qt's own
    // file, and answer only for what that file lacks, or for everything they hold when it cannot
    // be loaded.
    QCoreApplication::installTranslator(&m_qtTextGaps);
    // The dialog's Chinese texts are simplified Chinese, whatever the Chinese system.
    if (m_qtTranslator.load(QStringLiteral("qt_zh_CN"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&m_qtTranslator);
    }
}

void DesktopWindow::OnLogAdded(const std::string& text) {
    m_sessionLog.Append(text);
    m_console.LogAdded(text);
}

void DesktopWindow::OnAskAnswered(const AskAnswer& answer) {
    m_console.Answered(answer);
}

bool DesktopWindow::ConfirmFactory(const std::string& port) {
    // Nobody to ask: the safe answer.
    if (!m_prompts.confirm) return false;
    QString question = Q(::txt::kFactoryQuestion);
    // Unlike a search for the first mark, this replaces every "%s" in the text.
    question.replace(QStringLiteral("%s"), QString::fromStdString(port));
    return m_prompts.confirm(Parent(), question);
}

DialogObserver::UnsavedChoice DesktopWindow::AskUnsavedEdits() {
    if (!m_prompts.askUnsaved) return UnsavedChoice::Cancel;
    return m_prompts.askUnsaved(Parent(), Q(::txt::kUnsavedQuestion));
}

// ---- Attaching to the main dialog ----

void DesktopWindow::Attach(platform::QtDialogView& view, const platform::DialogTemplate& tmpl) {
    // The hook is called for other dialogs too; they leave here before any member is changed.
    if (tmpl.id != IDD_CONFIG_DIALOG) return;
    platform::QtDialogWindow* window = view.Window();
    m_pView = &view;
    m_pWindow = window;
    // Kept because FitWindow places the window a second time from the same form size.
    m_formSize = view.Form()->size();
    // Menu actions and queued calls can come after the window has gone; they find a null view and
    // do nothing.
    QObject::connect(window, &QObject::destroyed, &m_context, [this] { m_pView = nullptr; });
    AddWindowMenu(*window);
    AddLogMenu(view.Widget(IDC_EDIT_LOG));
    if (auto* open = qobject_cast<QPushButton*>(view.Widget(IDC_BUTTON_OPEN))) {
        // After the dialog's own handler: the port it was asked to open. A port only typed
        // into the box is not remembered.
        QObject::connect(open, &QPushButton::clicked, &m_context, [this] {
            if (m_pView != nullptr) m_settings.SetLastPort(m_pView->GetText(IDC_COMBO_PORT));
        });
    }
    // First placement, from the remembered position if there is one. The window has no real frame
    // yet, so FitWindow repeats it after the first showing.
    PlaceWindow(window, m_formSize, m_settings.WindowPosition(), m_availableOverride);
    // Attaching again replaces the former watcher, so only the latest window reports its showing
    // and hiding.
    delete m_pWatcher.data();
    m_pWatcher = new WindowWatcher(window, [this] { FitWindow(); }, [this] { RememberWindow(); });
    // The dialog fills the port box while it initialises, after this hook.
    QTimer::singleShot(0, &m_context, [this] { RestorePort(); });
}

void DesktopWindow::FitWindow() {
    if (m_pWindow.isNull()) return;
    // From here on RememberWindow may store the position.
    m_bShown = true;
    // Starts from where the window manager really put the frame, not from the stored position.
    PlaceWindow(m_pWindow, m_formSize, m_pWindow->frameGeometry().topLeft(), m_availableOverride);
}

void DesktopWindow::RememberWindow() {
    if (m_pWindow.isNull() || !m_bShown) return;
    m_settings.SetWindowPosition(m_pWindow->frameGeometry().topLeft());
}

void DesktopWindow::RestorePort() {
    const std::optional<std::string> port =
        m_startPort.empty() ? m_settings.LastPort() : std::optional(m_startPort);
    if (m_pView == nullptr || !port || !m_pView->GetText(IDC_COMBO_PORT).empty()) return;
    // A port no longer listed is typed into the field, as the user last had it.
    m_pView->SetText(IDC_COMBO_PORT, *port);
}

void DesktopWindow::AddWindowMenu(platform::QtDialogWindow& window) {
    QMenu& menu = window.SystemMenu();
    QAction* exportAction = menu.addAction(QString());
    QAction* importAction = menu.addAction(QString());
    QMenu* languageMenu = menu.addMenu(QString());
    auto* group = new QActionGroup(languageMenu);
    const std::pair<LanguageChoice, QAction*> languages[] = {
        {LanguageChoice::System, languageMenu->addAction(QString())},
        {LanguageChoice::English, languageMenu->addAction(QStringLiteral("English"))},
        {LanguageChoice::Chinese, languageMenu->addAction(QStringLiteral("中文"))},
    };
    for (const auto& [choice, action] : languages) {
        action->setCheckable(true);
        group->addAction(action);
        action->setData(static_cast<int>(choice));
        QObject::connect(action, &QAction::triggered, &m_context,
                         [this, choice = choice] { ChooseLanguage(choice); });
    }
    menu.addSeparator();
    QAction* lineViewAction = menu.addAction(QString());
    QAction* consoleAction = menu.addAction(QString());
    QAction* checkAction = menu.addAction(QString());
    QObject::connect(lineViewAction, &QAction::triggered, &m_context, [this] { OpenLineView(); });
    QObject::connect(consoleAction, &QAction::triggered, &m_context, [this] { OpenConsole(); });
    QObject::connect(checkAction, &QAction::triggered, &m_context, [this] { CheckUnit(); });
    QObject::connect(exportAction, &QAction::triggered, &m_context, [this] { ExportParameters(); });
    QObject::connect(importAction, &QAction::triggered, &m_context, [this] { ImportParameters(); });
    // The dialog's language is set while it initialises: the texts are picked when shown.
    QObject::connect(&menu, &QMenu::aboutToShow, &m_context,
                     [this, exportAction, importAction, languageMenu, languages, lineViewAction,
                      consoleAction, checkAction] {
                         exportAction->setText(Q(txt::kExportParams));
                         lineViewAction->setText(Q(txt::kLineViewEntry));
                         consoleAction->setText(Q(txt::kConsoleEntry));
                         checkAction->setText(Q(txt::kCheckUnitEntry));
                         importAction->setText(Q(txt::kImportParams));
                         languageMenu->setTitle(Q(txt::kLanguage));
                         languages[0].second->setText(Q(txt::kLanguageSystem));
                         const LanguageChoice current = m_settings.Language();
                         for (const auto& [choice, action] : languages)
                             action->setChecked(choice == current);
                     });
}

void DesktopWindow::AddLogMenu(QWidget* pane) {
    if (pane == nullptr) return;
    // Turns off the pane's built-in menu and has the pane emit the signal connected below instead.
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pane, &QWidget::customContextMenuRequested, &m_context, [this, pane](QPoint pos) {
        // popup returns at once, while the menu is still open, so no local variable could own it;
        // the menu deletes itself on closing.
        MakeLogMenu(pane, pos)->popup(pane->mapToGlobal(pos));
    });
}

// Builds a new menu for each request, so its texts follow the current language and the standard
// entries fit the pane's current selection.
QMenu* DesktopWindow::MakeLogMenu(QWidget* pane, QPoint pos) {
    QMenu* menu = nullptr;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(pane)) {
        // Qt's own menu with Copy and Select All; the caller has to delete it, which the attribute
        // below takes care of.
        menu = edit->createStandardContextMenu(pos);
    } else {
        menu = new QMenu(pane);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* save = menu->addAction(Q(txt::kSaveLogAs));
    // A fixed name by which the entry can be found whatever language its text is in.
    save->setObjectName(QStringLiteral("saveLogAs"));
    QObject::connect(save, &QAction::triggered, &m_context, [this] { SaveLogAs(); });
    QAction* folder = menu->addAction(Q(txt::kOpenLogFolder));
    folder->setObjectName(QStringLiteral("openLogFolder"));
    QObject::connect(folder, &QAction::triggered, &m_context, [this] { OpenLogFolder(); });
    return menu;
}

// ---- The actions ----

QWidget* DesktopWindow::Parent() const {
    return m_pWindow.data();
}

void DesktopWindow::Warn(const QString& text) const {
    if (m_prompts.warn) m_prompts.warn(Parent(), text);
}

// Writes all of content or leaves the target as it was: QSaveFile collects the data in a temporary
// file and puts it in the target's place only at commit. A failure at any earlier step skips the
// commit, and the temporary file is dropped with the object.
bool DesktopWindow::SaveWhole(const QString& path, const std::string& content, bool ownerOnly) {
    QSaveFile file(path);
    // Set on the file being written, before anything is in it: the copy is never readable
    // by others, not even for a moment.
    const bool opened =
        file.open(QIODevice::WriteOnly) &&
        (!ownerOnly || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The order matters: a short write, say 100 of 200 bytes, fails the comparison and never
    // reaches commit.
    return opened &&
           file.write(content.data(), static_cast<qint64>(content.size())) ==
               static_cast<qint64>(content.size()) &&
           file.commit();
}

std::string DesktopWindow::AskFile(bool save, const std::string& caption,
                                   const std::string& filter, const std::string& offered) {
    const auto& question = save ? m_prompts.saveFileName : m_prompts.openFileName;
    return question(Parent(), QString::fromStdString(caption), QString::fromStdString(filter),
                    QString::fromStdString(offered))
        .toStdString();
}

bool DesktopWindow::WriteWhole(const std::string& path, const std::string& content,
                               std::string& /*error*/) {
    // An exported parameter file holds the key value: it is the user's alone.
    return SaveWhole(QString::fromStdString(path), content, /*ownerOnly=*/true);
}

void DesktopWindow::Warn(const std::string& text) {
    Warn(QString::fromStdString(text));
}

void DesktopWindow::SaveLogAs() {
    if (m_sessionLog.Path().empty()) return Warn(Q(txt::kNoSessionLog));
    // Offered: the session file's own name.
    const QString path =
        m_prompts.saveFileName(Parent(), Q(txt::kSaveLogAs).remove(u'…'), Q(txt::kLogFiles),
                               QFileInfo(QString::fromStdString(m_sessionLog.Path())).fileName());
    if (path.isEmpty()) return;
    if (!SaveWhole(path, m_sessionLog.Contents(), /*ownerOnly=*/true))
        Warn(Q(txt::kCannotWrite) + path);
}

void DesktopWindow::OpenLogFolder() {
    const std::string folder = m_sessionLog.Folder();
    if (folder.empty()) return Warn(Q(txt::kNoSessionLog));
    const QString path = QString::fromStdString(folder);
    // A missing launcher callable is treated like one that fails: both lead to the message with
    // the path.
    if (m_prompts.openUrl && m_prompts.openUrl(QUrl::fromLocalFile(path))) return;
    // No launcher on this desktop: the path, in a message the user can copy it from.
    if (m_prompts.inform) m_prompts.inform(Parent(), Q(txt::kLogFolderIs) + path);
}

void DesktopWindow::ExportParameters() {
    if (m_pView == nullptr) return;
    QtFormHands hands(*m_pView);
    desktop::ExportParameters(hands, *this, m_console.ThisUnitsIdentity());
}

void DesktopWindow::ImportParameters() {
    if (m_pView == nullptr) return;
    QtFormHands hands(*m_pView);
    // Works on the form through hands, as the export does; hands lives only for this call.
    desktop::ImportParameters(hands, *this);
}

void DesktopWindow::OpenLineView() {
    if (m_pLineView.isNull()) {
        auto save = [](const QString& path, const std::string& content) {
            // The trace holds the key value as it was sent: the user's alone.
            return SaveWhole(path, content, /*ownerOnly=*/true);
        };
        m_pLineView = new LineViewWindow(m_lineRecorder, m_prompts, save, Parent());
    }
    m_pLineView->show();
    m_pLineView->raise();
    m_pLineView->activateWindow();
}

void DesktopWindow::OpenConsole() {
    if (m_pConsole.isNull()) m_pConsole = new ConsoleWindow(m_console, Parent());
    m_pConsole->show();
    m_pConsole->raise();
    m_pConsole->activateWindow();
}

void DesktopWindow::CheckUnit() {
    OpenConsole();
    m_pConsole->CheckUnit();
}

void DesktopWindow::ChooseLanguage(LanguageChoice choice) {
    // Picking the current language again stores nothing and shows no message.
    if (choice == m_settings.Language()) return;
    // Stored before the message, so the choice holds even when there is no callable to announce
    // it.
    m_settings.SetLanguage(choice);
    if (!m_prompts.inform) return;
    // In the window's language, and in the one picked when that differs: the user who picks a
    // language may not read the window's.
    QString text = Q(txt::kLanguageChanged);
    // System has no ID of its own, so the system's language stands in for it.
    const bool pickedChinese = IsChineseLangId(
        DesktopSettings::LangIdOf(choice).value_or(platform::SystemDefaultLangId()));
    // In an English window, picking Chinese gives the English sentence, a line break and the
    // Chinese one. Picking System there on an English system gives the English sentence alone.
    if (pickedChinese != g_bChinese.load()) {
        text += QStringLiteral("\n") +
                QString::fromUtf8(pickedChinese ? txt::kLanguageChanged.chinese
                                                : txt::kLanguageChanged.english);
    }
    m_prompts.inform(Parent(), text);
}

}  // namespace desktop
