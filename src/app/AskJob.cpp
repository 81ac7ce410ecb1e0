// The console's job: sends the commands a user typed, one at a time, through the exchange, and
// tells each raw answer and its framed result. A known read-only query goes out as the command
// set builds it; anything else may change the unit, so it goes out only on a line in sync, and
// the form no longer counts as the unit's reading once it went out.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CConfigDlg.h"
#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "protocol/CommandText.h"
#include "protocol/UnitQueries.h"
#include "texts/AskTexts.h"

namespace {

std::string WithoutLineEnd(std::string command) {
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n'))
        command.pop_back();
    return command;
}

const TextPair* ProblemText(TypedProblem problem) {
    switch (problem) {
        case TypedProblem::NotAt:
            return &txt::kAskNotAt;
        case TypedProblem::Unsafe:
            return &txt::kAskUnsafe;
        case TypedProblem::TooLong:
            return &txt::kAskTooLong;
        case TypedProblem::None:
            break;
    }
    return nullptr;
}

AskResult ResultOf(const CommandExchange::Answer& answer) {
    if (!answer.sent) return AskResult::NotSent;
    switch (answer.outcome) {
        case CommandExchange::Outcome::Confirmed:
            return AskResult::Ok;
        case CommandExchange::Outcome::Refused:
            return AskResult::Refused;
        default:
            return AskResult::NoAnswer;
    }
}

const TextPair& ResultText(AskResult result) {
    switch (result) {
        case AskResult::Ok:
            return txt::kAskOk;
        case AskResult::Refused:
            return txt::kAskRefused;
        case AskResult::NoAnswer:
            return txt::kAskNoAnswer;
        case AskResult::NotSent:
            break;
    }
    return txt::kAskNotSent;
}

// Nothing later can be sent: the job's opening is over, or the line could not be brought
// into step.
bool EndsTheOpening(CommandExchange::Outcome outcome) {
    return outcome == CommandExchange::Outcome::OutOfStep ||
           outcome == CommandExchange::Outcome::Stopped ||
           outcome == CommandExchange::Outcome::DeviceGone ||
           outcome == CommandExchange::Outcome::Restarted;
}

}  // namespace

bool CConfigDlg::StartAsk(std::vector<std::string> commands) {
    if (IsJobRunning()) {
        AddLog(txt::kAskWhileBusy.Pick());
        return false;
    }
    if (!RequireOpenPort()) return false;
    // In configuration mode since the last announcement, with the unit read since the opening.
    const bool inConfigMode =
        m_session.InConfigMode() && ParamsStaleCause() != StaleCause::NotRead;
    if (!inConfigMode || commands.empty()) {
        AddLog(txt::kAskNotInConfigMode.Pick());
        return false;
    }
    for (std::string& command : commands) {
        command = WithoutLineEnd(std::move(command));
        if (const TextPair* problem = ProblemText(TypedCommandProblem(command))) {
            AddLog(FormatText(problem->Pick(), CommandText::Escaped(command)));
            return false;
        }
    }
    {
        std::lock_guard lock(m_askMutex);
        m_askCommands = std::move(commands);
    }
    return StartJob(&CConfigDlg::AskThread);
}

unsigned CConfigDlg::AskThread(CConfigDlg* dialog) {
    std::vector<std::string> commands;
    {
        std::lock_guard lock(dialog->m_askMutex);
        commands = std::exchange(dialog->m_askCommands, {});
    }
    DialogObserver* observer = dialog->m_pObserver.load();
    bool openingOver = false;
    for (const std::string& command : commands) {
        AskAnswer told;
        told.command = command;
        const std::optional<bool (CAtCommand::*)(CSerial&)> query = ReadOnlyBuilderFor(command);
        told.readOnly = query.has_value();
        if (!openingOver) {
            dialog->AddLog(FormatText(txt::kAskSending.Pick(), command));
            CAtCommand& at = dialog->m_AtCmd;
            CSerial& port = dialog->m_Serial;
            // A query is answered at once, as "at" is; a command that changes the unit may take
            // as long as a parameter write.
            const uint32_t timeoutMs =
                told.readOnly ? dialog->Timings().secondTestMs : dialog->Timings().writeMs;
            const CommandExchange::Answer answer = dialog->SendCommand(
                told.readOnly ? Step::Command : Step::Write, timeoutMs,
                [&] {
                    told.sentAt = std::chrono::system_clock::now();
                    return told.readOnly ? (at.**query)(port) : at.AtTyped(port, command);
                });
            told.result = ResultOf(answer);
            told.lines = answer.lines;
            if (!told.readOnly && answer.sent) {
                const bool firstChange = dialog->ParamsStaleCause() != StaleCause::CommandSent;
                dialog->MarkParamsStale(StaleCause::CommandSent);
                if (firstChange) dialog->AddLog(txt::kAskMayHaveChanged.Pick());
            }
            if (answer.outcome == CommandExchange::Outcome::OutOfStep)
                dialog->AddLog(txt::kLineOutOfStep.Pick());
            for (const CommandExchange::HeardLine& line : told.lines)
                dialog->AddLog(FormatText(txt::kAskHeard.Pick(), DecodeDeviceLines(line.text)));
            dialog->AddLog(FormatText(ResultText(told.result).Pick(), command));
            openingOver = EndsTheOpening(answer.outcome);
        }
        if (observer != nullptr) observer->OnAskAnswered(told);
    }
    return 0;
}
