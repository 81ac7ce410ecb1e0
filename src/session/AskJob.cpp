// The console's job: one command at a time, each answer told.

#include "session/AskJob.h"

#include <chrono>
#include <optional>

#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "protocol/UnitQueries.h"
#include "session/UnitSession.h"
#include "texts/AskTexts.h"

namespace {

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

void AskJob::Run(UnitSession& session, const std::vector<std::string>& commands) {
    bool openingOver = false;
    for (const std::string& command : commands) {
        AskAnswer told;
        told.command = command;
        const std::optional<bool (CAtCommand::*)(CSerial&)> query = ReadOnlyBuilderFor(command);
        told.readOnly = query.has_value();
        if (!openingOver) {
            session.Log(FormatText(txt::kAskSending.Pick(), command));
            CAtCommand& at = session.AtCommand();
            CSerial& port = session.Serial();
            // A query is answered at once, as "at" is; a command that changes the unit may take
            // as long as a parameter write.
            const uint32_t timeoutMs =
                told.readOnly ? session.Timings().secondTestMs : session.Timings().writeMs;
            const CommandExchange::Answer answer = session.SendCommand(
                told.readOnly ? UnitSession::Step::Command : UnitSession::Step::Write, timeoutMs,
                [&] {
                    told.sentAt = std::chrono::system_clock::now();
                    return told.readOnly ? (at.**query)(port) : at.AtTyped(port, command);
                });
            told.result = ResultOf(answer);
            told.lines = answer.lines;
            if (!told.readOnly && answer.sent) {
                UnitRecord& record = session.Record();
                const bool firstChange = record.Stale() != StaleCause::CommandSent;
                record.MarkStale(StaleCause::CommandSent);
                if (firstChange) session.Log(txt::kAskMayHaveChanged.Pick());
            }
            if (answer.outcome == CommandExchange::Outcome::OutOfStep)
                session.Log(txt::kLineOutOfStep.Pick());
            for (const CommandExchange::HeardLine& line : told.lines)
                session.Log(FormatText(txt::kAskHeard.Pick(), DecodeDeviceLines(line.text)));
            session.Log(FormatText(ResultText(told.result).Pick(), command));
            openingOver = EndsTheOpening(answer.outcome);
        }
        session.Tell().OnAskAnswered(told);
    }
}
