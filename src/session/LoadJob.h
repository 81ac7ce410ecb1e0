#pragma once
// The Load job: reads the unit's report again into the parameter table and the form. Its
// report reading is shared by the configuration-mode entry and the factory reset's reload.

#include <string>

#include "protocol/CommandExchange.h"

class UnitSession;

class LoadJob {
public:
    // The job itself, on the job's thread.
    static void Run(UnitSession& session);
    // Asks for the report and shows it as soon as its closing "OK" came; shows it again whole
    // when more followed. The report's answer; *shown tells whether the form was filled from it.
    static CommandExchange::Answer ReadAndShow(UnitSession& session, bool* shown);

private:
    // Logs, parses and shows the report (complete: its closing "OK" came).
    static void TakeReport(UnitSession& session, const std::string& report, bool complete);
    // The table's values became unknown (a reset whose reload did not come): every slot reads
    // as missing, the form's parameter controls are emptied and the log says to Load.
    static void ShowNoValues(UnitSession& session);
};
