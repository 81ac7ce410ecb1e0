// The Load job and the reading of the report into the table and the form.

#include "session/LoadJob.h"

#include <cstdio>

#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "params/ReportParser.h"
#include "session/UnitSession.h"

namespace {

std::string FormatBound(const char* format, size_t bytes) {
    char text[256] = {};
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(bytes / 1024));
    return text;
}

}  // namespace

void LoadJob::Run(UnitSession& session) {
    bool shown = false;
    const CommandExchange::Answer report = ReadAndShow(session, &shown);
    // The unit restarted: the configuration-mode entry that follows reads the report again.
    if (report.outcome == CommandExchange::Outcome::Restarted) return;
    // No report (a wait ended by closing the port is none): the table and form stay as they
    // were.
    if (!shown) {
        session.Log(txt::kLoadFailed.Pick());
        if (session.Record().Stale() == StaleCause::FactoryReset) ShowNoValues(session);
        // Arms the boot-prompt watch again.
        session.EnterMark() = 0;
    }
}

CommandExchange::Answer LoadJob::ReadAndShow(UnitSession& session, bool* shown) {
    const CommandExchange::Answer report = session.ReadReport(
        [&session](const std::string& text, bool complete) {
            TakeReport(session, text, complete);
        },
        shown);
    if (report.outcome == CommandExchange::Outcome::TooLong) {
        // Never a silent cut: what was shown is no reading Save may rely on.
        session.Log(FormatBound(txt::kReportTooLong.Pick(),
                                session.Exchange().GetLimits().reportMaxBytes));
        session.Record().MarkStale(StaleCause::ReportIncomplete);
        session.Tell().OnReportRead(false);
    }
    return report;
}

void LoadJob::TakeReport(UnitSession& session, const std::string& report, bool complete) {
    session.Log(DecodeDeviceLines(report) + "\r\n");
    UnitRecord& record = session.Record();
    session.AtCommand().ParseReport(ReportWithCrLf(report).c_str(), record.Table());
    record.SetRead(complete);
    session.Form().ShowTable(record.Table());
    session.Tell().OnReportRead(complete);
}

void LoadJob::ShowNoValues(UnitSession& session) {
    session.Record().ForgetAllValues();
    session.Form().ShowNoValues();
    session.Log(txt::kParamsStale.Pick());
}
