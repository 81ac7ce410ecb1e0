// The dialog's road clicked through the real widgets against a simulated unit, the greying of
// the command buttons during each job, and job threads' control calls reaching the GUI thread.
// With QUENLO_SCREENSHOT_DIR set, the filled form is also saved as quenlo-en.png and
// quenlo-zh.png there.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "QtFormFixture.h"
#include "res/ControlIds.h"
#include "platform/dialog/DialogConstants.h"

namespace qttest {
namespace {

// Records every change of the enabled state of the watched widgets, by control ID.
class EnabledRecorder : public QObject {
public:
    void Watch(QWidget* widget, int id) {
        m_ids[widget] = id;
        widget->installEventFilter(this);
    }
    std::vector<bool> Changes(int id) const {
        const auto it = m_changes.find(id);
        return it != m_changes.end() ? it->second : std::vector<bool>{};
    }
    void Clear() { m_changes.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            auto* widget = static_cast<QWidget*>(watched);
            m_changes[m_ids[widget]].push_back(widget->isEnabled());
        }
        return false;
    }

private:
    std::map<QWidget*, int> m_ids;
    std::map<int, std::vector<bool>> m_changes;
};

constexpr int kCommandButtons[] = {IDOK, IDC_BUTTON_CLEAR, IDC_BUTTON_LOAD, IDCANCEL,
                                   IDC_BUTTON_FACTORY};

class QtRoadTest : public QtFormFixture {
protected:
    void WatchButtons() {
        for (int id : kCommandButtons)
            m_recorder.Watch(widget(id), id);
        m_recorder.Watch(widget(IDC_BUTTON_OPEN), IDC_BUTTON_OPEN);
    }
    // The five command buttons were greyed and enabled again since the last check; the
    // open/close button stayed usable.
    void ExpectGreyedDuringJob() {
        for (int id : kCommandButtons) {
            EXPECT_EQ(m_recorder.Changes(id), (std::vector<bool>{false, true})) << id;
        }
        EXPECT_TRUE(m_recorder.Changes(IDC_BUTTON_OPEN).empty());
        m_recorder.Clear();
    }
    bool WaitForLog(const std::string& text) {
        return PumpUntil([&] { return Log().find(text) != std::string::npos; });
    }

    EnabledRecorder m_recorder;
};

TEST_F(QtRoadTest, RoadThroughTheWidgetsGreysTheButtonsDuringEachJob) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    WatchButtons();

    // Open: the configuration-mode job brings the unit's report into the form.
    Retype(IDC_COMBO_PORT, m_sim->PortPath());
    Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(WaitForLog("Access Point Name:")) << Log();
    ASSERT_TRUE(WaitIdle());
    ExpectGreyedDuringJob();
    EXPECT_EQ(widget<QPushButton>(IDC_BUTTON_OPEN)->text(), "Close COM");
    const SimParameters before = m_sim->Parameters();
    EXPECT_EQ(widget<QLineEdit>(IDC_EDIT_RETRY)->text().toStdString(),
              std::to_string(before.retryTimes));

    // Enter in an edit saves and leaves the dialog open.
    const int retry = before.retryTimes == 7 ? 6 : 7;
    Retype(IDC_EDIT_RETRY, std::to_string(retry));
    QTest::keyClick(widget(IDC_EDIT_RETRY), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return m_sim->Parameters().retryTimes == retry; })) << Log();
    ASSERT_TRUE(WaitIdle());
    ExpectGreyedDuringJob();
    EXPECT_TRUE(view().IsVisible());

    // Load reads the report again; Factory resets the unit and reloads.
    const size_t logBeforeLoad = Log().size();
    Click(IDC_BUTTON_LOAD);
    ASSERT_TRUE(PumpUntil(
        [&] { return Log().find("Access Point Name:", logBeforeLoad) != std::string::npos; }));
    ASSERT_TRUE(WaitIdle());
    ExpectGreyedDuringJob();

    Click(IDC_BUTTON_FACTORY);
    ASSERT_TRUE(WaitForLog("Factory Success")) << Log();
    ASSERT_TRUE(WaitIdle());
    ExpectGreyedDuringJob();
    EXPECT_EQ(widget<QLineEdit>(IDC_EDIT_RETRY)->text().toStdString(),
              std::to_string(m_sim->Parameters().retryTimes));

    // Clear empties the pane; the open/close button closes the port; Esc quits.
    Click(IDC_BUTTON_CLEAR);
    EXPECT_TRUE(widget<QPlainTextEdit>(IDC_EDIT_LOG)->toPlainText().isEmpty());
    Click(IDC_BUTTON_OPEN);
    EXPECT_EQ(Log(), ">>> COM Closed \r\n");
    EXPECT_EQ(widget<QPushButton>(IDC_BUTTON_OPEN)->text(), "Open COM");
    QTest::keyClick(widget(IDC_EDIT_LOG), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->IsEnded());
    EXPECT_FALSE(view().IsVisible());
}

