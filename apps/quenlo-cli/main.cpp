// quenlo-cli: the configuration dialog from the command line. It runs the main dialog on the
// headless window system and drives it as a user would, so every step, log line and time-out
// is the window's own. Log lines go to standard error as they are logged; results go to
// standard output; the exit status tells how far the job got (cli/ExitCode.h).

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "texts/Texts.h"
#include "cli/CliTexts.h"
#include "cli/Console.h"
#include "cli/DialogDriver.h"
#include "cli/ExitCode.h"
#include "cli/FleetRun.h"
#include "cli/FleetSummary.h"
#include "cli/ParamColumns.h"
#include "cli/PortArrivals.h"
#include "cli/PortChoice.h"
#include "cli/PortListing.h"
#include "cli/RunAgain.h"
#include "cli/RunFolder.h"
#include "cli/RunSummaryFiles.h"
#include "cli/StatusBoard.h"
#include "cli/UnitInfo.h"
#include "protocol/AskTranscript.h"
#include "cli/UnitJob.h"
#include "cli/UnitRunner.h"
#include "common/HelpAndVersion.h"
#include "platform/Kernel.h"
#include "platform/Window.h"
#include "platform/dialog/DialogView.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowPool.h"
#include "platform/InterruptSignal.h"
#include "platform/ProcessLimits.h"
#include "platform/TerminalInfo.h"
#include "ports/DemoPort.h"
#include "ports/PortScanner.h"
#include "ports/PortWatcher.h"
#include "profile/ParamListing.h"
#include "profile/SlotAssignment.h"
#include "profile/SlotNames.h"
#include "protocol/CommandText.h"
#include "protocol/UnitQueries.h"
#include "sim/DemoUnit.h"
#include "sim/SimCommandLine.h"

