// quenlo-cli: the configuration dialog from the command line. It runs the main dialog on the
// headless window system and drives it as a user would, so every step, log line and time-out
// is the window's own. Log lines go to standard error as they are logged; results go to
// standard output; the exit status tells how far the job got (cli/ExitCode.h).

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/DialogDriver.h"
#include "cli/ExitCode.h"
#include "cli/ParamListing.h"
#include "cli/PortChoice.h"
#include "cli/SlotAssignment.h"
#include "cli/SlotNames.h"
#include "platform/Window.h"
#include "platform/dialog/DialogView.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "platform/posix/InterruptSignal.h"
#include "ports/PortScanner.h"

namespace {

using cli::ExitCode;

enum class Command { Ports, Show, Set, Apply, Factory };

struct Options {
    Command command = Command::Show;
    std::optional<std::string> port;
    std::optional<uint16_t> langId;
    bool json = false;
    double timeoutSeconds = 120;
    std::vector<std::string> assignments;
    std::string applyFile;
};

constexpr uint16_t kEnglishLangId = 1033;
constexpr uint16_t kChineseLangId = 2052;

void PrintError(const std::string& message) {
    std::cerr << "quenlo-cli: " << message << std::endl;
}

using cli::DumpJson;

// Parses the command line; nothing when the program should end with *exitCode.
std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode) {
    CLI::App app{"Configures an SMS DTU over a serial line, as the Quenlo window does.",
                 "quenlo-cli"};
    Options options;
    std::string port;
    std::string lang;
    app.add_option("--port", port,
                   "COMn or a device path (default: the only simulator or USB "
                   "serial device present)");
    app.add_option("--lang", lang, "Language of the texts (default: the system's)")
        ->check(CLI::IsMember({"en", "zh"}));
    app.add_flag("--json", options.json, "Print results as JSON");
    app.add_option("--timeout", options.timeoutSeconds,
                   "Seconds to wait for the boot prompt and configuration mode")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    app.set_version_flag("--version", std::string("quenlo-cli ") + QUENLO_VERSION,
                         "Print the version and exit");
    app.require_subcommand(1);
    app.fallthrough();
    CLI::App* ports = app.add_subcommand("ports", "List the serial ports and simulators");
    CLI::App* show = app.add_subcommand("show", "Read and print the unit's parameters");
    CLI::App* set = app.add_subcommand("set", "Write parameters: NAME=VALUE ...");
    set->add_option("assignments", options.assignments, "NAME=VALUE")->required();
    CLI::App* apply = app.add_subcommand("apply", "Write the parameters of a show --json file");
    apply->add_option("file", options.applyFile, "JSON file")->required();
    CLI::App* factory = app.add_subcommand("factory", "Restore the factory configuration");
    std::string names;
    for (const cli::SlotName* slot : cli::WritableSlotsInSaveOrder())
        names += (names.empty() ? "" : ", ") + std::string(slot->name);
    set->footer("Names: " + names);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        *exitCode = code == 0 ? 0 : cli::ToInt(ExitCode::Usage);
        return std::nullopt;
    }
    if (app.count("--port") > 0) options.port = port;
    if (!lang.empty()) options.langId = lang == "zh" ? kChineseLangId : kEnglishLangId;
    const std::pair<CLI::App*, Command> commands[] = {{ports, Command::Ports},
                                                      {show, Command::Show},
                                                      {set, Command::Set},
                                                      {apply, Command::Apply},
                                                      {factory, Command::Factory}};
    for (const auto& [sub, command] : commands) {
        if (sub->parsed()) options.command = command;
    }
    return options;
}

int ListPorts(const Options& options) {
    const std::vector<ports::PortInfo> found = ports::ListPorts();
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const ports::PortInfo& port : found)
            list.push_back({{"path", port.path}, {"description", port.description}});
        std::cout << DumpJson(list) << std::endl;
    } else {
        for (const ports::PortInfo& port : found)
            std::cout << port.Label() << "\n";
    }
    return cli::ToInt(ExitCode::Ok);
}

// The values of set or apply, checked before anything is opened.
bool ReadAssignments(const Options& options, std::vector<cli::SlotAssignment>& out) {
    std::string error;
    if (options.command == Command::Set) {
        if (!cli::ParseAssignments(options.assignments, out, error)) {
            PrintError(error);
            return false;
        }
        cli::SortBySaveOrder(out);
        return true;
    }
    std::ifstream in(options.applyFile);
    if (!in) {
        PrintError("cannot read " + options.applyFile);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!cli::AssignmentsFromJsonText(text, out, error)) {
        PrintError(options.applyFile + ": " + error);
        return false;
    }
    return true;
}

void PrintParams(const Options& options, const cli::DialogDriver& driver) {
    const std::vector<cli::ParamRow> rows = driver.Params();
    if (options.json) {
        std::cout << DumpJson(cli::ParamRowsToJson(rows)) << std::endl;
    } else {
        std::cout << cli::FormatParamTable(rows) << std::flush;
    }
}

