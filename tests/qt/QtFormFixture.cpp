/*
 * Runs a real CConfigDlg in a Qt window on the test's own thread. SetUp installs the window system
 * and view factory, which must be in place before StartDialog creates the dialog. The pumping
 * helpers then handle events until a condition holds or time runs out, while Click and Retype act
 * on the widgets.
 */
#include "QtFormFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "texts/Texts.h"
#include "params/ParamTable.h"
#include "platform/Kernel.h"
#include "platform/dialog/DialogConstants.h"

namespace qttest {

void QtFormFixture::SetUp() {
    platform::InstallWindowSystem(&m_ui);
    platform::InstallDialogViewFactory(&m_views);
    std::memset(g_ParamTable, 0, sizeof g_ParamTable);
    g_bChinese = false;
}

void QtFormFixture::TearDown() {
    // The dialog goes first, while the window system and view factory it was created with are
    // still installed.
    DestroyDialog();
    m_sim.reset();
    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
}

bool QtFormFixture::StartDialog(uint16_t langId, const JobTimings& timings) {
    m_dialog = m_serialDriver ? std::make_unique<CConfigDlg>(m_serialDriver)
                              : std::make_unique<CConfigDlg>();
    m_dialog->SetTimings(timings);
    m_dialog->SetLangIdOverride(langId);
    m_dialog->SetObserver(m_pObserver);
    m_dialog->SetPortListSource(m_pPortSource);
    return m_dialog->Create();
}

bool QtFormFixture::StartSimulator(const SimOptions& options) {
    m_sim = std::make_unique<DtuSimulator>(options);
    return m_sim->Start();
}

void QtFormFixture::DestroyDialog() {
    m_dialog.reset();
}

bool QtFormFixture::PumpUntil(const std::function<bool()>& cond, uint32_t timeoutMs) {
    // Also looks on a short clock: conditions on the simulator change without waking the GUI.
    constexpr uint32_t kLookMs = 5;
    const uint64_t end = platform::NowMs() + timeoutMs;
    // The deadline is checked only after a failed look, so cond gets a look even with a timeout of
    // 0.
    while (!m_ui.WaitPumping(cond, kLookMs)) {
        if (platform::NowMs() >= end) return false;
    }
    return true;
}

void QtFormFixture::Pump(uint32_t ms) {
    m_ui.WaitPumping([] { return false; }, ms);
}

platform::QtDialogView& QtFormFixture::view() const {
    return dynamic_cast<platform::QtDialogView&>(*m_dialog->GetView());
}

void QtFormFixture::Click(int id) {
    QWidget* target = widget(id);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(target, nullptr) << id;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
}

void QtFormFixture::Retype(int id, const std::string& text) {
    QLineEdit* edit = widget<QLineEdit>(id);
    if (auto* combo = widget<QComboBox>(id)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    // Backspace deletes the selection, so an empty text still clears the field although keyClicks
    // then sends nothing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

bool QtFormFixture::WaitIdle() {
    return PumpUntil([this] { return !m_dialog->IsJobRunning() && widget(IDOK)->isEnabled(); });
}

}  // namespace qttest