namespace {

using cli::ExitCode;

enum class Command { Ports, Show, Set, Apply, Factory, At, Info };

struct Options {
    Command command = Command::Show;
    std::vector<std::string> ports;  // --port, in the order given
    bool all = false;
    std::string logDir;
    std::string traceFile;
    int waitPorts = 0;  // 0: take the ports present at start
    double waitTimeoutSeconds = 0;  // with waitPorts: 0 waits without end
    std::optional<uint16_t> langId;
    bool json = false;
    double timeoutSeconds = 120;
    std::vector<std::string> assignments;
    std::string applyFile;
    std::vector<std::string> atCommands;  // at: the commands, in order
    std::string profileIdentity;  // apply: the unit the file was read from, as it names it
    bool verify = false;  // set, apply: read the unit again after writing and compare
    bool identify = false;  // ask each unit who it is, and name it so in the results
    bool quiet = false;   // standard error gets errors only: no unit's log, no status line
    bool chinese = false;  // the language of the texts, as --lang or the system chose it
    std::vector<std::string> demoOptions;  // --demo-option: the built-in demo unit's options
    std::string program;            // as it was started, to run the failed units again
    std::vector<std::string> words;  // the words after it
};

// The values that --lang en and --lang zh put in Options::langId.
constexpr uint16_t kEnglishLangId = 1033;
constexpr uint16_t kChineseLangId = 2052;

// For errors found by this program itself; those of the command line's syntax are printed by
// app.exit in ParseOptions.
void PrintError(const std::string& message) {
    std::cerr << "quenlo-cli: " << message << std::endl;
}

// The error in the run's language.
void PrintError(const Options& options, const TextPair& text,
                std::initializer_list<std::string_view> values = {}) {
    PrintError(cli::Fill(text, options.chinese, values));
}

using profile::DumpJson;

// Parses the command line; nothing when the program should end with *exitCode.
std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode) {
    CLI::App app{"Configures an SMS DTU over a serial line, as the Quenlo window does.",
                 "quenlo-cli"};
    Options options;
    std::string lang;
    app.add_option("--port", options.ports,
                   "COMn or a device path (default: the only simulator or USB serial device "
                   "present); give it several times for several units at once")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--demo-option", options.demoOptions,
                   "With --port demo: an option of the built-in demo unit, as quenlo-dtusim "
                   "takes it (--demo-option=--silent, --demo-option=\"--latency 50\")")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* all = app.add_flag("--all", options.all,
                                    "Every USB serial device and simulator present, at once");
    CLI::Option* waitPorts =
        app.add_option("--wait-ports", options.waitPorts,
                       "With --all: start once N units are present; a unit plugged in while "
                       "they run takes the place of one that failed")
            ->check(CLI::Range(1, 1000))
            ->needs(all);
    app.add_option("--wait-timeout", options.waitTimeoutSeconds,
                   "With --wait-ports: give up when N units are not present after SECONDS "
                   "(default: wait without end)")
        ->check(CLI::Range(0.1, 31536000.0))
        ->needs(waitPorts);
    app.add_option("--log-dir", options.logDir,
                   "Write each unit's log and wire trace to its own files in this folder");
    app.add_option("--trace", options.traceFile,
                   "Write every byte sent and received to this file (one port)");
    app.add_option("--lang", lang, "Language of the texts (default: the system's)")
        ->check(CLI::IsMember({"en", "zh"}));
    app.add_flag("--json", options.json, "Print results as JSON");
    app.add_flag("--identify", options.identify,
                 "Ask each unit's identification (ati) once it is read: the summary, the JSON and "
                 "the --log-dir files (<identity>-<port>.log) name it");
    app.add_flag("-q,--quiet", options.quiet,
                 "Print only the results and errors: no unit's log and no status line");
    app.add_option("--timeout", options.timeoutSeconds,
                   "Seconds to wait for the boot prompt and configuration mode")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    app.set_version_flag("--version",
                         std::string("quenlo-cli ") + QUENLO_VERSION + "\n" + apps::kLicenseLine,
                         "Print the version and exit");
    app.require_subcommand(1);
    app.fallthrough();
    CLI::App* ports = app.add_subcommand("ports", "List the serial ports and simulators");
    CLI::App* show = app.add_subcommand("show", "Read and print the unit's parameters");
    CLI::App* set = app.add_subcommand("set", "Write parameters: NAME=VALUE ...");
    set->add_option("assignments", options.assignments, "NAME=VALUE")->required();
    CLI::App* apply = app.add_subcommand("apply", "Write the parameters of a show --json file");
    apply->add_option("file", options.applyFile, "JSON file")->required();
    for (CLI::App* writing : {set, apply}) {
        writing->add_flag("--verify", options.verify,
                          "Read the unit's parameters again after writing; exit 6 naming every "
                          "value that differs");
    }
    CLI::App* factory = app.add_subcommand("factory", "Restore the factory configuration");
    CLI::App* at = app.add_subcommand(
        "at", "Send AT commands one at a time after entry and show the unit's answers: COMMAND ...");
    at->add_option("commands", options.atCommands, "AT command, e.g. AT+APN=CMNET")->required();
    CLI::App* info = app.add_subcommand(
        "info", "Ask the unit's firmware, identification, SIM state, signal and activation");
    std::string names;
    for (const profile::SlotName* slot : profile::WritableSlotsInSaveOrder())
        names += (names.empty() ? "" : ", ") + std::string(slot->name);
    set->footer("Names: " + names);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        *exitCode = code == 0 ? 0 : cli::ToInt(ExitCode::Usage);
        return std::nullopt;
    }
    if (!lang.empty()) options.langId = lang == "zh" ? kChineseLangId : kEnglishLangId;
    options.chinese = IsChineseLangId(options.langId.value_or(platform::SystemDefaultLangId()));
    const std::pair<CLI::App*, Command> commands[] = {{ports, Command::Ports},
                                                      {show, Command::Show},
                                                      {set, Command::Set},
                                                      {apply, Command::Apply},
                                                      {factory, Command::Factory},
                                                      {at, Command::At},
                                                      {info, Command::Info}};
    for (const auto& [sub, command] : commands) {
        if (sub->parsed()) options.command = command;
    }
    options.program = argv[0];
    options.words.assign(argv + 1, argv + argc);
    return options;
}

int ListPorts(const Options& options) {
    const std::vector<ports::PortInfo> found = ports::ListPorts();
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ports::PortInfo& port : found)
            list.push_back(cli::PortToJson(port));
        std::cout << DumpJson(list) << std::endl;
    } else {
        for (const ports::PortInfo& port : found)
            std::cout << cli::PortLine(port, options.chinese) << "\n";
    }
    return cli::ToInt(ExitCode::Ok);
}