void PrintWrites(const Options& options, const cli::DialogDriver& driver) {
    nlohmann::ordered_json written = nlohmann::ordered_json::object();
    for (const cli::WriteOutcome& write : driver.Writes()) {
        const char* name = cli::SlotNameOf(write.slot).name;
        written[name] = write.confirmed;
        if (!options.json)
            std::cout << name << "  " << (write.confirmed ? "confirmed" : "not confirmed") << "\n";
    }
    if (options.json) std::cout << DumpJson(written) << "\n";
    // Before the closing of the port logs its line on standard error.
    std::cout << std::flush;
}

// The time-out as far as the unit got: only a unit that never announced configuration mode is
// told to power up again.
std::string TimeOutMessage(cli::EntryStage stage) {
    switch (stage) {
        case cli::EntryStage::ConfigMode:
            return "the unit entered configuration mode but did not answer \"at\" within the "
                   "time-out";
        case cli::EntryStage::AtAnswered:
            return "the unit answered \"at\" but its parameters did not come within the "
                   "time-out";
        case cli::EntryStage::WaitingForUnit:
            break;
    }
    return "no configuration mode within the time-out; power the unit up again after the port "
           "is opened";
}

void ExplainFailure(ExitCode code, const cli::DialogDriver& driver) {
    switch (code) {
        case ExitCode::Ok:
        case ExitCode::Interrupted:
            return;
        case ExitCode::PortNotOpened:
            if (driver.DeviceGone())
                return PrintError("the device disappeared (unplugged or switched off); "
                                  "the port was closed");
            return PrintError("the port could not be opened");
        case ExitCode::NoConfigMode:
            return PrintError(TimeOutMessage(driver.StageReached()));
        case ExitCode::LoadFailed:
            if (driver.ReportIncomplete()) {
                return PrintError(
                    "the unit's report was not complete; the parameters printed are what came "
                    "before its time-out (\"No Exist\" where nothing came)");
            }
            return PrintError("the unit's parameters could not be loaded");
        case ExitCode::WriteNotConfirmed:
            return PrintError("the unit did not confirm every write");
        case ExitCode::Usage:
        case ExitCode::Failure:
            return PrintError(driver.Error());
    }
}

ExitCode RunOnDevice(const Options& options, const std::string& port,
                     const std::vector<cli::SlotAssignment>& assignments,
                     const InterruptSignal& interrupt) {
    cli::DriverSettings settings;
    settings.portText = port;
    settings.langId = options.langId;
    settings.configTimeoutMs = static_cast<uint32_t>(options.timeoutSeconds * 1000.0);
    settings.onLog = [](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };
    settings.interrupted = [&interrupt] { return interrupt.Raised(); };

    cli::DialogDriver driver(settings);
    ExitCode code = driver.OpenAndLoad();
    // A report cut short is printed as read, and nothing is written on the strength of it.
    const auto printedAsRead = [&] {
        return code == ExitCode::Ok || (code == ExitCode::LoadFailed && driver.ReportIncomplete());
    };
    if (code == ExitCode::LoadFailed && printedAsRead()) PrintParams(options, driver);
    if (code == ExitCode::Ok) {
        switch (options.command) {
            case Command::Set:
            case Command::Apply:
                code = driver.Save(assignments);
                if (code != ExitCode::Usage) PrintWrites(options, driver);
                break;
            case Command::Factory:
                code = driver.Factory();
                if (printedAsRead()) PrintParams(options, driver);
                break;
            default:
                PrintParams(options, driver);
                break;
        }
    }
    ExplainFailure(code, driver);
    driver.ClosePort();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    InterruptSignal interrupt;  // before any thread starts
    int exitCode = 0;
    const std::optional<Options> options = ParseOptions(argc, argv, &exitCode);
    if (!options) return exitCode;
    if (options->command == Command::Ports) return ListPorts(*options);

    std::vector<cli::SlotAssignment> assignments;
    const bool writes = options->command == Command::Set || options->command == Command::Apply;
    if (writes && !ReadAssignments(*options, assignments)) return cli::ToInt(ExitCode::Usage);
    const cli::PortChoice choice = cli::ChoosePort(
        options->port, options->port ? std::vector<ports::PortInfo>{} : ports::ListPorts());
    if (choice.port.empty()) {
        PrintError(choice.error);
        return cli::ToInt(ExitCode::Usage);
    }

    platform::HeadlessWindowSystem windowSystem;
    platform::InstallWindowSystem(&windowSystem);
    // Ctrl-C wakes the driver's waits, which then see Raised().
    interrupt.CallOnRaise([&windowSystem] { windowSystem.WakeWaiters(); });
    platform::HeadlessDialogViewFactory viewFactory;
    platform::InstallDialogViewFactory(&viewFactory);
    const ExitCode code = RunOnDevice(*options, choice.port, assignments, interrupt);
    interrupt.StopCalling();  // the window system goes next
    platform::InstallDialogViewFactory(nullptr);
    windowSystem.Stop();
    platform::InstallWindowSystem(nullptr);
    return cli::ToInt(code);
}
