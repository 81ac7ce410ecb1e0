// The console's start: the commands a user typed are checked here (one safe command line
// each, the unit in configuration mode with its form read) before the session's ask job sends
// them (session/AskJob.h).

#include <string>
#include <utility>
#include <vector>

#include "app/CConfigDlg.h"
#include "protocol/CommandText.h"
#include "protocol/UnitQueries.h"
#include "session/AskJob.h"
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
    return m_session.StartJob(UnitSession::JobKind::Other,
                              [this, commands = std::move(commands)] {
                                  AskJob::Run(m_session, commands);
                              });
}