// The values of set or apply, checked before anything is opened; apply's file also gives the
// unit it was read from.
bool ReadAssignments(Options& options, std::vector<profile::SlotAssignment>& out) {
    std::string error;
    if (options.command == Command::Set) {
        if (!profile::ParseAssignments(options.assignments, out, error)) {
            PrintError(options, cli::ctxt::kValuesRefused, {error});
            return false;
        }
        profile::SortBySaveOrder(out);
        return true;
    }
    std::ifstream in(options.applyFile);
    if (!in) {
        PrintError(options, cli::ctxt::kCannotRead, {options.applyFile});
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!profile::AssignmentsFromJsonText(text, out, error, &options.profileIdentity)) {
        PrintError(options, cli::ctxt::kValuesRefused, {options.applyFile + ": " + error});
        return false;
    }
    return true;
}

// identity: the unit's, once asked (--identify); the JSON then names it.
void PrintParams(const Options& options, const cli::DialogDriver& driver,
                 const std::optional<std::string>& identity) {
    const std::vector<profile::ParamRow> rows = driver.Params();
    if (options.json) {
        std::cout << DumpJson(profile::ParamRowsToJson(rows, identity)) << std::endl;
    } else {
        std::cout << cli::FormatParamTable(rows) << std::flush;
    }
}

void PrintWrites(const Options& options, const cli::DialogDriver& driver) {
    nlohmann::ordered_json written = nlohmann::ordered_json::object();
    for (const cli::WriteOutcome& write : driver.Writes()) {
        const char* name = profile::SlotNameOf(write.slot).name;
        written[name] = SlotOutcomeName(write.outcome);
        if (!options.json)
            std::cout << name << "  " << cli::OutcomeText(write.outcome, options.chinese) << "\n";
    }
    if (options.json) std::cout << DumpJson(written) << "\n";
    // Before the closing of the port logs its line on standard error.
    std::cout << std::flush;
}

// at: each command's lines and result; info: what the unit told of itself. Nothing when the
// unit was never asked.
void PrintAnswers(const Options& options, ExitCode code, const cli::DialogDriver& driver) {
    const std::vector<AskAnswer> answers = driver.Answers();
    if (answers.empty() && code != ExitCode::Ok) return;
    if (options.command == Command::Info) {
        const identity::UnitInfo info = identity::UnitInfoOf(answers);
        if (options.json) {
            std::cout << DumpJson(cli::UnitInfoToJson(info)) << std::endl;
        } else {
            std::cout << cli::FormatUnitInfo(info, options.chinese) << std::flush;
        }
        return;
    }
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const AskAnswer& answer : answers)
            list.push_back(cli::AskAnswerToJson(answer));
        std::cout << DumpJson(list) << std::endl;
        return;
    }
    for (const AskAnswer& answer : answers)
        std::cout << FormatAskAnswer(answer, options.chinese);
    std::cout << std::flush;
}

// The commands of at, checked before anything is opened: each must go out as one line.
bool CheckAtCommands(const Options& options) {
    for (const std::string& command : options.atCommands) {
        const TextPair* why = nullptr;
        switch (TypedCommandProblem(command)) {
            case TypedProblem::NotAt:
                why = &cli::ctxt::kTypedNotAt;
                break;
            case TypedProblem::Unsafe:
                why = &cli::ctxt::kTypedUnsafe;
                break;
            case TypedProblem::TooLong:
                why = &cli::ctxt::kTypedTooLong;
                break;
            case TypedProblem::None:
                continue;
        }
        PrintError(options, cli::ctxt::kAskCommandRefused,
                   {CommandText::Escaped(command), cli::InLanguage(*why, options.chinese)});
        return false;
    }
    return true;
}

cli::UnitCommand UnitCommandOf(Command command, bool verify) {
    switch (command) {
        case Command::Set:
        case Command::Apply:
            return verify ? cli::UnitCommand::WriteAndVerify : cli::UnitCommand::Write;
        case Command::Factory:
            return cli::UnitCommand::Factory;
        case Command::At:
            return cli::UnitCommand::Ask;
        case Command::Info:
            return cli::UnitCommand::Info;
        default:
            return cli::UnitCommand::Show;
    }
}