TEST_F(QtRoadTest, EscAndTheCloseBoxAreRefusedWhileAJobRuns) {
    ASSERT_TRUE(StartDialog());
    // A unit that enters configuration mode but never answers keeps the job busy for seconds.
    SimOptions silent = apptest::QuickSimOptions();
    silent.faults.silent = true;
    ASSERT_TRUE(StartSimulator(silent));
    Retype(IDC_COMBO_PORT, m_sim->PortPath());
    Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(PumpUntil([&] { return !widget(IDCANCEL)->isEnabled(); }));

    QTest::keyClick(widget(IDC_EDIT_LOG), Qt::Key_Escape);
    view().Window()->close();
    Pump(50);
    EXPECT_FALSE(m_dialog->IsEnded());
    EXPECT_TRUE(view().IsVisible());

    // Closing the port stops the job; then the close box ends the dialog.
    Click(IDC_BUTTON_OPEN);
    ASSERT_TRUE(WaitIdle());
    view().Window()->close();
    EXPECT_TRUE(m_dialog->IsEnded());
}

TEST_F(QtRoadTest, JobThreadControlCallsRunOnTheGuiThread) {
    ASSERT_TRUE(StartDialog());
    QThread* const gui = QThread::currentThread();
    std::vector<QThread*> seen;
    QObject::connect(widget<QLineEdit>(IDC_EDIT_RETRY), &QLineEdit::textChanged,
                     [&] { seen.push_back(QThread::currentThread()); });
    QObject::connect(widget<QPlainTextEdit>(IDC_EDIT_LOG), &QPlainTextEdit::textChanged,
                     [&] { seen.push_back(QThread::currentThread()); });

    std::atomic<bool> done{false};
    std::thread job([&] {
        m_dialog->SetBusy(true);
        m_dialog->m_editRetry.SetWindowText("42");
        m_dialog->AddLog("from a job\r\n");
        m_dialog->SetBusy(false);
        done = true;
    });
    // The GUI thread keeps handling events while the job's calls come in.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    job.join();

    EXPECT_EQ(widget<QLineEdit>(IDC_EDIT_RETRY)->text(), "42");
    EXPECT_EQ(widget<QPlainTextEdit>(IDC_EDIT_LOG)->toPlainText(), "from a job\n");
    EXPECT_TRUE(widget(IDOK)->isEnabled());
    ASSERT_FALSE(seen.empty());
    for (QThread* thread : seen)
        EXPECT_EQ(thread, gui);
}

TEST_F(QtRoadTest, ScreenshotsOfTheFilledForm) {
    const QString folder = qEnvironmentVariable("QUENLO_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QUENLO_SCREENSHOT_DIR not set";
    const std::pair<uint16_t, const char*> shots[] = {{kEnglish, "quenlo-en.png"},
                                                      {kChinese, "quenlo-zh.png"}};
    for (const auto& [langId, file] : shots) {
        ASSERT_TRUE(StartDialog(langId));
        ASSERT_TRUE(StartSimulator());
        Retype(IDC_COMBO_PORT, "COM3");
        Retype(IDC_COMBO_PORT, m_sim->PortPath());
        Click(IDC_BUTTON_OPEN);
        ASSERT_TRUE(
            PumpUntil([&] { return Log().find("Access Point Name:") != std::string::npos; }));
        ASSERT_TRUE(WaitIdle());
        Pump(100);
        EXPECT_TRUE(view().Window()->grab().save(folder + "/" + file));
        DestroyDialog();
        m_sim.reset();
    }
}

}  // namespace
}  // namespace qttest
