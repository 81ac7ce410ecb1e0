#pragma once
// The configuration-mode entry: waits for the unit's announcement of configuration mode, tests
// "at" until the unit answers, switches its echo off, tests again and reads the report into
// the form; then a Save that the unit's restart cut short goes on.

class UnitSession;

class EntryJob {
public:
    // The job itself, on the job's thread.
    static void Run(UnitSession& session);

private:
    // The steps after the announcement; true when the report was shown.
    static bool Steps(UnitSession& session);
};