cli::RunSettings MakeRunSettings(const Options& options,
                                 const std::vector<profile::SlotAssignment>& assignments,
                                 const InterruptSignal& interrupt, bool prefixPorts) {
    cli::RunSettings settings;
    settings.job.command = UnitCommandOf(options.command, options.verify);
    settings.job.assignments = assignments;
    settings.job.commands = options.atCommands;
    // info asks the same queries already.
    settings.job.identify = options.identify && options.command != Command::Info;
    settings.job.profileIdentity = options.profileIdentity;
    settings.driver.langId = options.langId;
    settings.driver.configTimeoutMs = static_cast<uint32_t>(options.timeoutSeconds * 1000.0);
    settings.driver.interrupted = [&interrupt] { return interrupt.Raised(); };
    settings.prefixPorts = prefixPorts;
    settings.quiet = options.quiet;
    settings.chinese = options.chinese;
    return settings;
}

// How standard error shows the status: redrawn in place on a terminal that takes escape
// sequences, as plain lines on one that does not, not at all elsewhere or when quiet (as if
// standard error were no terminal).
cli::Console::Style StandardErrorStyle(bool quiet) {
    cli::Console::Style style;
    style.newlineIsCrLf = platform::NewlineWritesCrLf();
    if (quiet || !platform::IsTerminal(STDERR_FILENO)) return style;
    style.status = platform::EnableTerminalEscapes(STDERR_FILENO) ? cli::Console::Status::Redrawn
                                                                  : cli::Console::Status::Lines;
    return style;
}

// One port: the results on standard output as they always were, the log on standard error.
cli::UnitOutcome RunOnDevice(const Options& options, const std::string& port,
                             const std::vector<profile::SlotAssignment>& assignments,
                             const InterruptSignal& interrupt, cli::Console& console) {
    cli::UnitFiles files;
    if (!options.logDir.empty()) {
        const std::filesystem::path stem =
            std::filesystem::path(options.logDir) / cli::UnitFileStem(port);
        files = {stem.string() + ".log", stem.string() + ".trace", options.logDir};
    }
    if (!options.traceFile.empty()) files.tracePath = options.traceFile;
    cli::StatusBoard board(console, /*namePorts=*/false, options.chinese);
    const cli::RunSettings settings = MakeRunSettings(options, assignments, interrupt, false);
    const cli::UnitOutcome outcome =
        cli::RunUnit(settings, port, files, console, board,
                     [&](ExitCode code, bool saved, const cli::DialogDriver& driver,
                         const std::optional<std::string>& identity) {
                         if (options.command == Command::At ||
                             options.command == Command::Info) {
                             PrintAnswers(options, code, driver);
                         } else if (saved) {
                             PrintWrites(options, driver);
                         } else if (cli::ParamsWorthShowing(code, driver)) {
                             PrintParams(options, driver, identity);
                         }
                     });
    return outcome;
}

// The width the tables on standard output fit: the terminal's, or a classic one's.
size_t OutputColumns() {
    constexpr int kClassicColumns = 80;
    const int columns = platform::TerminalColumns(STDOUT_FILENO);
    return static_cast<size_t>(columns > 0 ? columns : kClassicColumns);
}

// show on several units: the values side by side, a column per unit that was read.
void PrintParamsByUnit(const Options& options, const std::vector<cli::UnitOutcome>& outcomes) {
    std::vector<cli::UnitParams> units;
    for (const cli::UnitOutcome& outcome : outcomes) {
        if (outcome.params) units.push_back({cli::ShortPortName(outcome.port), *outcome.params});
    }
    if (units.empty()) return;
    std::cout << cli::FormatParamsByUnit(units, OutputColumns(), options.chinese) << "\n";
}

void PrintSummary(const Options& options, const std::vector<cli::UnitOutcome>& outcomes) {
    if (options.json) {
        std::cout << DumpJson(cli::SummaryToJson(outcomes)) << std::endl;
    } else {
        if (options.command == Command::Show) PrintParamsByUnit(options, outcomes);
        std::cout << cli::FormatSummaryTable(outcomes, options.chinese) << std::flush;
    }
}

