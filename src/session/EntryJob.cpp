// The configuration-mode entry as a table of steps: each step is one command tried a number
// of times, and the entry goes on once one try was answered.

#include "session/EntryJob.h"

#include <cstdint>

#include "params/ParamTexts.h"
#include "session/LoadJob.h"
#include "session/SaveJob.h"
#include "session/UnitSession.h"

namespace {

using Outcome = CommandExchange::Outcome;

// One step of the entry: the command, the wait of each try, and how many tries.
struct EntryStep {
    bool (CAtCommand::*command)(CSerial&);
    uint32_t JobTimings::*timeoutMs;
    int JobTimings::*tries;
};

// The last step's answer decides: the first test and the echo-off (which some units ignore)
// are only tried.
constexpr EntryStep kEntrySteps[] = {
    {&CAtCommand::AtTest, &JobTimings::firstTestMs, &JobTimings::firstTestTries},
    {&CAtCommand::AtNoEcho, &JobTimings::noEchoMs, &JobTimings::noEchoTries},
    {&CAtCommand::AtTest, &JobTimings::secondTestMs, &JobTimings::secondTestTries},
};

// How a step's tries ended.
enum class TryEnd { Answered, Unanswered, Stopped };

// Up to the step's tries; Answered when the unit answered "OK" to one of them. Each try owns
// only its own answer: a late one to an earlier try confirms a read-only step just as well.
TryEnd TryStep(UnitSession& session, const EntryStep& step) {
    const JobTimings& timings = session.Timings();
    for (int attempt = 0; attempt < timings.*step.tries; ++attempt) {
        const CommandExchange::Answer answer =
            session.SendCommand(UnitSession::Step::Command, timings.*step.timeoutMs, [&] {
                return (session.AtCommand().*step.command)(session.Serial());
            });
        switch (answer.outcome) {
            case Outcome::Confirmed:
                return TryEnd::Answered;
            case Outcome::Refused:
            case Outcome::TimedOut:
            case Outcome::NotSent:
            case Outcome::OutOfStep:
            case Outcome::TooLong:
                break;
            // The device went away: no further try can be answered, and the job's failure line
            // comes at once instead of after every try's time-out.
            case Outcome::DeviceGone:
                return TryEnd::Unanswered;
            case Outcome::Stopped:
            case Outcome::Restarted:
                return TryEnd::Stopped;
        }
    }
    return TryEnd::Unanswered;
}

}  // namespace

void EntryJob::Run(UnitSession& session) {
    const uint64_t generation = UnitSession::CurrentJobGeneration();
    const std::optional<UnitSession::WaitOutcome> waited = session.AwaitEntry();
    // The opening was over before the wait began: nothing of it is left to do.
    if (!waited) return;
    if (*waited != UnitSession::WaitOutcome::Reply) {
        // A unit awaited after its port went away keeps a Save cut short for the entry that
        // follows its return.
        session.Saves().Resume(session.Form().UnitAway() ? EntryEnd::Restarted : EntryEnd::Failed);
        return;
    }
    // A restart after the announcement is not accepted: the job's first command ends with it.
    const uint64_t restarts = session.RestartsAtAnnouncement();
    session.Tell().OnAnnounced(restarts);
    const bool entered = Steps(session);
    // A restart that ended this entry starts the next one, which takes the Save on.
    const bool restartedAgain = !entered && !session.IsStopped(generation) &&
                                session.Exchange().Restarts() != restarts;
    session.Saves().Resume(entered          ? EntryEnd::Entered
                           : restartedAgain ? EntryEnd::Restarted
                                            : EntryEnd::Failed);
}

bool EntryJob::Steps(UnitSession& session) {
    const uint64_t generation = UnitSession::CurrentJobGeneration();
    session.Tell().OnStage(EntryStage::ConfigMode);
    session.Log(txt::kEnteredConfig.Pick());
    session.Log(txt::kTestAt.Pick());
    session.Tell().OnAtWait(true, false);
    TryEnd end = TryEnd::Unanswered;
    for (const EntryStep& step : kEntrySteps) {
        end = TryStep(session, step);
        if (end == TryEnd::Stopped) break;
    }
    // The job stays marked only once the report was shown: a later boot prompt then starts no
    // job by itself.
    if (end == TryEnd::Stopped || session.IsStopped(generation)) {
        session.Tell().OnAtWait(false, false);
        session.ClearEnterMark();
        return false;
    }
    if (end != TryEnd::Answered) {
        session.Log(txt::kTestAtFailed.Pick());
        session.Tell().OnAtWait(false, false);
        session.ClearEnterMark();
        return false;
    }
    session.Tell().OnAtWait(false, true);
    session.Tell().OnStage(EntryStage::AtAnswered);
    session.Log(txt::kTestAtOk.Pick());
    session.Log(txt::kLoadingConfig.Pick());

    bool shown = false;
    const CommandExchange::Answer report = LoadJob::ReadAndShow(session, &shown);
    if (report.outcome == Outcome::Stopped || report.outcome == Outcome::Restarted) {
        session.ClearEnterMark();
        return false;
    }
    // A device gone is judged as a time-out: what came is all that will come.
    if (!shown) {
        session.Log(txt::kEnterLoadFailed.Pick());
        session.ClearEnterMark();
        return false;
    }
    return true;
}
