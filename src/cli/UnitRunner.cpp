#include "cli/UnitRunner.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <memory>

#include "cli/UnitFileName.h"
#include "cli/UnitLog.h"
#include "cli/WireTraceFile.h"
#include "platform/SerialDriver.h"
#include "serial/TracingSerialDriver.h"

namespace cli {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A unit that could not start: its files could not be written.
UnitOutcome NotStarted(const std::string& port, const std::string& error, UnitLog& log) {
    log.Note(error);
    UnitOutcome outcome;
    outcome.port = port;
    outcome.code = ExitCode::Failure;
    outcome.error = error;
    return outcome;
}

// The dialog's own words on why the port could not be opened: its last line, "<port>: why".
std::string OpenFailureOf(const std::string& lastLine) {
    const size_t colon = lastLine.find(": ");
    return colon == std::string::npos ? lastLine : lastLine.substr(colon + 2);
}

// Fills in the outcome from the driver once the job ended (the port is still open).
void NoteEnd(UnitCommand command, ExitCode code, bool saved, const DialogDriver& driver,
             const UnitLog& log, UnitOutcome& outcome) {
    outcome.saved = saved;
    if (saved) outcome.writes = driver.Writes();
    outcome.deviceGone = driver.DeviceGone();
    outcome.factoryAsked = command == UnitCommand::Factory;
    outcome.factoryConfirmed = driver.FactoryConfirmed();
    outcome.stage = driver.StageReached();
    outcome.reportIncomplete = driver.ReportIncomplete();
    outcome.paramsStale = driver.ParamsStale();
    outcome.verifyDiffers = !driver.VerifyDifferences().empty();
    if (code == ExitCode::PortNotOpened && !outcome.deviceGone)
        outcome.openFailure = OpenFailureOf(log.LastLine());
    // Read again after writing or after the reset: a report that came in full.
    const bool readAgain = (command == UnitCommand::WriteAndVerify && saved &&
                            (code == ExitCode::Ok || outcome.verifyDiffers)) ||
                           (command == UnitCommand::Factory && code == ExitCode::Ok);
    if (readAgain) {
        outcome.paramsAfter = driver.Params();
    } else if (!outcome.params && ParamsWorthShowing(code, driver)) {
        outcome.params = driver.Params();
    }
}

// The unit's files renamed "<identity>-<port>" in their folder, once they are closed; a name
// taken already (two units alike) keeps the port's name.
void NameFilesAfterIdentity(const UnitFiles& files, const std::string& port,
                            const std::string& identity, UnitLog& log) {
    if (files.folder.empty() || identity.empty()) return;
    const std::filesystem::path folder(files.folder);
    const std::string stem = UnitFileStem(port, identity);
    for (const std::string& path : {files.logPath, files.tracePath}) {
        if (path.empty()) continue;
        const std::filesystem::path from(path);
        const std::filesystem::path to = folder / (stem + from.extension().string());
        std::error_code error;
        if (std::filesystem::exists(to, error) || !std::filesystem::exists(from, error)) continue;
        std::filesystem::rename(from, to, error);
        if (error) log.Note(from.string() + ": " + error.message());
    }
}

}  // namespace

UnitOutcome RunUnit(const RunSettings& settings, const std::string& port, const UnitFiles& files,
                    Console& console, StatusBoard& board, const UnitEnd& onEnd) {
    const auto start = std::chrono::steady_clock::now();
    const size_t place = board.AddUnit(port);
    UnitLog log(&console, settings.prefixPorts ? port + ": " : std::string(), settings.quiet);
    std::string error;
    if (!files.logPath.empty() && !log.OpenFile(files.logPath, error)) {
        board.SetPhase(place, UnitPhase::Finished);
        return NotStarted(port, error, log);
    }
    std::unique_ptr<WireTraceFile> trace;
    if (!files.tracePath.empty()) {
        trace = WireTraceFile::Create(files.tracePath, error);
        if (!trace) {
            board.SetPhase(place, UnitPhase::Finished);
            return NotStarted(port, error, log);
        }
    }

    DriverSettings driverSettings = settings.driver;
    driverSettings.portText = port;
    if (trace) {
        driverSettings.serialDriver = std::make_shared<TracingSerialDriver>(
            platform::MakeSystemSerialDriver(),
            [&trace](WireEvent event, std::string_view bytes) { trace->Record(event, bytes); });
    }
    // The driver notes how far the unit got before it passes a log text on.
    const DialogDriver* seen = nullptr;
    driverSettings.onLog = [&](const std::string& text) {
        log.Add(text);
        if (seen != nullptr) board.SetStage(place, seen->StageReached());
    };
    DialogDriver driver(driverSettings);
    seen = &driver;

    UnitOutcome outcome;
    outcome.port = port;
    UnitJobHooks hooks;
    hooks.onPhase = [&](UnitPhase phase) {
        // Writing starts once the unit was read: what it reported then is kept as it was.
        if (phase == UnitPhase::Writing || phase == UnitPhase::Resetting)
            outcome.params = driver.Params();
        board.SetPhase(place, phase);
    };
    hooks.onIdentified = [&](const std::string& identity) {
        outcome.identity = identity;
        const std::string note = OtherUnitsProfileNote(settings.job, identity, settings.chinese);
        if (!note.empty()) log.Note(note);
    };
    hooks.onEnd = [&](ExitCode code, bool saved) {
        if (onEnd) onEnd(code, saved, driver, outcome.identity);
        // The JSON's error stays English for scripts; the log speaks the run's language.
        outcome.error = FailureText(code, driver);
        const std::string note = FailureText(code, driver, settings.chinese);
        NoteEnd(settings.job.command, code, saved, driver, log, outcome);
        // A quiet run shows no log: the dialog's reason goes into the one line it shows.
        if (settings.quiet && !outcome.openFailure.empty()) {
            log.Note(note + (settings.chinese ? "：" : ": ") + outcome.openFailure);
        } else if (!note.empty()) {
            log.Note(note);
        }
        if (code == ExitCode::Ok) board.SetDone(place);
    };
    outcome.code = RunUnitJob(driver, settings.job, hooks);
    outcome.seconds = SecondsSince(start);
    log.Finish();
    log.CloseFile();
    trace.reset();
    if (outcome.identity) NameFilesAfterIdentity(files, port, *outcome.identity, log);
    return outcome;
}

}  // namespace cli