// The command that runs the units that failed again; empty when none failed.
std::vector<std::string> RunAgainCommand(const Options& options,
                                         const std::vector<cli::UnitOutcome>& outcomes) {
    const std::vector<std::string> failed = cli::FailedPorts(outcomes);
    if (failed.empty()) return {};
    std::vector<std::string> words = {options.program};
    const std::vector<std::string> args = cli::RunAgainArgs(options.words, failed);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// The end of every run: with several units, the command that runs the failed ones again on
// standard error; with --log-dir, the summary files beside the logs.
ExitCode EndRun(const Options& options, const std::vector<cli::UnitOutcome>& outcomes,
                ExitCode code, bool several) {
    const std::vector<std::string> again = RunAgainCommand(options, outcomes);
    if (several && !again.empty()) {
        PrintError(options, cli::ctxt::kRunAgain);
        std::cerr << "  " << cli::ShellCommand(again) << std::endl;
    }
    if (options.logDir.empty()) return code;
    std::string error;
    const cli::RunSummary summary{outcomes, code, again, options.chinese};
    if (cli::WriteRunSummary(options.logDir, summary, error)) return code;
    PrintError(options, cli::ctxt::kNoSummaryFile, {error});
    return code == ExitCode::Ok ? ExitCode::Failure : code;
}

// Several ports at once: a summary on standard output, each log line named by its port.
ExitCode RunOnDevices(const Options& options, const std::vector<std::string>& ports,
                      const std::vector<profile::SlotAssignment>& assignments,
                      const InterruptSignal& interrupt, cli::Console& console) {
    std::vector<cli::UnitOutcome> outcomes;
    {
        cli::StatusBoard board(console, /*namePorts=*/true, options.chinese);
        cli::FleetRun fleet(MakeRunSettings(options, assignments, interrupt, true), options.logDir,
                            console, board);
        for (const std::string& port : ports)
            fleet.Add(port);
        outcomes = fleet.Wait();
    }
    PrintSummary(options, outcomes);
    return EndRun(options, outcomes, cli::WorstExitCode(outcomes), true);
}

// The units that came and were never started, for the summary.
std::vector<cli::UnitOutcome> SpareOutcomes(const cli::PortArrivals& arrivals) {
    // The code Ok is a filler: spares are appended after the exit code of the run has been worked
    // out, and the spare flag tells them from units that ran.
    std::vector<cli::UnitOutcome> spares;
    for (const std::string& port : arrivals.Waiting()) {
        cli::UnitOutcome spare;
        spare.port = port;
        spare.code = ExitCode::Ok;
        spare.spare = true;
        spares.push_back(spare);
    }
    return spares;
}

// --all --wait-ports N: starts once N units are present; every other unit present or plugged
// in is a spare, started in the place of a unit that failed. Ends when no unit runs any more
// (or on Ctrl-C, or when --wait-timeout passes before N units came): 0 once N units are done,
// the worst of the units' codes otherwise.
ExitCode RunOnArrivingDevices(const Options& options,
                              const std::vector<profile::SlotAssignment>& assignments,
                              const InterruptSignal& interrupt, cli::Console& console) {
    cli::PortArrivals arrivals(static_cast<size_t>(options.waitPorts));
    std::vector<cli::UnitOutcome> outcomes;
    size_t done = 0;
    bool waitEnded = false;  // --wait-timeout passed before N units were present
    {
        cli::StatusBoard board(console, /*namePorts=*/true, options.chinese);
        cli::FleetRun fleet(MakeRunSettings(options, assignments, interrupt, true), options.logDir,
                            console, board, [] { platform::WakeWaiters(); });
        std::mutex listMutex;
        std::optional<std::vector<ports::PortInfo>> newList;  // guarded by listMutex
        ports::PortWatcher watcher;
        const bool watching = watcher.Start([&](const std::vector<ports::PortInfo>& found) {
            {
                std::lock_guard lock(listMutex);
                newList = found;
            }
            platform::WakeWaiters();
        });
        if (!watching) {
            PrintError(options, cli::ctxt::kCannotWatch);
            return ExitCode::Failure;
        }
        const auto takeNewList = [&]() -> std::optional<std::vector<ports::PortInfo>> {
            std::lock_guard lock(listMutex);
            return std::exchange(newList, std::nullopt);
        };
        const auto busy = [&](const std::string& port) { return fleet.IsRunning(port); };
        const uint64_t waitStartMs = platform::NowMs();
        const auto waitLimitMs = static_cast<uint64_t>(options.waitTimeoutSeconds * 1000.0);
        std::vector<ports::PortInfo> present;
        for (;;) {
            if (std::optional<std::vector<ports::PortInfo>> list = takeNewList())
                present = std::move(*list);
            // Counted before the update: a unit that ends after it wakes the wait below.
            const cli::FleetRun::Progress seen = fleet.Count();
            for (const std::string& port :
                 arrivals.Update(present, seen.ended - seen.done, busy))
                fleet.Add(port);
            if (!arrivals.Started()) {
                board.SetWaitingForUnits(arrivals.Present(), arrivals.Wanted());
            } else {
                board.SetHeading("");
            }
            if (interrupt.Raised() || (arrivals.Started() && seen.ended == fleet.Started())) break;
            uint32_t waitMs = platform::kInfinite;
            if (!arrivals.Started() && waitLimitMs > 0) {
                const uint64_t waited = platform::NowMs() - waitStartMs;
                if (waited >= waitLimitMs) {
                    waitEnded = true;
                    break;
                }
                waitMs = static_cast<uint32_t>(std::min<uint64_t>(waitLimitMs - waited,
                                                                  platform::kInfinite - 1));
            }
            platform::Ui().WaitPumping(
                [&] {
                    std::lock_guard lock(listMutex);
                    return interrupt.Raised() || newList.has_value() ||
                           fleet.Count().ended != seen.ended;
                },
                waitMs);
        }
        watcher.Stop();
        if (!arrivals.Started()) {
            PrintError(cli::InLanguage(waitEnded ? cli::ctxt::kGaveUp : cli::ctxt::kInterruptedWhile,
                                       options.chinese) +
                       arrivals.WaitText(options.chinese));
        }
        outcomes = fleet.Wait();
        done = fleet.Count().done;
    }
    ExitCode code = cli::WorstExitCode(outcomes);
    if (done >= arrivals.Wanted()) code = ExitCode::Ok;
    if (!arrivals.Started()) code = waitEnded ? ExitCode::PortNotOpened : ExitCode::Interrupted;
    const std::vector<cli::UnitOutcome> spares = SpareOutcomes(arrivals);
    outcomes.insert(outcomes.end(), spares.begin(), spares.end());
    PrintSummary(options, outcomes);
    return EndRun(options, outcomes, code, true);
}

// How many window threads the dialogs share. One unit keeps to one. Several units do their
// window work side by side: each unit needs about a millisecond of a window thread, so that
// two threads already keep 256 units from waiting for it; four leave room for larger runs and
// a busy machine, and more only add threads that every wake for a window reaches.
constexpr unsigned kMostWindowThreads = 4;
size_t WindowThreadsFor(bool severalUnits, unsigned hardwareThreads) {
    if (!severalUnits) return 1;
    return std::clamp(hardwareThreads, 1u, kMostWindowThreads);
}

// The ports of the run; empty (the error printed) on a usage error.
std::vector<std::string> ChoosePorts(const Options& options) {
    if (options.all || options.ports.size() > 1) {
        const cli::PortsChoice choice = cli::ChoosePorts(
            options.ports, options.all,
            options.all ? ports::ListPorts() : std::vector<ports::PortInfo>{}, platform::DeviceKey,
            options.chinese);
        if (!choice.error.empty()) PrintError(choice.error);
        return choice.ports;
    }
    const std::optional<std::string> given =
        options.ports.empty() ? std::nullopt : std::optional(options.ports.front());
    const cli::PortChoice choice = cli::ChoosePort(
        given, given ? std::vector<ports::PortInfo>{} : ports::ListPorts(), options.chinese);
    if (choice.port.empty()) {
        PrintError(choice.error);
        return {};
    }
    return {choice.port};
}

// Each run logs into a new folder of its own below --log-dir, made before any unit starts;
// options.logDir becomes that folder.
bool PrepareLogDir(Options& options) {
    if (options.logDir.empty()) return true;
    std::string error;
    const std::string parent = options.logDir;
    options.logDir = cli::MakeRunFolder(parent, std::chrono::system_clock::now(), error);
    if (!options.logDir.empty()) return true;
    // The system's own words stay as they are; the line says what could not be done.
    PrintError(options.chinese ? cli::Fill(cli::ctxt::kNoRunFolder, true, {parent}) + "：" + error
                               : error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    InterruptSignal interrupt;  // before any thread starts
    // Each unit holds a few descriptors (its port, its wake-ups, its files).
    platform::RaiseOpenFilesLimit();
    int exitCode = 0;
    std::optional<Options> options = ParseOptions(argc, argv, &exitCode);
    if (!options) return exitCode;
    if (options->command == Command::Ports) return ListPorts(*options);

    std::vector<profile::SlotAssignment> assignments;
    const bool writes = options->command == Command::Set || options->command == Command::Apply;
    if (writes && !ReadAssignments(*options, assignments)) return cli::ToInt(ExitCode::Usage);
    if (options->command == Command::At && !CheckAtCommands(*options))
        return cli::ToInt(ExitCode::Usage);
    const bool several = options->all || options->ports.size() > 1;
    if (several && (options->command == Command::At || options->command == Command::Info)) {
        PrintError(*options, cli::ctxt::kAskOnePort);
        return cli::ToInt(ExitCode::Usage);
    }
    if (several && !options->traceFile.empty()) {
        PrintError(*options, cli::ctxt::kTraceOnePort);
        return cli::ToInt(ExitCode::Usage);
    }
    if (options->waitPorts > 0 && !options->ports.empty()) {
        PrintError(*options, cli::ctxt::kWaitPortsNoPort);
        return cli::ToInt(ExitCode::Usage);
    }
    // Waiting for units, the ports are those that come.
    const std::vector<std::string> ports =
        options->waitPorts > 0 ? std::vector<std::string>{} : ChoosePorts(*options);
    if (ports.empty() && options->waitPorts == 0) return cli::ToInt(ExitCode::Usage);
    if (!PrepareLogDir(*options)) return cli::ToInt(ExitCode::Failure);
    if (std::any_of(ports.begin(), ports.end(), [](const std::string& port) { return ports::NamesDemoPort(port); })) {
        SimOptions demo;
        std::string error;
        if (!ParseDemoOptions(options->demoOptions, demo, error)) {
            PrintError(error);
            return cli::ToInt(ExitCode::Usage);
        }
        InstallDemoUnit(demo);
    }

    platform::HeadlessWindowPool windowSystem(
        WindowThreadsFor(options->waitPorts > 0 || several, std::thread::hardware_concurrency()));
    platform::InstallWindowSystem(&windowSystem);
    // Ctrl-C wakes the drivers' waits, which then see Raised().
    interrupt.CallOnRaise([&windowSystem] { windowSystem.WakeWaiters(); });
    platform::HeadlessDialogViewFactory viewFactory;
    platform::InstallDialogViewFactory(&viewFactory);
    cli::Console console(stderr, StandardErrorStyle(options->quiet),
                         [] { return platform::TerminalColumns(STDERR_FILENO); });
    ExitCode code = ExitCode::Ok;
    if (options->waitPorts > 0) {
        code = RunOnArrivingDevices(*options, assignments, interrupt, console);
    } else if (several) {
        code = RunOnDevices(*options, ports, assignments, interrupt, console);
    } else {
        const cli::UnitOutcome outcome =
            RunOnDevice(*options, ports.front(), assignments, interrupt, console);
        code = EndRun(*options, {outcome}, outcome.code, false);
    }
    interrupt.StopCalling();  // the window system goes next
    platform::InstallDialogViewFactory(nullptr);
    windowSystem.Stop();
    platform::InstallWindowSystem(nullptr);
    UninstallDemoUnit();
    return cli::ToInt(code);
}
