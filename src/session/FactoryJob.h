#pragma once
// The factory job: makes the unit restore its factory configuration and, once the unit has
// confirmed it, reads the parameters now in force back into the form with the Load job.

class UnitSession;

class FactoryJob {
public:
    // The job itself, on the job's thread.
    static void Run(UnitSession& session);
};
