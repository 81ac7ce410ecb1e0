#include "desktop-common/UnitConsole.h"

#include <algorithm>

#include "cli/TextColumns.h"
#include "desktop-common/ConsoleTexts.h"
#include "desktop-common/MainDialog.h"
#include "identity/UnitInfo.h"
#include "platform/Window.h"
#include "protocol/AskTranscript.h"
#include "texts/AskTexts.h"

namespace desktop {

namespace {

// A log text as one transcript line: its "\r\n" becomes "\n".
std::string AsLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text + "\n";
}

}  // namespace

UnitConsole::State UnitConsole::CurrentState() const {
    if (Busy()) return State::Asking;
    const CConfigDlg* dialog = MainDialog();
    return dialog != nullptr && dialog->IsJobRunning() ? State::JobRunning : State::Ready;
}

bool UnitConsole::Send(const std::string& command) {
    m_history.Add(command);
    return Start({command}, false);
}

bool UnitConsole::Check() {
    return Start(identity::UnitInfoCommands(), true);
}

bool UnitConsole::Start(std::vector<std::string> commands, bool check) {
    if (Busy()) return false;
    CConfigDlg* dialog = MainDialog();
    if (dialog == nullptr) return false;
    const int count = static_cast<int>(commands.size());
    // A refusal is one log line of the dialog's, logged on this thread during the call.
    m_bCapturing = true;
    m_lastLogged.clear();
    const bool started = dialog->StartAsk(std::move(commands));
    m_bCapturing = false;
    if (!started) {
        Add(AsLine(m_lastLogged.empty() ? ::txt::kAskWhileBusy.Pick() : m_lastLogged));
        return false;
    }
    m_nAwaited = count;
    m_bChecking = check;
    m_checkMoment = MomentNow().value_or(UnitMoment{});
    m_bToldStale = dialog->ParamsStaleCause() == CConfigDlg::StaleCause::CommandSent;
    m_checkAnswers.clear();
    if (m_changed) m_changed();
    return true;
}

void UnitConsole::LogAdded(const std::string& text) {
    if (m_bCapturing) m_lastLogged = text;
}

void UnitConsole::Answered(const AskAnswer& answer) {
    // The job waits the moment it takes to add the text: the window thread never waits for it.
    platform::Ui().Invoke([this, &answer] { Take(answer); });
}

void UnitConsole::Take(const AskAnswer& answer) {
    if (m_nAwaited == 0) return;
    --m_nAwaited;
    // A blank line between one command's lines and the next's.
    std::string text = m_bAnyText ? "\n" : "";
    text += FormatAskAnswer(answer, g_bChinese.load());
    // Said once, as the log says it, until the form is read again.
    if (!answer.readOnly && answer.sentAt && !m_bToldStale) {
        text += AsLine(::txt::kAskMayHaveChanged.Pick());
        m_bToldStale = true;
    }
    if (m_bChecking) {
        m_checkAnswers.push_back(answer);
        if (m_nAwaited == 0) text += EndCheck();
    }
    Add(text);
}

std::string UnitConsole::EndCheck() {
    const identity::UnitInfo info = identity::UnitInfoOf(m_checkAnswers);
    // A check cut short (the port closed, the unit restarted) tells nothing of who the unit
    // is; one that ran through does, also when the unit refused ati or kept silent to it.
    const bool ranThrough = std::none_of(m_checkAnswers.begin(), m_checkAnswers.end(),
                                         [](const AskAnswer& answer) { return !answer.sentAt; });
    if (ranThrough) m_identity = ToldIdentity{m_checkMoment, identity::IdentityOf(info)};
    std::vector<std::vector<std::string>> rows;
    for (const identity::InfoRow& row : identity::UnitInfoRows(info, g_bChinese.load()))
        rows.push_back({"  " + row.name, row.value});
    return std::string(txt::kCheckHeading.Pick()) + "\n" + cli::FormatColumns(rows);
}

std::optional<UnitConsole::UnitMoment> UnitConsole::MomentNow() {
    CConfigDlg* dialog = MainDialog();
    if (dialog == nullptr) return std::nullopt;
    return UnitMoment{dialog->m_session.Generation(), dialog->m_session.Exchange().Restarts()};
}

std::optional<std::string> UnitConsole::ThisUnitsIdentity() const {
    if (!m_identity || MomentNow() != m_identity->moment) return std::nullopt;
    return m_identity->identity;
}

void UnitConsole::Add(const std::string& text) {
    m_text += text;
    m_bAnyText = true;
    if (m_changed) m_changed();
}

std::string UnitConsole::TakeText() {
    return std::exchange(m_text, {});
}

}  // namespace desktop
