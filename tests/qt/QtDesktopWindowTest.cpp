// What the desktop window adds around the dialog: the session log file and the log pane's
// menu, parameter files exported and imported through the window's menu, settings kept for
// the next start, and a window that fits a small screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QtFormFixture.h"
#include "app/CAboutDlg.h"
#include "res/ControlIds.h"
#include "texts/Texts.h"
#include "desktop/DesktopTexts.h"
#include "desktop/DesktopWindow.h"
#include "desktop-common/LineViewTexts.h"
#include "desktop/LineViewWindow.h"
#include "desktop/ConsoleWindow.h"
#include "desktop-common/ConsoleTexts.h"
#include "params/ParamTexts.h"
#include "texts/AskTexts.h"
#include <QLineEdit>
#include <QRegularExpression>
#include "ports/PortListSource.h"
#include "profile/SlotAssignment.h"
#include "profile/SlotNames.h"
#include "res/ResourceIds.h"
#include "trace/WireRecorder.h"
#include <nlohmann/json.hpp>

namespace qttest {
namespace {

using desktop::DesktopWindow;
using desktop::LanguageChoice;

// Read in binary, so line ends are compared as they are on disk. A file that can't be opened gives
// an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream is a temporary and closes at the end of the statement, so the content is on disk
// before the caller goes on to read it.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// An end mark at the very end of the text adds no empty line: "a\nb\n" gives "a" and "b", and so
// does "a\nb". This lets the log pane's "\r\n" text and the file's "\n" text give equal lists.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + end.size();
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class QtDesktopWindowTest : public QtFormFixture {
protected:
    void SetUp() override {
        QtFormFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The settings path holds for the whole process and applies to QSettings objects made
        // after the call. It is therefore set before MakeDesktop, or the window would read the
        // user's real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Dir("config"));
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "quenlo", "Quenlo").clear();
        MakeDesktop();
    }
    // The dialog goes first, while the desktop window that observes it still exists. The hook
    // captures this fixture and is cleared before the base class tears down.
    void TearDown() override {
        DestroyDialog();
        m_desktop.reset();
        m_views.SetViewCreatedHook(nullptr);
        QtFormFixture::TearDown();
    }

