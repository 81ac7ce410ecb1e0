/*
 * Runs the main dialog without a screen and, if a test asks for it, a simulated unit beside it.
 * SetUp installs the window system and view factory that the dialog is created with; a test then
 * starts the dialog and the simulator and drives the form through the headless user. The jobs run
 * while the test goes on, so results are awaited by polling the dialog's state and log. TearDown
 * takes everything down in the reverse order of need.
 */
#include "support/DialogFixture.h"

#include <cstring>

#include "texts/Texts.h"
#include "params/ParamTable.h"
#include "platform/Kernel.h"

namespace apptest {

JobTimings ShortTimings() {
    JobTimings timings;
    timings.bootKeyPeriodMs = 50;
    timings.firstTestMs = 1000;
    timings.firstTestTries = 3;
    timings.noEchoMs = 1000;
    timings.noEchoTries = 3;
    timings.secondTestMs = 1000;
    timings.secondTestTries = 3;
    timings.reportMs = 3000;
    timings.writeMs = 1500;
    timings.factoryMs = 1500;
    timings.pauseMs = 50;
    return timings;
}

SimOptions QuickSimOptions() {
    SimOptions options;
    options.pace = false;
    options.latencyMs = 0;
    options.bootWindowMs = 10000;
    return options;
}

// Overlapping matches count too, because the search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The condition is tested before the clock, so it is looked at even with a timeout of 0. After the
// deadline it is tested once more, so that one which came true at the last moment still counts.
bool WaitUntil(const std::function<bool()>& cond, uint32_t timeoutMs) {
    const uint64_t end = platform::NowMs() + timeoutMs;
    while (!cond()) {
        if (platform::NowMs() > end) return cond();
        platform::SleepMs(5);
    }
    return true;
}

void DialogFixture::SetUp() {
    platform::InstallWindowSystem(&m_ui);
    platform::InstallDialogViewFactory(&m_viewFactory);
    // The table is the program's one global store; every test starts from a fresh program.
    std::memset(g_ParamTable, 0, sizeof g_ParamTable);
    g_bChinese = false;
}

// The dialog goes first, while the simulator and the window system it uses still exist. The
// installed pointers are cleared last, since they point at members that die with the fixture.
void DialogFixture::TearDown() {
    DestroyDialog();
    m_sim.reset();
    m_ui.Stop();
    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
}

bool DialogFixture::StartDialog(uint16_t langId, const JobTimings& timings) {
    return StartDialogOn(platform::MakeSystemSerialDriver(), timings, langId);
}

// Everything is set before Create, so that the dialog finds its timings, language and port sources
// in place when it builds itself.
bool DialogFixture::StartDialogOn(std::shared_ptr<platform::SerialDriver> driver,
                                  const JobTimings& timings, uint16_t langId) {
    m_dialog = std::make_unique<CConfigDlg>(std::move(driver));
    m_dialog->SetTimings(timings);
    m_dialog->SetLangIdOverride(langId);
    m_dialog->SetPortListSource(m_portSource);
    // Unless a test follows the ports, a port that goes away is the device gone at any stage.
    m_dialog->SetPortReturnSource(m_returnSource ? m_returnSource : [] {
        return std::unique_ptr<ports::PortListSource>();
    });
    m_user = std::make_unique<platform::HeadlessDialogUser>(*m_dialog);
    return m_dialog->Create();
}

bool DialogFixture::StartSimulator(const SimOptions& options, SimObserver* observer) {
    m_sim = std::make_unique<DtuSimulator>(options);
    // The observer is attached before the start so that it misses nothing of the unit's first
    // steps.
    if (observer != nullptr) m_sim->SetObserver(observer);
    return m_sim->Start();
}

std::string DialogFixture::SimPath() const {
    return m_sim ? m_sim->PortPath() : std::string();
}

bool DialogFixture::ClickOpen() {
    return ClickOpen(SimPath());
}

bool DialogFixture::ClickOpen(const std::string& portText) {
    // The button is clicked only if the text could be typed; otherwise an earlier port text would
    // be opened.
    return m_user->Retype(IDC_COMBO_PORT, portText) && m_user->Click(IDC_BUTTON_OPEN);
}

bool DialogFixture::OpenPortAndEnterConfig() {
    if (!ClickOpen()) return false;
    // Idle alone proves little, as a job that failed also ends. The label in the log shows that a
    // report was read.
    return WaitIdle() && Log().find("Access Point Name:") != std::string::npos;
}

bool DialogFixture::WaitIdle(uint32_t timeoutMs) {
    // Both conditions are needed: the job must have ended and the form must accept clicks again.
    // IDOK stands for all the command buttons.
    return WaitUntil([this] { return !m_dialog->IsJobRunning() && m_user->IsEnabled(IDOK); },
                     timeoutMs);
}

bool DialogFixture::WaitForLog(const std::string& text, uint32_t timeoutMs) {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeoutMs);
}

std::string DialogFixture::Log() const {
    return m_dialog ? m_dialog->LogText() : std::string();
}

// The user object was built on the dialog, so it is dropped before it. Calling this again, or with
// no dialog created, does nothing.
void DialogFixture::DestroyDialog() {
    m_user.reset();
    m_dialog.reset();
}

}  // namespace apptest
