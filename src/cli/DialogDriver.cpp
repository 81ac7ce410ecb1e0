#include "cli/DialogDriver.h"

#include <algorithm>

#include "res/ControlIds.h"
#include "texts/Texts.h"
#include "params/ParamTable.h"
#include "params/SlotType.h"
#include "platform/Kernel.h"
#include "platform/SerialDriver.h"
#include "platform/Window.h"
#include "platform/dialog/DialogConstants.h"
#include "platform/headless/MessageBoxSinks.h"
#include "profile/FormFilling.h"

namespace cli {

namespace {

// The headless user's hands on the form.
class HeadlessFormHands final : public profile::FormHands {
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

// Logged when encode-hex is to change while HEX SMS mode goes (or stays) off: the form greys
// the box then, so it takes two Saves, as it takes a user.
constexpr TextPair kEncodeHexDetour{
    "对HEX短信进行编码与解码只能在HEX短信方式下设置：先打开HEX短信方式，设置后再关闭\r\n",
    "encode-hex can be set only while hex-sms is 1: hex-sms is set to 1 for it, then back to "
    "0\r\n"};

// A job told to stop by the closing of the port ends at its next wait, which the closing wakes;
// this bound only guards against a job that hangs.
constexpr uint32_t kStopBoundMs = 30000;

}  // namespace

constexpr const char* kRestartOverdue =
    "the unit restarted and did not come back into configuration mode within the time-out";

DialogDriver::DialogDriver(DriverSettings settings) : m_settings(std::move(settings)) {}

namespace {

// The message boxes of the headless window systems the drivers run on; null under any other
// (tests of their own).
platform::MessageBoxSinks* Sinks() {
    return dynamic_cast<platform::MessageBoxSinks*>(&platform::Ui());
}

}  // namespace

DialogDriver::~DialogDriver() {
    if (m_dialog) {
        ClosePort();
        if (platform::MessageBoxSinks* sinks = Sinks())
            sinks->SetMessageBoxSink(m_dialog->GetSafeHwnd(), nullptr);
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
    // A message box of this dialog's (from its port's threads) is a line of its log, so that
    // on a run of several units it carries its port like every other line.
    if (platform::MessageBoxSinks* sinks = Sinks()) {
        sinks->SetMessageBoxSink(m_dialog->GetSafeHwnd(), [this](const std::string& line) {
            if (m_settings.onLog) m_settings.onLog(line + "\r\n");
        });
    }
    const int shownBefore = m_nParamsShown.load();
    if (!m_user->Retype(IDC_COMBO_PORT, m_settings.portText) || !m_user->Click(IDC_BUTTON_OPEN)) {
        m_error = "the open button could not be used";
        return ExitCode::Failure;
    }
    // A successful opening starts the configuration-mode job within the click.
    if (!m_dialog->IsJobRunning()) return ExitCode::PortNotOpened;
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    const ExitCode loaded = LoadResult(shownBefore);
    // The job gave up on "at" before the time-out: a unit that announced configuration mode and
    // then answered nothing is as silent as one that never announced it.
    if (loaded == ExitCode::LoadFailed && m_stage.load() == EntryStage::ConfigMode) {
        m_error = "no answer in configuration mode";
        return ExitCode::NoConfigMode;
    }
    return loaded;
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
        case WaitEnd::RestartOverdue:
            m_error = kRestartOverdue;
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

ExitCode DialogDriver::Save(const std::vector<profile::SlotAssignment>& assignments) {
    // A unit that restarted is being brought into configuration mode again: its report fills
    // the form first, and the values go into the form after it.
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    {
        std::lock_guard lock(m_writesMutex);
        m_writes.clear();
    }
    std::vector<profile::SlotAssignment> first = assignments;
    const std::optional<profile::SlotAssignment> hexSmsOff = DetourForEncodeHex(first);
    const ExitCode code = SaveOnce(first);
    if (code != ExitCode::Ok || !hexSmsOff) return code;
    return SaveOnce({*hexSmsOff});
}

std::optional<profile::SlotAssignment> DialogDriver::DetourForEncodeHex(
    std::vector<profile::SlotAssignment>& assignments) {
    const auto find = [&](int slot) {
        return std::find_if(
            assignments.begin(), assignments.end(),
            [slot](const profile::SlotAssignment& a) { return a.slot->slot == slot; });
    };
    const auto encodeHex = find(PARAM_ENCODE_HEX);
    if (encodeHex == assignments.end()) return std::nullopt;
    const auto hexSms = find(PARAM_HEX_SMS);
    const std::string hexSmsWanted = hexSms != assignments.end()
                                         ? hexSms->value
                                         : std::to_string(m_user->Check(IDC_CHECK_HEXSMS));
    if (hexSmsWanted == "1") return std::nullopt;
    // The box is greyed while HEX SMS is off: a value the unit already holds needs no detour.
    if (!ValueDiffers(PARAM_ENCODE_HEX, encodeHex->value, m_dialog->StoredText(PARAM_ENCODE_HEX))) {
        assignments.erase(encodeHex);
        return std::nullopt;
    }
    const profile::SlotAssignment on{&profile::SlotNameOf(PARAM_HEX_SMS), "1", std::nullopt};
    if (hexSms != assignments.end()) {
        hexSms->value = on.value;
    } else {
        assignments.push_back(on);
        profile::SortBySaveOrder(assignments);
    }
    m_dialog->AddLog(kEncodeHexDetour.Pick());
    return profile::SlotAssignment{on.slot, "0", std::nullopt};
}

ExitCode DialogDriver::SaveOnce(const std::vector<profile::SlotAssignment>& assignments) {
    // The values are typed and checked, and Save is clicked, in one call on the window thread,
    // as a person's typing happens there, rather than in a call for each control.
    bool typed = false;
    bool fit = false;
    bool clicked = false;
    m_dialog->InvokeOnWindowThread([&] {
        typed = true;
        for (const profile::SlotAssignment& assignment : assignments) {
            typed = PutIntoControl(assignment);
            if (!typed) return;
            m_dialog->SetEntryEncoding(assignment.slot->slot, assignment.encoding);
            m_dialog->MarkEntryWanted(assignment.slot->slot);
        }
        // What the Save job would refuse, refused here, so that nothing is sent (the log names
        // the field and what it takes).
        fit = m_dialog->EntriesFitTheirSlots();
        if (fit) clicked = m_user->Click(IDOK);
    });
    if (!typed) return ExitCode::ProfileRefused;
    if (!fit) {
        m_error = "a value was refused before sending; nothing was sent";
        return ExitCode::ProfileRefused;
    }
    if (!clicked) {
        m_error = "the Save button could not be used";
        return ExitCode::Failure;
    }
    if (const std::optional<ExitCode> stopped = WaitForJobEnd()) return *stopped;
    const std::vector<WriteOutcome> writes = Writes();
    const bool allConfirmed = std::all_of(writes.begin(), writes.end(),
                                          [](const WriteOutcome& w) { return IsConfirmed(w.outcome); });
    return allConfirmed ? ExitCode::Ok : ExitCode::WriteNotConfirmed;
}

ExitCode DialogDriver::Verify(const std::vector<profile::SlotAssignment>& assignments) {
    m_bReportIncomplete = false;
    const int shownBefore = m_nParamsShown.load();
    if (const std::optional<ExitCode> stopped = RunButton(IDC_BUTTON_LOAD, "Load")) return *stopped;
    if (const ExitCode loaded = LoadResult(shownBefore); loaded != ExitCode::Ok) return loaded;
    std::string differing;
    for (const profile::SlotAssignment& assignment : assignments) {
        const int slot = assignment.slot->slot;
        const std::string stored = m_dialog->StoredText(slot);
        const std::optional<std::string> shown =
            profile::FormEntryOfStoredValue(*assignment.slot, stored);
        if (shown && !ValueDiffers(slot, assignment.value, *shown)) continue;
        differing += std::string(differing.empty() ? "" : "; ") + assignment.slot->name + " is \"" +
                     stored + "\", not \"" + assignment.value + "\"";
    }
    m_verifyDifferences = differing;
    return differing.empty() ? ExitCode::Ok : ExitCode::WriteNotConfirmed;
}

ExitCode DialogDriver::Factory() {
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    m_bFactoryConfirmed = false;
    m_bReportIncomplete = false;
    const int shownBefore = m_nParamsShown.load();
    // The factory job hands over to the Load job: no job runs once both have ended.
    if (const std::optional<ExitCode> stopped = RunButton(IDC_BUTTON_FACTORY, "Factory"))
        return *stopped;
    if (!m_bFactoryConfirmed) return ExitCode::WriteNotConfirmed;
    // The reset was confirmed and its reload did not come: the unit's values are unknown.
    if (m_dialog->ParamsStaleCause() == CConfigDlg::StaleCause::FactoryReset)
        return ExitCode::LoadFailed;
    return LoadResult(shownBefore);
}

ExitCode DialogDriver::Ask(const std::vector<std::string>& commands) {
    if (const std::optional<ExitCode> stopped = WaitForConfigMode()) return *stopped;
    {
        std::lock_guard lock(m_writesMutex);
        m_answers.clear();
    }
    bool started = false;
    // The console is the window thread's, as a typed command would be.
    const bool ran = m_dialog->InvokeOnWindowThread([&] { started = m_dialog->StartAsk(commands); });
    if (!ran || !started) {
        m_error = "the dialog sent nothing";
        return ExitCode::Failure;
    }
    if (const std::optional<ExitCode> stopped = WaitForJobEnd()) return *stopped;
    const std::vector<AskAnswer> answers = Answers();
    const bool allOk = answers.size() == commands.size() &&
                       std::all_of(answers.begin(), answers.end(), [](const AskAnswer& answer) {
                           return answer.result == AskResult::Ok;
                       });
    return allOk ? ExitCode::Ok : ExitCode::WriteNotConfirmed;
}

std::vector<AskAnswer> DialogDriver::Answers() const {
    std::lock_guard lock(m_writesMutex);
    return m_answers;
}

void DialogDriver::OnAskAnswered(const AskAnswer& answer) {
    std::lock_guard lock(m_writesMutex);
    m_answers.push_back(answer);
}

void DialogDriver::ClosePort() {
    // The button's caption tells whether the port is open, as it tells the user.
    if (m_user && m_user->Text(IDC_BUTTON_OPEN) == txt::kCloseCom.Pick())
        m_user->Click(IDC_BUTTON_OPEN);
}

std::vector<profile::ParamRow> DialogDriver::Params() const {
    return profile::ReadParamRows(m_paramTable);
}

std::vector<WriteOutcome> DialogDriver::Writes() const {
    std::lock_guard lock(m_writesMutex);
    return m_writes;
}

void DialogDriver::OnLogAdded(const std::string& text) {
    if (m_settings.onLog) m_settings.onLog(text);
}

void DialogDriver::OnEntryStage(EntryStage stage) {
    m_stage = stage;
    // Back in configuration mode after a restart: the wait for it has ended.
    if (stage == EntryStage::ConfigMode) m_nRestartedAtMs = 0;
}

void DialogDriver::OnFactoryConfirmed() {
    m_bFactoryConfirmed = true;
}

void DialogDriver::OnUnitRestarted() {
    // The unit is awaited again, within the same time-out as at the opening.
    m_nRestartedAtMs = std::max<uint64_t>(platform::NowMs(), 1);
    platform::WakeWaiters();
}

void DialogDriver::OnDeviceGone() {
    m_bDeviceGone = true;
    platform::WakeWaiters();  // a wait of the driver ends at once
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
    const uint64_t start = platform::NowMs();
    uint64_t lastRestart = 0;  // the newest restart seen during this wait
    for (;;) {
        // A restart is awaited within its own time-out from then on, like the first entry; a
        // wait without a time-out has one only while the unit is awaited after a restart.
        const uint64_t restartedAt = interruptible ? m_nRestartedAtMs.load() : 0;
        if (restartedAt != 0) lastRestart = restartedAt;
        std::optional<uint64_t> deadline;
        if (timeoutMs) deadline = start + *timeoutMs;
        if (lastRestart != 0 && (timeoutMs || restartedAt != 0))
            deadline = std::max(deadline.value_or(0), lastRestart + m_settings.configTimeoutMs);
        const uint64_t now = platform::NowMs();
        const uint64_t waitMs =
            !deadline ? platform::kInfinite : *deadline > now ? *deadline - now : 0;
        // Woken by this dialog's changes and by the stop, not by every other unit's.
        platform::Ui().WaitPumpingFor(
            m_dialog->GetSafeHwnd(),
            [&] {
                return idle() || gone() || stopAsked() ||
                       (interruptible && m_nRestartedAtMs.load() != restartedAt);
            },
            static_cast<uint32_t>(std::min<uint64_t>(waitMs, platform::kInfinite)));
        // A job that the device's going away ended has ended at once: that is why it is idle.
        if (gone()) return WaitEnd::DeviceGone;
        if (idle()) return WaitEnd::Idle;
        if (stopAsked()) return WaitEnd::Interrupted;
        if (interruptible && m_nRestartedAtMs.load() != restartedAt) continue;
        if (deadline && platform::NowMs() >= *deadline)
            return lastRestart != 0 ? WaitEnd::RestartOverdue : WaitEnd::TimedOut;
    }
}

std::optional<ExitCode> DialogDriver::WaitForJobEnd() {
    switch (WaitForIdle(std::nullopt)) {
        case WaitEnd::Interrupted:
            return StopWith(ExitCode::Interrupted);
        case WaitEnd::DeviceGone:
            return StopWith(ExitCode::PortNotOpened);
        case WaitEnd::RestartOverdue:
            m_error = kRestartOverdue;
            return StopWith(ExitCode::WriteNotConfirmed);
        default:
            return std::nullopt;
    }
}

std::optional<ExitCode> DialogDriver::RunButton(int id, const char* name) {
    if (!m_user->Click(id)) {
        m_error = std::string("the ") + name + " button could not be used";
        return ExitCode::Failure;
    }
    return WaitForJobEnd();
}

bool DialogDriver::Interrupted() const {
    return m_settings.interrupted && m_settings.interrupted();
}

ExitCode DialogDriver::StopWith(ExitCode code) {
    ClosePort();
    WaitForIdle(kStopBoundMs, /*interruptible=*/false);
    return code;
}

bool DialogDriver::PutIntoControl(const profile::SlotAssignment& assignment) {
    HeadlessFormHands hands(*m_user);
    return profile::PutIntoControl(hands, assignment, m_error);
}

}  // namespace cli
