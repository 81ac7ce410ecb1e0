#pragma once
// The console's job: sends the commands a user typed, one at a time, through the exchange, and
// tells each raw answer and its framed result. A known read-only query goes out as the command
// set builds it; anything else may change the unit, so it goes out only on a line in sync, and
// the form no longer counts as the unit's reading once it went out.

#include <string>
#include <vector>

class UnitSession;

class AskJob {
public:
    // The job itself, on the job's thread: commands are single safe command lines without
    // their line end. Each is told (SessionObserver::OnAskAnswered), in order.
    static void Run(UnitSession& session, const std::vector<std::string>& commands);
};
