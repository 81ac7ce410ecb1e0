// Opening and closing the port, the boot-key timer, the receive matcher with its boot-prompt
// watch, and the job that brings the device into configuration mode.

#include <cstdio>
#include <string>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"
#include "params/DeviceText.h"
#include "platform/DeviceGroup.h"
#include "ports/DemoPort.h"


void CConfigDlg::OnOpenClose() {
    // A click handled while an opening or closing pumps messages waits its turn as a no-op.
    if (m_bInPortChange) return;
    // A port awaited after it went away stands open to the user: the button ends the wait.
    if (m_Serial.IsOpen() || m_pPortReturn->Following()) {
        StopAwaitingReturn();
        ClosePort(true);
    } else {
        OpenPort();
    }
}

void CConfigDlg::ClosePort(bool byUser) {
    m_bEnterPending = false;
    m_bInPortChange = true;
    // The closing does not wait for the job: its waits end at once.
    m_session.Close();
    m_bInPortChange = false;
    StopBootKeys();
    if (!byUser) return;
    AddLog(txt::kComClosed);
    UpdateOpenButton();
}

void CConfigDlg::OpenPort() {
    const std::string portText = m_comboPort.GetWindowText();
    if (!OpenSerialFromText(portText)) {
        // A failure after the device was opened leaves the port open: the next click closes it.
        AddLog(txt::kOpenFailed.Pick());
        LogOpenFailureHelp(portText);
        return;
    }
    AddLog(FormatText(txt::kPortOpened.Pick(), portText));
    // Known while the device is there, in case its port goes away before the unit is in.
    m_returnWait.portText = portText;
    m_returnWait.identity = ports::IdentityOf(m_Serial.PortPath());
    // Whatever the form shows came from an earlier opening, maybe another unit.
    MarkParamsStale(StaleCause::NotRead);
    StartEnterJob();
    UpdateOpenButton();
}

bool CConfigDlg::OpenSerialFromText(const std::string& portText) {
    m_bInPortChange = true;
    const bool opened = m_session.Open(portText);
    m_bInPortChange = false;
    return opened;
}

void CConfigDlg::LogOpenFailureHelp(const std::string& portText) {
    const OpenFailure why = m_Serial.LastOpenFailure();
    // A text that names no port tried no device: the failure line says all there is.
    if (why == OpenFailure::InvalidPort || why == OpenFailure::AlreadyOpen) return;
    const std::string device = m_Serial.PortPath();
    const std::string tried = portText == device ? device : portText + " → " + device;
    std::string reason;
    switch (why) {
        case OpenFailure::PermissionDenied: {
            std::string group = platform::DeviceGroupName(device);
            if (group.empty()) group = "dialout";
            reason = FormatText(txt::kOpenNoPermission.Pick(), group);
            break;
        }
        case OpenFailure::Busy:
            reason = txt::kOpenBusy.Pick();
            break;
        case OpenFailure::NotPresent:
            reason = txt::kOpenNotPresent.Pick();
            break;
        case OpenFailure::NotSerial:
            reason = txt::kOpenNotSerial.Pick();
            break;
        case OpenFailure::TooManyOpenFiles:
            reason = txt::kOpenTooManyFiles.Pick();
            break;
        default:
            reason = txt::kOpenOtherFailure.Pick();
            break;
    }
    AddLog(tried + ": " + reason);
}

void CConfigDlg::StartEnterJob() {
    // An earlier job still ending keeps the gate; the new job follows it (EndJobOnWindowThread).
    if (!StartJob(&CConfigDlg::EnterConfigThread)) m_bEnterPending = true;
    StartBootKeys();
    StartWaitStatus();
}

void CConfigDlg::StartBootKeys() {
    m_bBootKeysOn = true;
    m_session.AwaitAnnouncement();
    SetTimer(kBootKeyTimerId, Timings().bootKeyPeriodMs);
}

void CConfigDlg::StopBootKeys() {
    m_bBootKeysOn = false;
    KillTimer(kBootKeyTimerId);
    StopWaitStatus();
}

void CConfigDlg::StartWaitStatus(std::optional<uint64_t> sinceMs) {
    m_waitAdvice.Start(UnitWait::BootPrompt, sinceMs.value_or(platform::NowMs()),
                       Timings().promptAdviceMs);
    SetTimer(kWaitStatusTimerId, kWaitStatusPeriodMs);
    ShowWaitStatus();
}

void CConfigDlg::ShowWaitStatus() {
    const uint64_t now = platform::NowMs();
    const std::optional<std::string> title = m_waitAdvice.Title(m_strCaption, now);
    if (!title) return;
    if (GetWindowText() != *title) SetWindowText(*title);
    // Said once a wait, in full: the title has room for a few words only.
    if (const std::string advice = m_waitAdvice.TakeLogAdvice(now); !advice.empty())
        AddLog(advice);
}