    QString Dir(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    std::string Path(const char* name) const { return Dir(name).toStdString(); }

    // A new run of the program: its own desktop window over the same settings.
    void MakeDesktop() {
        m_views.SetViewCreatedHook(nullptr);
        m_pObserver = nullptr;
        m_desktop.reset();
        desktop::Prompts prompts;
        prompts.saveFileName = [this](QWidget*, const QString&, const QString&,
                                      const QString& offered) {
            m_offeredFile = offered.toStdString();
            return m_nextFile;
        };
        prompts.openFileName = prompts.saveFileName;
        prompts.warn = [this](QWidget*, const QString& text) {
            m_warnings.push_back(text.toStdString());
        };
        prompts.inform = [this](QWidget*, const QString& text) {
            m_notes.push_back(text.toStdString());
        };
        prompts.openUrl = [this](const QUrl& url) {
            m_openedUrls.push_back(url);
            return m_urlOpens;
        };
        prompts.confirm = [this](QWidget*, const QString& text) {
            m_questions.push_back(text.toStdString());
            return m_confirmAnswer;
        };
        prompts.askUnsaved = [this](QWidget*, const QString& text) {
            m_questions.push_back(text.toStdString());
            return m_unsavedAnswer;
        };
        m_desktop = std::make_unique<DesktopWindow>(Path("state/quenlo"), prompts);
        m_views.SetViewCreatedHook(
            [this](platform::QtDialogView& v, const platform::DialogTemplate& t) {
                m_desktop->Attach(v, t);
            });
        m_pObserver = m_desktop->Observer();
    }

    // Opening the port also starts a load. The log is watched for "Retry" first, since waiting for
    // idle alone could return before the load had begun; then the job is left to finish.
    bool LoadFromSimulator() {
        if (!StartSimulator()) return false;
        Retype(IDC_COMBO_PORT, m_sim->PortPath());
        Click(IDC_BUTTON_OPEN);
        return PumpUntil([this] { return Log().find("Retry") != std::string::npos; }) &&
               WaitIdle();
    }

    // What every writable control shows: text, selection and check mark.
    std::vector<std::string> FormState() const {
        std::vector<std::string> state;
        // All three readings are taken for each control whatever its kind, so two lists compare
        // equal only if no text, selection or check mark differs.
        for (const profile::SlotName* slot : profile::WritableSlotsInSaveOrder()) {
            const int id = slot->controlId;
            state.push_back(std::string(slot->name) + "=" + view().GetText(id) + "/" +
                            std::to_string(view().GetCurSel(id)) + "/" +
                            std::to_string(view().GetCheck(id)));
        }
        return state;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DesktopWindow> m_desktop;
    QString m_nextFile;
    std::string m_offeredFile;  // the name the last file question offered
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_notes;
    std::vector<QUrl> m_openedUrls;
    bool m_urlOpens = true;
    std::vector<std::string> m_questions;
    // The starting answers are the ones that change nothing: no to a confirmation, and Cancel when
    // quitting with unsaved changes.
    bool m_confirmAnswer = false;
    DialogObserver::UnsavedChoice m_unsavedAnswer = DialogObserver::UnsavedChoice::Cancel;
};

TEST_F(QtDesktopWindowTest, SessionFileKeepsEveryLogLineAndTheLogMenuSavesIt) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    const std::string session = m_desktop->SessionLog().Contents();
    // The pane ends its lines with "\r\n" and the file with "\n", so each is split by its own mark
    // before they are compared.
    std::vector<std::string> logged = SplitLines(Log(), "\r\n");
    std::vector<std::string> written;
    for (const std::string& line : SplitLines(session, "\n")) {
        // The time stamp takes 10 characters for the date, a space, 12 for the time and two
        // spaces, 25 in all. A shorter line would make substr throw.
        ASSERT_GE(line.size(), 25u) << line;
        written.push_back(line.substr(25));  // "YYYY-MM-DD HH:MM:SS.mmm  "
    }
    EXPECT_EQ(written, logged);

    // The pane restarts at its limit; the file loses nothing.
    for (int i = 0; i < 40; ++i) m_dialog->AddLog("line " + std::to_string(i) + std::string(990, '.') + "\r\n");
    EXPECT_EQ(Log().find("line 0"), std::string::npos);
    const std::string after = m_desktop->SessionLog().Contents();
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(after.find("line " + std::to_string(i) + "."), std::string::npos) << i;

    auto* pane = widget<QPlainTextEdit>(IDC_EDIT_LOG);
    // The menu is handed over to the caller, which is why the test deletes it at the end.
    QMenu* menu = m_desktop->MakeLogMenu(pane, QPoint(5, 5));
    // The entries are found by object name and not by their text, so the same lookup works in the
    // Chinese test.
    auto* save = menu->findChild<QAction*>("saveLogAs");
    auto* folder = menu->findChild<QAction*>("openLogFolder");
    ASSERT_TRUE(save && folder);
    EXPECT_EQ(save->text().toStdString(), "Save log as…");
    EXPECT_EQ(folder->text().toStdString(), "Open log folder");
    m_nextFile = Dir("saved.log");
    save->trigger();
    EXPECT_EQ(ReadFile(Path("saved.log")), m_desktop->SessionLog().Contents());
    folder->trigger();
    ASSERT_EQ(m_openedUrls.size(), 1u);
    // The folder goes out as a local file address through the openUrl prompt, so no file manager
    // starts during the test.
    EXPECT_EQ(m_openedUrls[0].toLocalFile().toStdString(), Path("state/quenlo"));
    EXPECT_TRUE(m_warnings.empty());
    delete menu;
}

TEST_F(QtDesktopWindowTest, MenusSpeakTheDialogsLanguage) {
    ASSERT_TRUE(StartDialog(kChinese));
    QMenu* menu = m_desktop->MakeLogMenu(widget(IDC_EDIT_LOG), QPoint(5, 5));
    EXPECT_EQ(menu->findChild<QAction*>("saveLogAs")->text().toStdString(), "日志另存为…");
    EXPECT_EQ(menu->findChild<QAction*>("openLogFolder")->text().toStdString(), "打开日志文件夹");
    delete menu;
    QMenu& windowMenu = view().Window()->SystemMenu();
    // The entries are brought up to date when the menu is about to show. The test sends that
    // signal itself instead of opening the menu, which would block.
    emit windowMenu.aboutToShow();
    std::vector<std::string> texts;
    for (QAction* action : windowMenu.actions()) texts.push_back(action->text().toStdString());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "导出参数…");
    EXPECT_EQ(texts[1], "导入参数…");
    EXPECT_EQ(texts[2], "语言");
}

TEST_F(QtDesktopWindowTest, ExportedParametersImportBackIntoTheForm) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    const std::vector<std::string> loaded = FormState();
    m_nextFile = Dir("unit.json");
    m_desktop->ExportParameters();
    ASSERT_TRUE(m_warnings.empty()) << m_warnings.front();
    // It holds the key value: the user's alone, also over a file that was open to all.
    struct stat info {};
    ASSERT_EQ(::stat(Path("unit.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(Path("unit.json").c_str(), 0644), 0);
    m_desktop->ExportParameters();
    ASSERT_EQ(::stat(Path("unit.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The command line's shape: apply takes it as it is.
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    ASSERT_TRUE(profile::AssignmentsFromJsonText(ReadFile(Path("unit.json")), assignments, error))
        << error;
    EXPECT_EQ(assignments.size(), profile::WritableSlotsInSaveOrder().size());

    Retype(IDC_EDIT_RETRY, "9");
    Retype(IDC_EDIT_KEYVALUE, "abc");
    Click(IDC_CHECK_SHOWPHONE);
    ASSERT_NE(FormState(), loaded);
    m_desktop->ImportParameters();
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
    EXPECT_EQ(FormState(), loaded);
    // Nothing was written: the user presses Save.
    EXPECT_EQ(Log().find("Setting"), std::string::npos);
}

// After a confirmed reset whose reload did not come, or a write never confirmed, the values
// held are not (or may not be) the unit's; each refusal says which.
TEST_F(QtDesktopWindowTest, ExportRefusesAStaleTable) {
    using Cause = CConfigDlg::StaleCause;
    // In this order: a reset outweighs an unconfirmed write.
    const std::pair<Cause, const char*> cases[] = {
        {Cause::WriteUnconfirmed, desktop::txt::kWriteUnknownExport.english},
        {Cause::FactoryReset, desktop::txt::kParamsStaleExport.english},
    };
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    // The marks add up, since nothing is reloaded between the rounds. In the second round both
    // causes have been set, and the text expected is that of the factory reset.
    for (const auto& [cause, warning] : cases) {
        m_dialog->MarkParamsStale(cause);
        m_warnings.clear();
        m_nextFile = Dir("stale.json");
        m_desktop->ExportParameters();
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_EQ(m_warnings[0], warning);
        // The refusal has to come before the file is opened, as even an empty file left behind
        // could be taken for an export.
        EXPECT_FALSE(QFile::exists(Dir("stale.json")));
    }
}

TEST_F(QtDesktopWindowTest, AFileTheFormCannotTakeChangesNothing) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    // The last case depends on this: encode-hex can't be set while hex-sms is 0.
    ASSERT_EQ(view().GetCheck(IDC_CHECK_HEXSMS), 0);
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"baud not a number", R"({"retry": "8", "baud": "12a45"})"},
        {"flag not 0 or 1", R"({"retry": "8", "show-phone": "yes"})"},
        {"unknown name", R"({"retry": "8", "colour": "red"})"},
        {"not JSON", R"({"retry": "8",)"},
        // retry goes in before encode-hex is refused (grey while hex-sms is 0), and comes out
        {"encode-hex while hex-sms is 0", R"({"retry": "8", "hex-sms": "0", "encode-hex": "1"})"},
    };
    // Each bad file also holds a valid retry value of 8. If an import stopped halfway without
    // undoing its work, that value would show up as a difference from this state.
    const std::vector<std::string> before = FormState();
    for (const auto& c : cases) {
        m_warnings.clear();
        WriteFile(Path("bad.json"), c.content);
        m_nextFile = Dir("bad.json");
        m_desktop->ImportParameters();
        EXPECT_EQ(FormState(), before) << c.name;
        ASSERT_EQ(m_warnings.size(), 1u) << c.name;
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // warning begins and leaves the reason after it free.
        EXPECT_EQ(m_warnings[0].rfind("Nothing was imported; the form is unchanged.", 0), 0u)
            << m_warnings[0];
    }
}

// quenlo --demo: the demo unit's entry is shown at start in place of the port last opened.
TEST_F(QtDesktopWindowTest, APortChosenAtStartTakesThePlaceOfTheLastOne) {
    ASSERT_TRUE(StartDialog());
    Pump(50);
    Retype(IDC_COMBO_PORT, "/dev/ttyUSB7");
    Click(IDC_BUTTON_OPEN);
    DestroyDialog();

    MakeDesktop();
    m_desktop->ChoosePortAtStart("Demo unit");
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(PumpUntil([this] { return view().GetText(IDC_COMBO_PORT) == "Demo unit"; }))
        << view().GetText(IDC_COMBO_PORT);
}

TEST_F(QtDesktopWindowTest, PortPositionAndLanguageAreRestoredAtTheNextStart) {
    ASSERT_TRUE(StartDialog());
    Pump(50);
    Retype(IDC_COMBO_PORT, "/dev/ttyUSB7");
    Click(IDC_BUTTON_OPEN);  // no such device: the port is still the last one asked for
    view().Window()->move(40, 20);
    m_desktop->ChooseLanguage(LanguageChoice::Chinese);
    // Choosing a language gives the user exactly one note, and the open dialog isn't rebuilt.
    EXPECT_EQ(m_notes.size(), 1u);
    DestroyDialog();

    MakeDesktop();
    // The new window takes the choice from the stored settings. The test passes it to StartDialog
    // itself, as the program's start would.
    EXPECT_EQ(m_desktop->LangIdOverride(), std::optional<uint16_t>(kChinese));
    ASSERT_TRUE(StartDialog(*m_desktop->LangIdOverride()));
    // Polled because the port box may be filled only after the dialog is up.
    ASSERT_TRUE(PumpUntil([this] { return view().GetText(IDC_COMBO_PORT) == "/dev/ttyUSB7"; }));
    // The frame's corner is compared because move places the frame, not the area inside it.
    EXPECT_EQ(view().Window()->frameGeometry().topLeft(), QPoint(40, 20));

    // Back to the system's language: nothing is forced any more.
    m_desktop->ChooseLanguage(LanguageChoice::System);
    MakeDesktop();
    // No value means that no language is forced, which is not the same as a stored choice of
    // English or Chinese.
    EXPECT_EQ(m_desktop->LangIdOverride(), std::nullopt);
}

TEST_F(QtDesktopWindowTest, APortOnlyTypedIsNotRememberedAsTheLastPort) {
    ASSERT_TRUE(StartDialog());
    Pump(50);
    Retype(IDC_COMBO_PORT, "/dev/ttyUSB7");
    Click(IDC_BUTTON_OPEN);
    Retype(IDC_COMBO_PORT, "/dev/ttyUSB9");  // typed, never asked to open
    DestroyDialog();

    MakeDesktop();
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(PumpUntil([this] { return view().GetText(IDC_COMBO_PORT) == "/dev/ttyUSB7"; }))
        << view().GetText(IDC_COMBO_PORT);
}

TEST_F(QtDesktopWindowTest, QtsOwnTextsAreChineseWithAChineseDialog) {
    const QString copy = QStringLiteral("&Copy");
    // The catalogue comes with the Qt installation and not with the program, so its absence skips
    // the test.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qt_zh_CN.qm"))
        GTEST_SKIP() << "Qt's translations are not installed";
    m_desktop->ChooseLanguage(LanguageChoice::Chinese);
    MakeDesktop();
    m_desktop->InstallQtTranslations();
    // Without a translation Qt returns the source text unchanged. A different result therefore
    // shows that the catalogue is in use, and the same text after the reset shows that it has been
    // removed.
    EXPECT_NE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), copy);
    m_desktop.reset();  // takes its translations away
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), copy);
}

