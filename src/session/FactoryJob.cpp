// The factory reset and the hand-over to the reload.

#include "session/FactoryJob.h"

#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "session/LoadJob.h"
#include "session/UnitSession.h"

void FactoryJob::Run(UnitSession& session) {
    session.Log(txt::kFactoryStart.Pick());
    const CommandExchange::Answer answer =
        session.SendCommand(UnitSession::Step::Write, session.Timings().factoryMs, [&session] {
            return session.AtCommand().AtFactory(session.Serial());
        });
    // A refusal, a time-out or a closed port is no confirmed reset: no further line, no load.
    if (answer.outcome == CommandExchange::Outcome::OutOfStep)
        session.Log(txt::kLineOutOfStep.Pick());
    if (answer.outcome != CommandExchange::Outcome::Confirmed) {
        session.Tell().OnFactoryOutcome(false);
        return;
    }
    // The pause before the reload: a result nobody was owed coming meanwhile means that the
    // "OK" may have been another command's, so the reset is not taken as done.
    const CommandExchange::GuardResult guard = session.Guard(answer, session.Timings().pauseMs);
    // A restart in the pause leaves the reset unclear as well.
    if (guard == CommandExchange::GuardResult::Disturbed ||
        guard == CommandExchange::GuardResult::Restarted) {
        session.Tell().OnFactoryOutcome(false);
        return;
    }

    session.Log(DecodeDeviceLines(answer.text) + "\r\n");
    session.Tell().OnFactoryOutcome(true);
    session.Log(txt::kFactoryDone.Pick());
    session.Record().MarkStale(StaleCause::FactoryReset);  // until the reload read the unit
    // Closing the port during the pause (which ends it at once) stops the reload as a closing
    // during it would, with the same line.
    if (guard == CommandExchange::GuardResult::Ended) return LoadJob::Run(session);
    // The Load job takes over the busy state, so the buttons stay grey in between.
    session.HandJobTo(UnitSession::JobKind::Other, [&session] { LoadJob::Run(session); });
}