void CConfigDlg::StopWaitStatus() {
    KillTimer(kWaitStatusTimerId);
    if (!m_waitAdvice.Waiting()) return;
    m_waitAdvice.Stop();
    SetWindowText(m_strCaption);
}

void CConfigDlg::WatchAtSilence(uint64_t generation, bool start, bool answered) {
    // On the window thread, where the title and the openings are.
    platform::Ui().Invoke([this, generation, start, answered] {
        if (start) {
            if (IsStopped(generation)) return;
            m_waitAdvice.Start(UnitWait::AtAnswer, platform::NowMs(), Timings().atAdviceMs);
            SetTimer(kWaitStatusTimerId, kWaitStatusPeriodMs);
            ShowWaitStatus();
            return;
        }
        if (m_waitAdvice.Waiting() != UnitWait::AtAnswer) return;
        // Tries that ended unanswered give the advice now, if the silence did not yet.
        if (!answered && !IsStopped(generation)) {
            if (const std::string advice = m_waitAdvice.TakeLogAdvice(platform::NowMs(), true);
                !advice.empty())
                AddLog(advice);
        }
        StopWaitStatus();
    });
}

void CConfigDlg::OnTimer(uintptr_t timerId) {
    // A stalled line takes no "s" now: the next tick tries again, the window never waits.
    if (timerId == kBootKeyTimerId && !m_bInPortChange) m_Serial.WriteNoWait("s");
    if (timerId == kWaitStatusTimerId) ShowWaitStatus();
    CDialog::OnTimer(timerId);
}

void CConfigDlg::OnRestart() {
    PostLineNotice({true, {}});
}

void CConfigDlg::OnUnowedResult(const std::string& line) {
    PostLineNotice({false, line});
}

void CConfigDlg::PostLineNotice(LineNotice notice) {
    {
        std::lock_guard lock(m_noticeMutex);
        m_lineNotices.push_back(std::move(notice));
    }
    platform::PostMessage(GetSafeHwnd(), WM_LINE_NOTICE);
}

intptr_t CConfigDlg::OnLineNotice(uintptr_t /*wParam*/, intptr_t /*lParam*/) {
    std::vector<LineNotice> notices;
    {
        std::lock_guard lock(m_noticeMutex);
        notices.swap(m_lineNotices);
    }
    for (const LineNotice& notice : notices) {
        if (notice.restart) {
            OnUnitRestarted();
        } else {
            OnUnexpectedAnswer(notice.line);
        }
    }
    return 0;
}

void CConfigDlg::OnUnitRestarted() {
    // Boot keys going out before the announcement: the unit's start is awaited already (the
    // opening, or a restart). A prompt after the announcement is a new start.
    if (!m_Serial.IsOpen() || (m_bBootKeysOn && m_session.AwaitingAnnouncement()) ||
        m_session.Stopping())
        return;
    if (DialogObserver* observer = m_pObserver.load()) observer->OnUnitRestarted();
    AddLog(txt::kUnitRestarted.Pick());
    // The unit may have come back with other values than the form shows.
    MarkParamsStale(StaleCause::NotRead);
    // The announcement of the earlier start must not end the new wait for it.
    m_session.ForgetAnnouncement();
    // A job under way ends at once (its commands end with Restarted); the entry follows it.
    if (IsJobRunning() || !StartJob(&CConfigDlg::EnterConfigThread)) m_bEnterPending = true;
    StartBootKeys();
}

intptr_t CConfigDlg::OnCommError(uintptr_t /*wParam*/, intptr_t lParam) {
    const bool gone = (static_cast<uint32_t>(lParam) & CE_DEVICE_GONE) != 0;
    if (!gone || !m_Serial.IsOpen()) return 0;
    // Before the unit is in configuration mode its port going away is the unit switched off:
    // it is waited for. Later it is the device gone, whatever the reason.
    if (m_bBootKeysOn && m_session.AwaitingAnnouncement() && AwaitPortReturn()) return 0;
    // A port that is gone takes no boot key: the timer would only wake the program for nothing.
    StopBootKeys();
    // Once per opening (OnDeviceGone tells it), then every wait of the opening ends.
    m_session.MarkDeviceGone();
    return 0;
}

void CConfigDlg::OnDeviceGone() {
    if (DialogObserver* observer = m_pObserver.load()) observer->OnDeviceGone();
    AddLog(txt::kDeviceGone.Pick());
}

void CConfigDlg::OnUnexpectedAnswer(const std::string& line) {
    AddLog(FormatText(txt::kUnexpectedAnswer.Pick(), DecodeDeviceLines(line)));
}

bool CConfigDlg::ClearEnterMark() {
    m_session.ClearEnterMark();
    return false;
}