TEST_F(QtDesktopWindowTest, OnASmallScreenTheWholeFormScrollsIntoReach) {
    // Set before the dialog starts, so the window is already fitted to this area when it is first
    // laid out.
    m_desktop->SetAvailableAreaOverride(QRect(0, 0, 800, 480));
    ASSERT_TRUE(StartDialog());
    Pump(50);
    QWidget* window = view().Window();
    const QSize form = view().Form()->size();
    // The form must be taller than the screen, or the checks on scrolling would prove nothing.
    ASSERT_GT(form.height(), 480);
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(window->height(), 480);
    EXPECT_GE(window->frameGeometry().top(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);  // room was made for the bar
    // The button row can be brought into view.
    QWidget* quit = widget(IDCANCEL);
    scroll->ensureWidgetVisible(quit);
    // The button's place is converted to the viewport's coordinates, so the check demands that the
    // whole button is visible and not just a corner of it.
    const QRect shown(quit->mapTo(scroll->viewport(), QPoint(0, 0)), quit->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

TEST_F(QtDesktopWindowTest, OnANormalScreenTheLayoutIsTheTemplatesAndNothingScrolls) {
    // Here the area is large enough for the form, so the window must have exactly the form's size
    // and both scroll bars no range.
    m_desktop->SetAvailableAreaOverride(QRect(0, 0, 1280, 800));
    ASSERT_TRUE(StartDialog());
    Pump(50);
    QWidget* window = view().Window();
    auto* scroll = window->findChild<QScrollArea*>();
    EXPECT_EQ(window->size(), view().Form()->size());
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
}

// A wheel notch over target, as a mouse or a touch pad gives it (negative: down).
void Wheel(QWidget* target, int notches) {
    const QPointF pos = target->rect().center();
    // Qt counts 120 units to a wheel notch, so -1 gives -120, a turn down. Both the local and the
    // global position are given, as a real event has them.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Goes through Qt's normal delivery, so a wheel event that the box ignores is passed on to its
    // parents and can reach the scroll area.
    QCoreApplication::sendEvent(target, &event);
}

TEST_F(QtDesktopWindowTest, TheWheelScrollsTheFormAndChangesOnlyTheFocusedBox) {
    m_desktop->SetAvailableAreaOverride(QRect(0, 0, 800, 480));
    ASSERT_TRUE(StartDialog());
    Pump(50);
    view().Window()->activateWindow();
    QScrollBar* bar = view().Window()->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    view().SetCurSel(IDC_COMBO_WORKMODE, 2);
    view().SetText(IDC_COMBO_BAUD, "115200");
    view().SetCurSel(IDC_COMBO_SERMODE, 1);
    view().SetCurSel(IDC_COMBO_DEBUGLEVEL, 1);
    view().SetCurSel(IDC_COMBO_KEYREAD, 1);
    // The focus is parked on an edit field, so none of the boxes below has it when the wheel turns
    // over them.
    widget(IDC_EDIT_RETRY)->setFocus();
    for (int id : {IDC_COMBO_WORKMODE, IDC_COMBO_BAUD, IDC_COMBO_SERMODE, IDC_COMBO_DEBUGLEVEL,
                   IDC_COMBO_KEYREAD, IDC_COMBO_PORT}) {
        auto* combo = widget<QComboBox>(id);
        const QString before = combo->currentText();
        // Back to the top for each box, so a value above 0 afterwards comes from this one notch.
        bar->setValue(0);
        Wheel(combo, -1);
        EXPECT_EQ(combo->currentText(), before) << id;
        EXPECT_GT(bar->value(), 0) << id << ": the form scrolls instead";
        // Turning the wheel over a box must not give it the focus either, or the next notch would
        // change its value.
        EXPECT_FALSE(combo->hasFocus()) << id;
    }
    // With the focus the box takes the wheel, as the user asked by focusing it.
    auto* mode = widget<QComboBox>(IDC_COMBO_WORKMODE);
    mode->setFocus();
    ASSERT_TRUE(mode->hasFocus());
    Wheel(mode, -1);
    // The box was set to entry 2 above, and one notch down moves it to 3.
    EXPECT_EQ(mode->currentIndex(), 3);
}

TEST_F(QtDesktopWindowTest, FactoryAsksFirstAndNoSendsNothing) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    const std::string logBefore = Log();
    // Both the click and the Enter key are answered with no, so two questions must be recorded and
    // no job may start.
    m_confirmAnswer = false;
    Click(IDC_BUTTON_FACTORY);
    // Enter on the focused button asks as the click does.
    widget(IDC_BUTTON_FACTORY)->setFocus();
    QTest::keyClick(widget(IDC_BUTTON_FACTORY), Qt::Key_Return);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[0].rfind("Restore the factory configuration of the unit on " +
                                       m_sim->PortPath() + "?", 0),
              0u)
        << m_questions[0];
    EXPECT_NE(m_questions[0].find("peer phone"), std::string::npos);
    EXPECT_FALSE(m_dialog->IsJobRunning());
    // Leaves time for a command sent by mistake to reach the simulator before its input is
    // searched.
    Pump(200);
    EXPECT_EQ(m_sim->Received().find("at+factory"), std::string::npos);
    // A refused question leaves no line in the log, so the whole text must be unchanged.
    EXPECT_EQ(Log(), logBefore);

    // The same click with yes sends the command. This also shows that the earlier silence was due
    // to the answer and not to a dead button.
    m_confirmAnswer = true;
    Click(IDC_BUTTON_FACTORY);
    EXPECT_EQ(m_questions.size(), 3u);
    ASSERT_TRUE(PumpUntil([this] { return Log().find("Factory Success") != std::string::npos; }))
        << Log();
    EXPECT_NE(m_sim->Received().find("at+factory"), std::string::npos);
    EXPECT_TRUE(WaitIdle());
}

TEST_F(QtDesktopWindowTest, TheQuestionBoxesSafeAnswerIsTheDefault) {
    // The real boxes: Enter and Esc on them answer No and Cancel; their buttons speak the
    // dialog's language.
    const desktop::Prompts prompts = desktop::StandardPrompts();
    // The boxes take their language from this global flag, so it is set by hand here and put back
    // at the end for the tests that follow.
    for (const bool chinese : {false, true}) {
        g_bChinese = chinese;
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            std::vector<std::string> buttons;
            QTimer answer;
            // The prompts don't return until their box is closed. The timer runs inside the box's
            // own event loop, finds the box as the active modal window and presses the key from
            // there.
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // The timer may fire before a box is up; the next tick tries again.
                if (box == nullptr) return;
                for (QAbstractButton* button : box->buttons())
                    buttons.push_back(button->text().toStdString());
                QTest::keyClick(box, key);
            });
            answer.start(20);
            EXPECT_FALSE(prompts.confirm(nullptr, QStringLiteral("?"))) << key;
            EXPECT_EQ(prompts.askUnsaved(nullptr, QStringLiteral("?")),
                      DialogObserver::UnsavedChoice::Cancel)
                << key;
            const std::vector<std::string> expected =
                chinese ? std::vector<std::string>{"是(&Y)", "否(&N)", "保存(&S)", "不保存(&D)", "取消"}
                        : std::vector<std::string>{"&Yes", "&No", "&Save", "&Discard", "Cancel"};
            // Both boxes add to one list, two buttons from the first and three from the second.
            // The order in a box depends on the platform's style, so both lists are sorted before
            // they are compared.
            std::sort(buttons.begin(), buttons.end());
            std::vector<std::string> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(buttons, sorted) << chinese;
        }
    }
    g_bChinese = false;
}

