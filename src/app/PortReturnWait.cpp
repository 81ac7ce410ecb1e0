// A unit with its own USB port disappears when it is switched off and comes back when it is
// switched on, already in its boot window. While its boot prompt is awaited, a port that goes
// away is waited for: the dead opening is closed (which also frees the device's node, so that
// it can come back under the same name), the job gate stays held, and the port is opened again
// the moment a list of the machine's ports shows it back, with a first boot key sent at once.

#include <utility>

#include "app/CConfigDlg.h"
#include "ports/DemoPort.h"
#include "texts/Texts.h"

bool CConfigDlg::AwaitPortReturn() {
    // The demo unit's line never goes away of its own accord; a dialog on its way out waits
    // for nothing.
    if (ports::NamesDemoPort(m_returnWait.portText) || m_session.Stopping()) return false;
    const platform::WindowHandle window = GetSafeHwnd();
    const bool following = m_pPortReturn->Start(
        m_returnWait.identity, [window] { platform::PostMessage(window, WM_PORT_BACK); });
    if (!following) return false;
    const std::optional<uint64_t> waitingSince = m_waitAdvice.StartedAtMs();
    AddLog(FormatText(txt::kUnitAwayWaiting.Pick(), m_returnWait.portText));
    // The jobs of the dead opening end at once; the configuration-mode job's end leaves the
    // gate held (EndJobOnWindowThread). Without a job the wait takes the gate itself.
    ClosePort(false);
    if (m_session.TakeGate()) m_returnWait.holdsGate = true;
    // The title goes on counting from the opening.
    StartWaitStatus(waitingSince);
    UpdateOpenButton();
    return true;
}

void CConfigDlg::StopAwaitingReturn() {
    if (!m_pPortReturn->Following()) return;
    m_pPortReturn->Stop();
    if (!std::exchange(m_returnWait.holdsGate, false)) return;
    m_session.ReleaseGate();
    ClearBusyNotice();
    platform::WakeWaiters();  // a wait for the gate to free (the command line) may end
}

intptr_t CConfigDlg::OnPortBack(uintptr_t /*wParam*/, intptr_t /*lParam*/) {
    if (!m_pPortReturn->Following() || m_session.Stopping()) return 0;
    const std::optional<std::string> path = m_pPortReturn->ReturnedPath();
    if (!path) return 0;
    // The path that was opened when it names the device again, else its node found by serial
    // number.
    const std::string portText =
        *path == m_returnWait.identity.path ? m_returnWait.portText : *path;
    if (!OpenSerialFromText(portText)) {
        // Listed, yet not there (a list made before its going was seen, or a device still
        // being set up): the next change of the list tries again. A failure after the device
        // was opened leaves it open.
        if (m_Serial.IsOpen()) ClosePort(false);
        return 0;
    }
    m_pPortReturn->Stop();
    AddLog(FormatText(txt::kPortOpened.Pick(), portText));
    m_returnWait.portText = portText;
    m_returnWait.identity = ports::IdentityOf(m_Serial.PortPath());
    // The unit's boot window has begun already: the first key goes now, the next ones with
    // the timer. A job still ending takes the new one on when it frees the gate.
    const std::optional<uint64_t> waitingSince = m_waitAdvice.StartedAtMs();
    if (std::exchange(m_returnWait.holdsGate, false)) {
        if (!LaunchJobThread(&CConfigDlg::EnterConfigThread)) m_session.ReleaseGate();
    } else {
        m_bEnterPending = true;
    }
    StartBootKeys();
    m_Serial.WriteNoWait("s");
    StartWaitStatus(waitingSince);
    UpdateOpenButton();
    return 0;
}
