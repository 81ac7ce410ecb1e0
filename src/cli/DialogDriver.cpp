#include "cli/DialogDriver.h"

#include <algorithm>

#include "app/ControlIds.h"
#include "app/Texts.h"
#include "cli/FormFilling.h"
#include "platform/Kernel.h"
#include "platform/SerialDriver.h"
#include "platform/Window.h"
#include "platform/dialog/DialogConstants.h"

namespace cli {

namespace {

// The headless user's hands on the form.
class HeadlessFormHands final : public FormHands {
public:
    explicit HeadlessFormHands(platform::HeadlessDialogUser& user) : m_user(user) {}
    bool Retype(int id, const std::string& text) override { return m_user.Retype(id, text); }
    bool SelectItem(int id, int index) override { return m_user.SelectItem(id, index); }
    bool Click(int id) override { return m_user.Click(id); }
    std::string Text(int id) const override { return m_user.Text(id); }
    bool IsEnabled(int id) const override { return m_user.IsEnabled(id); }
    int Check(int id) const override { return m_user.Check(id); }
    std::vector<std::string> Items(int id) const override { return m_user.Items(id); }
    int CurSel(int id) const override { return m_user.CurSel(id); }

private:
    platform::HeadlessDialogUser& m_user;
};

// A job told to stop by the closing of the port ends at its next wait, which the closing wakes;
// this bound only guards against a job that hangs.
constexpr uint32_t kStopBoundMs = 30000;

}  // namespace

DialogDriver::DialogDriver(DriverSettings settings) : m_settings(std::move(settings)) {}

DialogDriver::~DialogDriver() {
    if (m_dialog) {
        ClosePort();
        m_user.reset();
        m_dialog.reset();
    }
}

ExitCode DialogDriver::OpenAndLoad() {
    m_dialog = m_settings.serialDriver ? std::make_unique<CConfigDlg>(m_settings.serialDriver)
                                       : std::make_unique<CConfigDlg>();
    m_dialog->UseParamTable(m_paramTable);
    m_dialog->SetTimings(m_settings.timings);
    m_dialog->SetLangIdOverride(m_settings.langId);
    m_dialog->SetObserver(this);
    m_user = std::make_unique<platform::HeadlessDialogUser>(*m_dialog);
    if (!m_dialog->Create()) {
        m_error = "the dialog could not be created";
        return ExitCode::Failure;
    }
    const int shownBefore = m_nParamsShown.load();
    if (!m_user->Retype(IDC_COMBO_PORT, m_settings.portText) || !m_user->Click(IDC_BUTTON_OPEN)) {
        m_error = "the open button could not be used";
        return ExitCode::Failure;
    }
    // A successful opening starts the configuration-mode job within the click.
    if (!m_dialog->IsJobRunning()) return ExitCode::PortNotOpened;
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    return LoadResult(shownBefore);
}

ExitCode DialogDriver::LoadResult(int shownBefore) const {
    if (m_nParamsShown.load() <= shownBefore || m_bReportIncomplete.load())
        return ExitCode::LoadFailed;
    return ExitCode::Ok;
}

std::optional<ExitCode> DialogDriver::WaitForConfigMode() {
    switch (WaitForIdle(m_settings.configTimeoutMs)) {
        case WaitEnd::TimedOut:
            m_error = "no configuration mode within the time-out";
            return StopWith(ExitCode::NoConfigMode);
        case WaitEnd::Interrupted:
            return StopWith(ExitCode::Interrupted);
        case WaitEnd::DeviceGone:
            return StopWith(ExitCode::PortNotOpened);
        case WaitEnd::Idle:
            break;
    }
    return std::nullopt;
}

ExitCode DialogDriver::Save(const std::vector<SlotAssignment>& assignments) {
    // A unit that restarted is being brought into configuration mode again: its report fills
    // the form first, and the values go into the form after it.
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    for (const SlotAssignment& assignment : assignments) {
        if (!PutIntoControl(assignment)) return ExitCode::Usage;
        m_dialog->SetEntryEncoding(assignment.slot->slot, assignment.encoding);
    }
    {
        std::lock_guard lock(m_writesMutex);
        m_writes.clear();
    }
    if (!m_user->Click(IDOK)) {
        m_error = "the Save button could not be used";
        return ExitCode::Failure;
    }
    if (const std::optional<ExitCode> stopped = WaitForJobEnd()) return *stopped;
    const std::vector<WriteOutcome> writes = Writes();
    const bool allConfirmed = std::all_of(writes.begin(), writes.end(),
                                          [](const WriteOutcome& w) { return w.outcome == SlotOutcome::Confirmed; });
    return allConfirmed ? ExitCode::Ok : ExitCode::WriteNotConfirmed;
}

ExitCode DialogDriver::Factory() {
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    m_bFactoryConfirmed = false;
    m_bReportIncomplete = false;
    const int shownBefore = m_nParamsShown.load();
    if (!m_user->Click(IDC_BUTTON_FACTORY)) {
        m_error = "the Factory button could not be used";
        return ExitCode::Failure;
    }
    // The factory job hands over to the Load job: no job runs once both have ended.
    if (const std::optional<ExitCode> stopped = WaitForJobEnd()) return *stopped;
    if (!m_bFactoryConfirmed) return ExitCode::WriteNotConfirmed;
    return LoadResult(shownBefore);
}

void DialogDriver::ClosePort() {
    // The button's caption tells whether the port is open, as it tells the user.
    if (m_user && m_user->Text(IDC_BUTTON_OPEN) == txt::kCloseCom.Pick())
        m_user->Click(IDC_BUTTON_OPEN);
}

std::vector<ParamRow> DialogDriver::Params() const {
    return ReadParamRows(m_paramTable);
}

std::vector<WriteOutcome> DialogDriver::Writes() const {
    std::lock_guard lock(m_writesMutex);
    return m_writes;
}

void DialogDriver::OnLogAdded(const std::string& text) {
    if (text == txt::kFactoryDone.Pick()) m_bFactoryConfirmed = true;
    if (text == txt::kDeviceGone.Pick()) {
        m_bDeviceGone = true;
        platform::WakeWaiters();  // a wait of the driver ends at once
    }
    if (text == txt::kEnteredConfig.Pick()) m_stage = EntryStage::ConfigMode;
    if (text == txt::kTestAtOk.Pick()) m_stage = EntryStage::AtAnswered;
    if (m_settings.onLog) m_settings.onLog(text);
}

void DialogDriver::OnParamsShown() {
    ++m_nParamsShown;
}

void DialogDriver::OnReportTaken(bool complete) {
    m_bReportIncomplete = !complete;
}

void DialogDriver::OnParamWritten(int slot, SlotOutcome outcome) {
    std::lock_guard lock(m_writesMutex);
    for (WriteOutcome& write : m_writes) {
        if (write.slot != slot) continue;
        write.outcome = outcome;
        return;
    }
    m_writes.push_back({slot, outcome});
}

DialogDriver::WaitEnd DialogDriver::WaitForIdle(std::optional<uint32_t> timeoutMs,
                                                bool interruptible) {
    const auto idle = [&] { return !m_dialog->IsJobRunning(); };
    const auto stopAsked = [&] { return interruptible && Interrupted(); };
    // A wait that cannot be interrupted (the end of a stop) lets the job record the outcome of
    // what it had under way, even after the device went away: its waits end at once then.
    const auto gone = [&] { return interruptible && m_bDeviceGone; };
    platform::Ui().WaitPumping([&] { return idle() || gone() || stopAsked(); },
                               timeoutMs.value_or(platform::kInfinite));
    // A job that the device's going away ended has ended at once: that is why it is idle.
    if (gone()) return WaitEnd::DeviceGone;
    if (idle()) return WaitEnd::Idle;
    return stopAsked() ? WaitEnd::Interrupted : WaitEnd::TimedOut;
}

std::optional<ExitCode> DialogDriver::WaitForJobEnd() {
    switch (WaitForIdle(std::nullopt)) {
        case WaitEnd::Interrupted:
            return StopWith(ExitCode::Interrupted);
        case WaitEnd::DeviceGone:
            return StopWith(ExitCode::PortNotOpened);
        default:
            return std::nullopt;
    }
}

bool DialogDriver::Interrupted() const {
    return m_settings.interrupted && m_settings.interrupted();
}

ExitCode DialogDriver::StopWith(ExitCode code) {
    ClosePort();
    WaitForIdle(kStopBoundMs, /*interruptible=*/false);
    return code;
}

bool DialogDriver::PutIntoControl(const SlotAssignment& assignment) {
    HeadlessFormHands hands(*m_user);
    return cli::PutIntoControl(hands, assignment, m_error);
}

}  // namespace cli