TEST_F(QtDesktopWindowTest, QuittingWithChangesNotSavedAsksFirst) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    auto esc = [this] { QTest::keyClick(widget(IDC_EDIT_LOG), Qt::Key_Escape); };
    // Picks a value that differs from the one loaded: 7 becomes 8, anything else becomes 7. Typing
    // the loaded value again would leave nothing to save and no question to ask.
    const std::string retry = view().GetText(IDC_EDIT_RETRY) == "7" ? "8" : "7";
    Retype(IDC_EDIT_RETRY, retry);

    // Cancel must leave the dialog open for Esc and for the Quit button alike, and each of them
    // asks its own question.
    m_unsavedAnswer = DialogObserver::UnsavedChoice::Cancel;
    esc();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0], "The form holds changes not yet saved to the unit. Save them "
                              "before quitting?");
    EXPECT_FALSE(m_dialog->IsEnded());
    // Quit asks as well.
    Click(IDCANCEL);
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_FALSE(m_dialog->IsEnded());

    // Save: the change goes to the unit, then the window closes.
    m_unsavedAnswer = DialogObserver::UnsavedChoice::Save;
    esc();
    // Saving takes a job on the port, so the dialog can't have ended yet. It closes by itself once
    // the job has finished.
    EXPECT_FALSE(m_dialog->IsEnded());
    ASSERT_TRUE(PumpUntil([this] { return m_dialog->IsEnded(); })) << Log();
    // Ending alone isn't enough: the unit must have received the new value and the log must show
    // that it was accepted.
    EXPECT_NE(m_sim->Received().find("AT+RETRY=" + retry), std::string::npos);
    EXPECT_NE(Log().find("set retry times sucessfully"), std::string::npos);
}

TEST_F(QtDesktopWindowTest, QuittingWithoutChangesOrDiscardingThemQuitsAtOnce) {
    // The first round quits an unchanged form and expects no question; the second changes the key
    // value and expects one, answered with Discard. Both must end at once.
    for (const bool edited : {false, true}) {
        ASSERT_TRUE(StartDialog());
        ASSERT_TRUE(LoadFromSimulator()) << Log();
        if (edited) Retype(IDC_EDIT_KEYVALUE, "zz9");
        m_unsavedAnswer = DialogObserver::UnsavedChoice::Discard;
        QTest::keyClick(widget(IDC_EDIT_LOG), Qt::Key_Escape);
        EXPECT_TRUE(m_dialog->IsEnded()) << edited;
        EXPECT_EQ(m_questions.size(), edited ? 1u : 0u);
        EXPECT_EQ(m_sim->Received().find("zz9"), std::string::npos);
        DestroyDialog();
        // The simulator is dropped so that the second round starts with a fresh unit and an empty
        // record of received bytes.
        m_sim.reset();
        m_questions.clear();
    }
}

TEST_F(QtDesktopWindowTest, WhileAJobRunsEscAndTheCloseBoxSayWhyInTheTitle) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    QWidget* window = view().Window();
    const QString plain = window->windowTitle();
    Retype(IDC_EDIT_RETRY, "6");
    Click(IDC_BUTTON_LOAD);
    ASSERT_TRUE(m_dialog->IsJobRunning());
    QTest::keyClick(widget(IDC_EDIT_LOG), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->IsEnded());
    // The title says it short; the log says why, once.
    EXPECT_EQ(window->windowTitle(), plain + " - Busy");
    const std::string why = "A job is running and Quit waits for it: close the port to stop the job";
    EXPECT_NE(Log().find(why), std::string::npos) << Log();
    window->setWindowTitle(plain);
    window->close();  // the close box
    EXPECT_FALSE(m_dialog->IsEnded());
    EXPECT_NE(window->windowTitle(), plain);
    EXPECT_TRUE(m_questions.empty());
    // The job's end takes the notice away.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(window->windowTitle(), plain);
}