void CConfigDlg::KillBootKeyTimer(uint64_t generation, uint64_t restarts) {
    // Checked on the window thread, where openings happen: a reopening's timer stays, and so
    // do the keys of a restart that came after the announcement.
    platform::Ui().Invoke([this, generation, restarts] {
        if (!IsStopped(generation) && m_exchange.Restarts() == restarts) StopBootKeys();
    });
}

unsigned CConfigDlg::EnterConfigThread(CConfigDlg* dialog) {
    const uint64_t generation = CurrentJobGeneration();
    const std::optional<WaitOutcome> waited = dialog->m_session.AwaitEntry();
    // The opening was over before the wait began: nothing of it is left to do.
    if (!waited) return 0;
    if (*waited != WaitOutcome::Reply) {
        // A unit awaited after its port went away keeps a Save cut short for the entry that
        // follows its return.
        dialog->ResumeSave(dialog->m_pPortReturn->Following() ? EntryEnd::Restarted
                                                              : EntryEnd::Failed);
        return 0;
    }
    // A restart after the announcement is not accepted: the job's first command ends with it.
    const uint64_t restarts = dialog->m_session.RestartsAtAnnouncement();
    dialog->KillBootKeyTimer(generation, restarts);
    const bool entered = dialog->RunEnterConfig();
    // A restart that ended this entry starts the next one, which takes the Save on.
    const bool restartedAgain =
        !entered && !dialog->IsStopped(generation) && dialog->m_exchange.Restarts() != restarts;
    dialog->ResumeSave(entered ? EntryEnd::Entered
                               : restartedAgain ? EntryEnd::Restarted : EntryEnd::Failed);
    return 0;
}

bool CConfigDlg::RunEnterConfig() {
    const uint64_t generation = CurrentJobGeneration();
    // Up to tries tries of one step; true when the unit answered "OK" to one of them. Each try
    // owns only its own answer: a late one to an earlier try confirms a read-only step just as
    // well. *stopped when the port was closed or the unit restarted.
    auto tryCommand = [&](uint32_t timeoutMs, int tries, bool (CAtCommand::*command)(CSerial&),
                          bool* stopped) {
        for (int attempt = 0; attempt < tries; ++attempt) {
            const CommandExchange::Answer answer = SendCommand(
                Step::Command, timeoutMs, [&] { return (m_AtCmd.*command)(m_Serial); });
            switch (answer.outcome) {
                case CommandExchange::Outcome::Confirmed:
                    return true;
                case CommandExchange::Outcome::Refused:
                case CommandExchange::Outcome::TimedOut:
                case CommandExchange::Outcome::NotSent:
                case CommandExchange::Outcome::OutOfStep:
                case CommandExchange::Outcome::TooLong:
                    break;
                // The device went away: no further try can be answered, and the job's failure
                // line comes at once instead of after every try's time-out.
                case CommandExchange::Outcome::DeviceGone:
                    return false;
                case CommandExchange::Outcome::Stopped:
                case CommandExchange::Outcome::Restarted:
                    *stopped = true;
                    return false;
            }
        }
        return false;
    };
    bool stopped = false;
    if (DialogObserver* observer = m_pObserver.load())
        observer->OnEntryStage(EntryStage::ConfigMode);
    AddLog(txt::kEnteredConfig.Pick());
    AddLog(txt::kTestAt.Pick());
    WatchAtSilence(generation, true);
    tryCommand(Timings().firstTestMs, Timings().firstTestTries, &CAtCommand::AtTest, &stopped);
    if (!stopped) {
        tryCommand(Timings().noEchoMs, Timings().noEchoTries, &CAtCommand::AtNoEcho, &stopped);
    }
    bool answered = false;
    if (!stopped) {
        answered = tryCommand(Timings().secondTestMs, Timings().secondTestTries,
                              &CAtCommand::AtTest, &stopped);
    }
    if (stopped || IsStopped(generation)) {
        WatchAtSilence(generation, false);
        return ClearEnterMark();
    }
    if (!answered) {
        AddLog(txt::kTestAtFailed.Pick());
        WatchAtSilence(generation, false);
        return ClearEnterMark();
    }
    WatchAtSilence(generation, false, true);
    if (DialogObserver* observer = m_pObserver.load())
        observer->OnEntryStage(EntryStage::AtAnswered);
    AddLog(txt::kTestAtOk.Pick());
    AddLog(txt::kLoadingConfig.Pick());

    bool shown = false;
    const CommandExchange::Answer report = ReadReport(&shown);
    using Outcome = CommandExchange::Outcome;
    if (report.outcome == Outcome::Stopped || report.outcome == Outcome::Restarted)
        return ClearEnterMark();
    // A device gone is judged as a time-out: what came is all that will come.
    if (!shown) {
        AddLog(txt::kEnterLoadFailed.Pick());
        return ClearEnterMark();
    }
    // The job stays marked: a later boot prompt starts no job by itself.
    return true;
}
