// Opening and closing the port, the boot-key timer and the title's wait status while the unit
// is brought into configuration mode, and the restarts and unowed results the line tells.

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
    InvokeOnWindowThread([this, generation, start, answered] {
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

void CConfigDlg::KillBootKeyTimer(uint64_t generation, uint64_t restarts) {
    // Checked on the window thread, where openings happen: a reopening's timer stays, and so
    // do the keys of a restart that came after the announcement.
    InvokeOnWindowThread([this, generation, restarts] {
        if (!IsStopped(generation) && m_exchange.Restarts() == restarts) StopBootKeys();
    });
}

void CConfigDlg::OnAnnounced(uint64_t restarts) {
    KillBootKeyTimer(CurrentJobGeneration(), restarts);
}

void CConfigDlg::OnAtWait(bool start, bool answered) {
    WatchAtSilence(CurrentJobGeneration(), start, answered);
}