TEST_F(QtDesktopWindowTest, CommandsWithThePortClosedSayToOpenItAndSendNothing) {
    const struct {
        uint16_t langId;
        const char* line;
    } cases[] = {
        {kEnglish, "The port is not open: open the port first; nothing was sent\r\n"},
        {kChinese, "串口未打开：请先打开串口，未发送任何命令\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartDialog(c.langId));
        Pump(20);
        // Save, Load and Factory all meet the same check. For Factory it comes before the
        // confirmation, so no question may be recorded.
        for (int id : {IDOK, IDC_BUTTON_LOAD, IDC_BUTTON_FACTORY}) {
            const std::string before = Log();
            Click(id);
            // Only the text added by this click is compared, so the line must appear once and with
            // nothing else around it.
            EXPECT_EQ(Log().substr(before.size()), c.line) << id;
            EXPECT_FALSE(m_dialog->IsJobRunning()) << id;
            EXPECT_TRUE(widget(IDOK)->isEnabled()) << id;
        }
        EXPECT_TRUE(m_questions.empty());
        DestroyDialog();
    }
}

TEST_F(QtDesktopWindowTest, TheWindowsQuestionsAndAboutBoxSpeakItsLanguage) {
    const struct {
        uint16_t langId;
        const char* aboutEntry;
        const char* aboutCaption;
        const char* aboutButton;
        const char* factoryStart;
        const char* unsavedStart;
    } cases[] = {
        {kEnglish, "&About Quenlo...", "About Quenlo", "OK",
         "Restore the factory configuration of the unit on COM3?", "The form holds changes"},
        {kChinese, "关于 Quenlo(&A)...", "关于 Quenlo", "确定", "恢复 COM3 上设备的出厂配置？",
         "表单中有尚未保存"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartDialog(c.langId));
        const QList<QAction*> entries = view().Window()->SystemMenu().actions();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.back()->text().toStdString(), c.aboutEntry);
        {
            CAboutDlg about;
            ASSERT_TRUE(about.Create());
            EXPECT_EQ(about.GetWindowText(), c.aboutCaption);
            EXPECT_EQ(about.GetView()->GetText(IDOK), c.aboutButton);
            EXPECT_EQ(about.GetView()->GetText(IDC_ABOUT_VERSION).find("Quenlo"), 0u);
            about.DestroyWindow();
        }
        // The observer is called directly, so neither an open port nor an edited form is needed to
        // get the two questions. The port name passed in must turn up in the first one.
        m_desktop->Observer()->ConfirmFactory("COM3");
        m_desktop->Observer()->AskUnsavedEdits();
        ASSERT_EQ(m_questions.size(), 2u);
        EXPECT_EQ(m_questions[0].rfind(c.factoryStart, 0), 0u) << m_questions[0];
        EXPECT_EQ(m_questions[1].rfind(c.unsavedStart, 0), 0u) << m_questions[1];
        // Emptied so that the count of 2 holds again for the next language.
        m_questions.clear();
        DestroyDialog();
    }
}

TEST_F(QtDesktopWindowTest, QtsFileDialogTextsFollowTheDialogsLanguage) {
    const QString folder = QStringLiteral("Folder");
    // A function and not a stored text, because the answer changes as translations are installed
    // and removed.
    auto type = [] {
        return QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                           "All other platforms");
    };
    m_desktop->ChooseLanguage(LanguageChoice::English);
    MakeDesktop();
    m_desktop->InstallQtTranslations();
    // With English chosen the source text comes back unchanged, whatever language the system
    // itself uses.
    EXPECT_EQ(type(), folder);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    m_desktop->ChooseLanguage(LanguageChoice::Chinese);
    MakeDesktop();
    m_desktop->InstallQtTranslations();
    EXPECT_EQ(type().toStdString(), "文件夹");
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    m_desktop.reset();
    EXPECT_EQ(type(), folder);
    // Destroying the window takes the translations away. The default locale belongs to the whole
    // process, so the test puts it back itself, or later tests would run with the Chinese one.
    QLocale::setDefault(QLocale::system());
}

TEST_F(QtDesktopWindowTest, TheSmallThingsLeaveATrace) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();

    // Save with nothing changed.
    std::string before = Log();
    // A save with no changes still leaves a line in the log, so the user can tell that the button
    // worked.
    Click(IDOK);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Log().substr(before.size()), "Nothing to save: the form holds the unit's values\r\n");

    // Export and import: one line each, naming the file.
    m_nextFile = Dir("unit.json");
    before = Log();
    m_desktop->ExportParameters();
    EXPECT_EQ(Log().substr(before.size()),
              "Parameters exported to " + Path("unit.json") + "\r\n");
    before = Log();
    m_desktop->ImportParameters();
    EXPECT_EQ(Log().substr(before.size()),
              "Parameters imported (press Save to write them) from " + Path("unit.json") + "\r\n");
    EXPECT_TRUE(m_warnings.empty());

    // A copy of the session log is the user's alone, as the session log is.
    m_nextFile = Dir("copy.log");
    m_desktop->SaveLogAs();
    struct stat info {};
    ASSERT_EQ(::stat(Path("copy.log").c_str(), &info), 0);
    // Mode 0600 lets the owner read and write and gives the group and others nothing. The mask
    // drops the file type bits that stat also returns.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // No program could show the log folder: its path is shown, to copy.
    m_urlOpens = false;
    m_desktop->OpenLogFolder();
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_NE(m_notes[0].find(Path("state/quenlo")), std::string::npos) << m_notes[0];
}

// Reports the lists it is given, as the port watcher would.
class ListedPorts final : public ports::PortListSource {
public:
    bool Start(Listener listener) override {
        m_listener = std::move(listener);
        return true;
    }
    // Dropping the listener makes a later Report do nothing, so no list can reach a dialog that
    // has stopped listening.
    void Stop() override { m_listener = nullptr; }
    void Report(const std::vector<ports::PortInfo>& list) {
        if (m_listener) m_listener(list);
    }

private:
    Listener m_listener;
};

TEST_F(QtDesktopWindowTest, ABuiltInPortIsListedOnceAsItsComName) {
    ListedPorts source;
    // Set before the dialog starts, which is when it takes its port source.
    m_pPortSource = &source;
    ASSERT_TRUE(StartDialog());
    ports::PortInfo uart;
    uart.path = "/dev/ttyS0";
    uart.description = "16550A UART";
    ports::PortInfo usb;
    usb.path = "/dev/ttyUSB0";
    source.Report({uart, usb});
    auto* box = widget<QComboBox>(IDC_COMBO_PORT);
    // Ten fixed entries come first, so the USB port is entry 10 and makes 11. The built-in port
    // adds none: it is shown as entry 0, with its path and description in the tool tip.
    ASSERT_TRUE(PumpUntil([&] { return box->count() == 11; })) << box->count();
    EXPECT_EQ(box->itemText(10).toStdString(), "/dev/ttyUSB0");
    EXPECT_EQ(box->findText(QStringLiteral("/dev/ttyS0")), -1);
    EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString().toStdString(),
              "/dev/ttyS0\n16550A UART");
    EXPECT_TRUE(box->itemData(1, Qt::ToolTipRole).toString().isEmpty());
    // Gone again: COM1 stays, without the device's details.
    source.Report({usb});
    // The count stays at 11 when the built-in port goes, so the vanished tool tip is the sign that
    // the new list has arrived.
    ASSERT_TRUE(PumpUntil([&] { return box->itemData(0, Qt::ToolTipRole).toString().isEmpty(); }));
    EXPECT_EQ(box->count(), 11);
    // The source is a local of this test. The dialog that uses it has to go first, and the
    // fixture's pointer is cleared before the source is destroyed.
    DestroyDialog();
    m_pPortSource = nullptr;
}

