/*
 * Binds the simulated unit's options to the fields of a SimOptions through CLI11. AddSimOptions
 * only registers them; the fields are written when the app is parsed. ParseDemoOptions is the
 * route for the built-in unit: it splits the given strings into words, parses them with a
 * temporary app that has the same options, then refuses the two that make no sense inside the
 * program.
 */
#include "sim/SimCommandLine.h"

#include <CLI/CLI.hpp>
#include <map>
#include <sstream>

// CLI11 keeps references to the fields of o, so o must outlive every parse of app.
void AddSimOptions(CLI::App& app, SimOptions& o) {
    SimFaults& f = o.faults;
    app.add_option("--device", o.devicePath, "Serve this serial device instead of a new pty");
    // The transformer replaces the word by its enum value before it is stored and turns an unknown
    // word into a parse error.
    app.add_option("--power-on", o.powerOn,
                   "open: power up when a host opens the port; start: at once")
        ->transform(CLI::CheckedTransformer(std::map<std::string, SimPowerOn>{
            {"open", SimPowerOn::HostOpen}, {"start", SimPowerOn::Start}}));
    // capture_default_str records the field's value at this moment for the help text, so o must
    // hold its defaults before this function is called.
    app.add_option("--boot-window", o.bootWindowMs, "How long the boot prompt waits for 's' (ms)")
        ->capture_default_str();
    app.add_option("--pace", o.pace, "on: output at 115200 baud; off: full speed")
        ->transform(
            CLI::CheckedTransformer(std::map<std::string, bool>{{"on", true}, {"off", false}}));
    app.add_option("--latency", o.latencyMs, "Delay before each answer (ms)")
        ->capture_default_str();
    app.add_flag("--port-follows-power", o.portFollowsPower,
                 "A unit with its own USB port: the port goes away at power-off and is made "
                 "again (a new pty; --link follows it) at power-on; the unit powers up at once");
    app.add_option("--off-time", o.offTimeMs, "How long a power cycle keeps the unit off (ms)")
        ->capture_default_str();
    app.add_option("--fragment", f.fragmentSize, "Send replies in pieces of N bytes");
    app.add_flag("--silent", f.silent, "Never answer in configuration mode");
    app.add_option("--error-on", f.errorOn, "Answer ERROR to this command (repeatable)");
    app.add_option("--ignore", f.ignore, "Leave this command unanswered (repeatable)");
    app.add_flag("--noise", f.noise, "Stray bytes between replies");
    app.add_flag("--nul", f.nul, "NUL bytes inside replies");
    app.add_option("--hangup-after", f.hangupAfter, "The line goes dead after N bytes sent")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--report-size", f.reportSize, "Make the configuration report N bytes long");
    app.add_flag("--no-apn", f.noApn, "Report without the \"Access Point Name:\" line");
    app.add_option("--long-value", f.longValueLabel,
                   "Give this report label a 101-character value");
    // Stored as given, such as "AT+RETRY=500"; SimDevice::LatencyMsFor splits it when a command
    // runs.
    app.add_option("--latency-on", f.latencyOn,
                   "COMMAND=MS: answer this command after MS ms (repeatable)");
    app.add_option("--echo-cut", f.echoCut, "Echo each command without its first N characters");
    app.add_flag("--echo-upper", f.echoUpper, "Echo each command in capital letters");
    app.add_option("--queries", f.queries,
                   "answer: the read-only queries (ati, at+ver, AT+CGMR, at+cpin?, at+csq, "
                   "AT+ACTI?) are answered; refuse: with ERROR; silent: not at all")
        ->transform(CLI::CheckedTransformer(std::map<std::string, SimFaults::Queries>{
            {"answer", SimFaults::Queries::Answer},
            {"refuse", SimFaults::Queries::Refuse},
            {"silent", SimFaults::Queries::Silent}}));
    SimIdentity& id = o.identity;
    app.add_option("--identity", id.identification, "The unit's answer to ati")
        ->capture_default_str();
    app.add_option("--firmware", id.firmware, "The unit's answer to at+ver and AT+CGMR")
        ->capture_default_str();
    // The two validators are joined by "or": 31 and 99 pass, 50 is refused.
    app.add_option("--rssi", id.rssi, "The signal the unit reports to at+csq (0 to 31, 99)")
        ->check(CLI::Range(0, 31) | CLI::IsMember({99}))
        ->capture_default_str();
    // SimDevice sends the extra line for zero or more, so a negative value stands for none and
    // cannot be given on the command line.
    app.add_option("--extra-ok-after", f.extraOkAfterMs,
                   "Send one more OK line this many ms after each report")
        ->check(CLI::NonNegativeNumber);
}

bool ParseDemoOptions(const std::vector<std::string>& values, SimOptions& options,
                      std::string& error) {
    std::vector<std::string> words;
    for (const std::string& value : values) {
        // Splits at blanks only, so "--latency 50" becomes two words; quotes have no meaning, and
        // a value with a blank inside comes apart.
        std::istringstream split(value);
        for (std::string word; split >> word;)
            words.push_back(word);
    }
    CLI::App app{"The demo unit's options", "--demo-option"};
    AddSimOptions(app, options);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 also signals a request for help by throwing a kind of ParseError, so "--help" ends
        // here as an error too.
        error = "--demo-option: " + std::string(e.what());
        return false;
    }
    // Parsing has already written to options at this point, so after a false return the caller
    // must not take them as unchanged.
    if (options.portFollowsPower) {
        error = "--demo-option: the demo unit's line stays while the program runs";
        return false;
    }
    if (!options.devicePath.empty()) {
        error = "--demo-option: the demo unit runs inside the program and serves no device";
        return false;
    }
    return true;
}