// The lines of a history as the line view shows them, one per trace line.
QString ViewText(const trace::WireRecorder& recorder) {
    QString text;
    for (const std::string& line : recorder.LinesFrom(0).lines) {
        if (!text.isEmpty()) text += u'\n';
        text += QString::fromLatin1(line.substr(0, line.size() - 1));
    }
    return text;
}

// Opened from the window's menu before the port is, the line view follows a Load as its bytes
// move, says whether the port is open, keeps the user's place, and saves the whole history.
TEST_F(QtDesktopWindowTest, TheLineViewFollowsTheLineAndSavesIt) {
    m_serialDriver = trace::RecordedDriver(platform::MakeSystemSerialDriver(),
                                           m_desktop->LineRecorder());
    ASSERT_TRUE(StartDialog());
    QMenu& windowMenu = view().Window()->SystemMenu();
    emit windowMenu.aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : windowMenu.actions())
        if (action->text() == QStringLiteral("Line view…")) entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    desktop::LineViewWindow* lineView = m_desktop->LineView();
    ASSERT_NE(lineView, nullptr);
    EXPECT_TRUE(lineView->isVisible());
    EXPECT_EQ(lineView->Status()->text().toStdString(), desktop::txt::kLineViewNothingYet.english);
    EXPECT_TRUE(lineView->Lines()->toPlainText().isEmpty());

    // The lines come on their own while the unit answers.
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    const trace::WireRecorder& recorder = *m_desktop->LineRecorder();
    QPlainTextEdit* lines = lineView->Lines();
    ASSERT_TRUE(PumpUntil([&] { return lines->toPlainText() == ViewText(recorder); }));
    const std::string shown = lines->toPlainText().toStdString();
    EXPECT_NE(shown.find(" open " + m_sim->PortPath() + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" TX at+show\\x0D\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" RX Access Point Name:"), std::string::npos) << shown;
    EXPECT_EQ(lineView->Status()->text().toStdString(),
              "Port " + m_sim->PortPath() +
                  " is open: every byte sent (TX) and received (RX) shows here as it moves.");

    // Scrolled up, the view stays put while a Load adds lines; at its end, it follows them.
    QScrollBar* bar = lines->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    for (const int place : {3, -1}) {
        bar->setValue(place < 0 ? bar->maximum() : place);
        const int count = lines->blockCount();
        Click(IDC_BUTTON_LOAD);
        ASSERT_TRUE(PumpUntil([&] { return lines->blockCount() > count + 10; }));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(bar->value(), place < 0 ? bar->maximum() : place) << place;
    }

    // Saved whole, for the user alone: the trace holds the key value.
    m_nextFile = Dir("line.trace");
    QTest::mouseClick(lineView->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_TRUE(m_warnings.empty());
    std::string history;
    for (const std::string& line : recorder.LinesFrom(0).lines) history += line;
    EXPECT_EQ(ReadFile(Path("line.trace")), history);
    struct stat info {};
    ASSERT_EQ(::stat(Path("line.trace").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The port closed, the view says so and keeps what it has.
    Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(PumpUntil([&] {
        return lineView->Status()->text().toStdString() ==
               desktop::txt::kLineViewPortClosed.english;
    }));
    ASSERT_TRUE(PumpUntil([&] { return lines->toPlainText() == ViewText(recorder); }));
    EXPECT_TRUE(lines->toPlainText().endsWith(QStringLiteral(" close")));
    DestroyDialog();
}

// The window menu's entry whose text is text, or null; the menu's texts are set as it shows.
QAction* MenuEntry(QMenu& menu, const QString& text) {
    emit menu.aboutToShow();
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const size_t start = trimmed.find_last_of('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

// Typed into the console and sent with Enter, as a user does; returns once its result line is
// in the transcript.
class QtConsoleTest : public QtDesktopWindowTest {
protected:
    desktop::ConsoleWindow* OpenConsole() {
        QAction* entry = MenuEntry(view().Window()->SystemMenu(), QStringLiteral("Console…"));
        if (entry == nullptr) return nullptr;
        entry->trigger();
        return m_desktop->Console();
    }
    std::string Transcript() const {
        return m_desktop->Console()->Transcript()->toPlainText().toStdString();
    }
    void Type(const std::string& command) {
        QLineEdit* line = m_desktop->Console()->CommandLine();
        line->setFocus();
        // A command the dialog refused stays in the line, to be mended.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromStdString(command));
        QTest::keyClick(line, Qt::Key_Return);
    }
    bool Shows(const std::string& text) {
        return PumpUntil([&] { return Transcript().find(text) != std::string::npos; });
    }
    // Send is pressable again: the dialog's job for the last command has ended too.
    bool Ready() {
        return PumpUntil([&] { return m_desktop->Console()->SendButton()->isEnabled(); });
    }
    // "Check the unit" from the window's menu, until what the unit reports is shown.
    bool CheckTheUnit() {
        const std::string heading = desktop::txt::kCheckHeading.english;
        const auto checks = [&] {
            const std::string text = m_desktop->Console() ? Transcript() : std::string();
            size_t count = 0;
            for (size_t at = text.find(heading); at != std::string::npos;
                 at = text.find(heading, at + 1))
                ++count;
            return count;
        };
        const size_t before = checks();
        QAction* entry =
            MenuEntry(view().Window()->SystemMenu(), QStringLiteral("Check the unit"));
        if (entry == nullptr) return false;
        entry->trigger();
        return PumpUntil([&] { return checks() > before; }) && Ready();
    }
    // The file Export writes to name, read back; an empty object when it wrote none.
    nlohmann::ordered_json Exported(const char* name) {
        m_nextFile = Dir(name);
        m_desktop->ExportParameters();
        if (!QFile::exists(m_nextFile)) return nlohmann::ordered_json::object();
        return nlohmann::ordered_json::parse(ReadFile(Path(name)));
    }
    // Up or Down in the console's command line; what it then shows.
    std::string Press(Qt::Key key) {
        QLineEdit* line = m_desktop->Console()->CommandLine();
        QTest::keyClick(line, key);
        return line->text().toStdString();
    }
};

// One command at a time, each answer raw with its time stamps and its result named; a command
// that is no query makes Save and Export ask for Load; the dialog's refusals are said there too.
TEST_F(QtConsoleTest, EachCommandsAnswerIsShownRawWithItsResultAndRefusalsSayWhy) {
    ASSERT_TRUE(StartDialog());
    desktop::ConsoleWindow* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->windowTitle().toStdString(), desktop::txt::kConsoleTitle.english);

    // The port closed: the dialog's own reason, in the log and in the console.
    Type("at+csq");
    EXPECT_EQ(LastLine(Transcript()), LastLine(::txt::kOpenPortFirst.english));
    EXPECT_EQ(LastLine(Log()), LastLine(::txt::kOpenPortFirst.english));
    EXPECT_EQ(console->CommandLine()->text().toStdString(), "at+csq");

    ASSERT_TRUE(LoadFromSimulator()) << Log();
    Type("at+csq");
    // Grey until the answer is in: the answer reaches the window on its thread only.
    EXPECT_FALSE(console->SendButton()->isEnabled());
    EXPECT_FALSE(console->CheckButton()->isEnabled());
    EXPECT_TRUE(console->CommandLine()->text().isEmpty());
    ASSERT_TRUE(Shows("at+csq: OK")) << Transcript();
    const QString stamp = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  )");
    for (const QString& line : {QStringLiteral(">> at\\+csq"), QStringLiteral("<< \\+CSQ: 24,99"),
                                QStringLiteral("<< OK")}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\n)") + stamp + line + u'\n')
                        .match(QString::fromStdString(Transcript()))
                        .hasMatch())
            << line.toStdString() << "\n" << Transcript();
    }
    ASSERT_TRUE(Ready());
    EXPECT_EQ(m_dialog->ParamsStaleCause(), CConfigDlg::StaleCause::None);

    // Refused by the unit; then taken, which leaves the form no reading of the unit.
    Type("AT+RETRY=99");
    ASSERT_TRUE(Shows("AT+RETRY=99: refused")) << Transcript();
    ASSERT_TRUE(Ready());
    Type("AT+RETRY=7");
    ASSERT_TRUE(Shows("AT+RETRY=7: OK")) << Transcript();
    EXPECT_NE(Transcript().find(LastLine(::txt::kAskMayHaveChanged.english)), std::string::npos);
    EXPECT_EQ(m_sim->Parameters().retryTimes, 7);
    ASSERT_TRUE(WaitIdle());
    Retype(IDC_EDIT_RETRY, "3");
    Click(IDOK);
    ASSERT_TRUE(PumpUntil([&] {
        return Log().find(LastLine(::txt::kFormAfterCommand.english)) != std::string::npos;
    })) << Log();
    EXPECT_EQ(m_sim->Parameters().retryTimes, 7);
    ASSERT_TRUE(WaitIdle());
    m_nextFile = Dir("after-command.json");
    m_desktop->ExportParameters();
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0], desktop::txt::kCommandSentExport.english);

    // While a job runs the buttons are grey and say why; Enter sends nothing and says so.
    ASSERT_TRUE(WaitIdle());
    Click(IDC_BUTTON_LOAD);
    ASSERT_TRUE(m_dialog->IsJobRunning());
    console->Refresh();
    EXPECT_FALSE(console->SendButton()->isEnabled());
    EXPECT_FALSE(console->CheckButton()->isEnabled());
    EXPECT_EQ(console->findChild<QLabel*>()->text().toStdString(),
              desktop::txt::kConsoleJobRunning.english);
    Type("ati");
    EXPECT_EQ(LastLine(Transcript()), LastLine(::txt::kAskWhileBusy.english));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(m_dialog->ParamsStaleCause(), CConfigDlg::StaleCause::None);
}

// "Check the unit" from the window's menu asks the read-only queries and shows what the unit
// reports, "not reported" where it refuses or stays silent, in the dialog's language.
TEST_F(QtConsoleTest, CheckingTheUnitShowsWhatItReports) {
    struct Case {
        uint16_t langId;
        SimFaults::Queries queries;
        const char* entry;
        std::vector<std::string> rows;
        nlohmann::ordered_json identity;  // what Export then names the unit
    };
    // English last: the language stays the dialog's after it.
    const Case cases[] = {
        {kChinese, SimFaults::Queries::Refuse, "检查设备",
         {"设备报告：", "  固件版本  未报告", "  设备标识  未报告", "  SIM卡     未报告",
          "  信号      未报告", "  激活状态  未报告"},
         nullptr},
        {kEnglish, SimFaults::Queries::Answer, "Check the unit",
         {"The unit reports:", "  firmware        V2.3.1 build 0412",
          "  identification  SMS DTU SIM-0001", "  SIM             READY",
          "  signal          -65 dBm (good)", "  activation      1"},
         "SMS DTU SIM-0001"},
    };
    for (const Case& c : cases) {
        SimOptions options = apptest::QuickSimOptions();
        options.faults.queries = c.queries;
        ASSERT_TRUE(StartSimulator(options));
        ASSERT_TRUE(StartDialog(c.langId));
        Retype(IDC_COMBO_PORT, m_sim->PortPath());
        Click(IDC_BUTTON_OPEN);
        // Read once the form is filled from the report.
        ASSERT_TRUE(PumpUntil([this] { return !view().GetText(IDC_EDIT_RETRY).empty(); }) &&
                    WaitIdle())
            << Log();
        QAction* entry = MenuEntry(view().Window()->SystemMenu(), QString::fromUtf8(c.entry));
        ASSERT_NE(entry, nullptr) << c.entry;
        entry->trigger();
        ASSERT_NE(m_desktop->Console(), nullptr);
        ASSERT_TRUE(Shows(c.rows.front())) << Transcript();
        std::vector<std::string> lines = SplitLines(Transcript(), "\n");
        const auto heading = std::find(lines.begin(), lines.end(), c.rows.front());
        ASSERT_NE(heading, lines.end());
        EXPECT_EQ(std::vector<std::string>(heading, lines.end()), c.rows) << Transcript();
        // Every query went out, each named with its result.
        for (const char* query : {"ati", "at+ver", "AT+CGMR", "at+cpin?", "at+csq", "AT+ACTI?"})
            EXPECT_NE(Transcript().find(std::string("  >> ") + query + "\n"), std::string::npos)
                << query;
        EXPECT_EQ(m_dialog->ParamsStaleCause(), CConfigDlg::StaleCause::None);
        EXPECT_TRUE(Ready());
        EXPECT_TRUE(m_desktop->Console()->CheckButton()->isEnabled());
        // A unit that refused ati told no identity: null, as the command line writes it.
        EXPECT_EQ(Exported("checked.json").value("identity", nlohmann::ordered_json("absent")),
                  c.identity);
        DestroyDialog();
        m_sim.reset();
        MakeDesktop();
    }
}

// Export names the unit once it told who it is on this opening: "identity" first in the file
// and a file name after it, as the command line's files; a restart or a new opening may be
// another unit, and the file names none until the unit is checked again.
TEST_F(QtConsoleTest, ExportNamesTheUnitThatToldItsIdentityOnThisOpening) {
    const std::string identity = "SMS DTU SIM-0001";
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    const std::string port = m_sim->PortPath();
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << port;
    std::string portPart = port.substr(5);
    std::replace(portPart.begin(), portPart.end(), '/', '-');

    const nlohmann::ordered_json unnamed = Exported("unnamed.json");
    ASSERT_FALSE(unnamed.empty()) << (m_warnings.empty() ? "" : m_warnings.front());
    EXPECT_FALSE(unnamed.contains("identity"));
    EXPECT_EQ(m_offeredFile, portPart + "-unit.json");

    ASSERT_TRUE(CheckTheUnit()) << Transcript();
    nlohmann::ordered_json named = Exported("named.json");
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named.begin().key(), "identity");
    EXPECT_EQ(named["identity"], identity);
    EXPECT_EQ(m_offeredFile, identity + "-" + portPart + ".json");
    // apply takes the file as it is and reads whom it came from.
    std::vector<profile::SlotAssignment> assignments;
    std::string error, read;
    ASSERT_TRUE(profile::AssignmentsFromJsonText(ReadFile(Path("named.json")), assignments,
                                                 error, &read))
        << error;
    EXPECT_EQ(read, identity);
    named.erase("identity");
    EXPECT_EQ(named, unnamed);

    // The report read again after the log's first mark bytes.
    const auto ReadAgainSince = [this](size_t mark) {
        return PumpUntil([&] {
                   return Log().find("Access Point Name:", mark) != std::string::npos;
               }) &&
               WaitIdle();
    };

    // The unit restarted: read again, but not asked who it is.
    size_t mark = Log().size();
    m_sim->PowerCycle();
    ASSERT_TRUE(ReadAgainSince(mark)) << Log();
    EXPECT_FALSE(Exported("restarted.json").contains("identity"));
    EXPECT_EQ(m_offeredFile, portPart + "-unit.json");
    ASSERT_TRUE(CheckTheUnit()) << Transcript();
    EXPECT_EQ(Exported("checked-again.json").value("identity", ""), identity);

    // Closed and opened again: another opening, maybe another unit.
    Click(IDC_BUTTON_OPEN);
    mark = Log().size();
    Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(ReadAgainSince(mark)) << Log();
    const nlohmann::ordered_json reopened = Exported("reopened.json");
    ASSERT_FALSE(reopened.empty()) << (m_warnings.empty() ? "" : m_warnings.front());
    EXPECT_FALSE(reopened.contains("identity"));
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Up and Down in the command line walk the commands entered in this run, as in a terminal: Up
// from the newest back, Down forward and past the newest to the line as typed; a command the
// dialog refused is there too, and one recalled is sent with Enter.
TEST_F(QtConsoleTest, UpAndDownWalkTheCommandsEntered) {
    ASSERT_TRUE(StartDialog());
    ASSERT_NE(OpenConsole(), nullptr);
    Type("at+ver");  // refused: the port is closed
    ASSERT_TRUE(LoadFromSimulator()) << Log();
    for (const char* command : {"at+csq", "ati", "ati"}) {
        Type(command);
        ASSERT_TRUE(Shows(std::string(command) + ": OK")) << Transcript();
        ASSERT_TRUE(Ready());
    }
    QLineEdit* line = m_desktop->Console()->CommandLine();
    ASSERT_TRUE(line->text().isEmpty());
    QTest::keyClicks(line, QStringLiteral("AT+"));
    const std::pair<Qt::Key, const char*> walk[] = {
        {Qt::Key_Up, "ati"},   {Qt::Key_Up, "at+csq"},  {Qt::Key_Up, "at+ver"},
        {Qt::Key_Up, "at+ver"}, {Qt::Key_Down, "at+csq"}, {Qt::Key_Down, "ati"},
        {Qt::Key_Down, "AT+"},  {Qt::Key_Down, "AT+"},    {Qt::Key_Up, "ati"},
    };
    for (const auto& [key, shown] : walk) EXPECT_EQ(Press(key), shown) << Transcript();
    EXPECT_EQ(line->cursorPosition(), 3);
    const size_t sent = Transcript().size();
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return Transcript().find("ati: OK", sent) != std::string::npos; }))
        << Transcript();
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(Press(Qt::Key_Up), "ati");
}

// The history's bound shows in the view: the lines it dropped leave the top, a note says how
// many, a reader's place moves with the lines it was on, and a saved file begins with the note.
TEST(QtLineViewTest, LinesTheHistoryDropsLeaveTheViewWithANote) {
    auto recorder = std::make_shared<trace::WireRecorder>(10 * 35);  // ten lines "TX nnnn"
    auto send = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d", i);
            recorder->Record(WireEvent::Sent, text);
        }
    };
    std::string saved;
    desktop::Prompts prompts;
    prompts.saveFileName = [](QWidget*, const QString&, const QString&, const QString&) {
        return QStringLiteral("chosen.trace");
    };
    desktop::LineViewWindow lineView(
        recorder, prompts,
        [&](const QString& path, const std::string& content) {
            saved = path.toStdString() + ":" + content;
            return true;
        },
        nullptr);
    lineView.resize(500, 150);  // room for a few lines only
    send(0, 10);
    lineView.show();
    QPlainTextEdit* lines = lineView.Lines();
    ASSERT_EQ(lines->blockCount(), 10);
    EXPECT_EQ(lineView.Status()->text().toStdString(), desktop::txt::kLineViewPortClosed.english);

    struct Step {
        int sent;            // lines sent so far
        int place;           // the line at the top of the view before the step; -1: the end
        const char* first;   // the view's first line after it
        int placeAfter;      // where the view stands after it; -1: its end
    };
    const Step steps[] = {
        {12, 5, "TX 0002", 3},    // two dropped: the view moves up by as many
        {14, -1, "TX 0004", -1},  // at the end it stays at the end
        {40, 4, "TX 0030", 0},    // more than the whole history between two looks
    };
    for (const Step& step : steps) {
        QScrollBar* bar = lines->verticalScrollBar();
        ASSERT_GT(bar->maximum(), step.place);
        bar->setValue(step.place < 0 ? bar->maximum() : step.place);
        send(recorder->LinesFrom(0).first + recorder->LinesFrom(0).lines.size(), step.sent);
        lineView.Refresh();
        EXPECT_EQ(lines->toPlainText(), ViewText(*recorder)) << step.sent;
        EXPECT_TRUE(lines->document()->firstBlock().text().endsWith(QString::fromLatin1(step.first)))
            << lines->document()->firstBlock().text().toStdString();
        EXPECT_EQ(bar->value(), step.placeAfter < 0 ? bar->maximum() : step.placeAfter) << step.sent;
        const std::string note = std::to_string(step.sent - 10) + " earlier lines were dropped";
        EXPECT_NE(lineView.Status()->text().toStdString().find(note), std::string::npos)
            << lineView.Status()->text().toStdString();
    }
    lineView.SaveAs();
    EXPECT_TRUE(saved.starts_with(
        "chosen.trace:30 earlier lines were dropped: the last 1 MiB is kept.\n"))
        << saved;
    EXPECT_TRUE(saved.ends_with(" TX 0039\n")) << saved;
}

}  // namespace
}  // namespace qttest
