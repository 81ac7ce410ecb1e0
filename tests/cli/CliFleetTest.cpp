// quenlo-cli on several simulated units at once (quenlo-dtusim programs): the summary and the
// exit status, the log lines named by port, the per-unit log and trace files, the units'
// independence, Ctrl-C, and the status line on a terminal but never through a pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "ProgramRun.h"
#include "platform/posix/PtyLine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0, kPortNotOpened = 3, kNoConfigMode = 4, kInterrupted = 130;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The summary row of port: its cells split at runs of two or more spaces.
std::vector<std::string> SummaryRow(const std::string& out, const std::string& port) {
    for (const std::string& line : Lines(out)) {
        if (line.rfind(port + " ", 0) != 0) continue;
        std::vector<std::string> cells;
        const std::regex gap(" {2,}");
        for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it)
            cells.push_back(*it);
        return cells;
    }
    return {};
}

// The time stamp of the first line of a unit's log that holds text.
std::string StampOf(const std::string& log, const std::string& text) {
    for (const std::string& line : Lines(log)) {
        if (line.find(text) != std::string::npos) return line.substr(0, 23);
    }
    return "(not logged)";
}

class CliFleetTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(QUENLO_CLI_PATH).empty() || std::string(QUENLO_DTUSIM_PATH).empty())
            GTEST_SKIP() << "programs not built";
    }

    // A quick simulated unit that keeps its state in <tag>.json; its port.
    std::string StartSimulator(const std::string& tag, std::vector<std::string> options = {}) {
        std::vector<std::string> args{"--pace", "off",     "--latency",
                                      "0",      "--state", (Dir() / (tag + ".json")).string()};
        args.insert(args.end(), options.begin(), options.end());
        m_sims.push_back(std::make_unique<ProgramRun>(QUENLO_DTUSIM_PATH, args, Dir(), tag));
        if (!m_sims.back()->WaitForOut("\n")) return {};
        const std::string out = m_sims.back()->Out();
        return out.substr(0, out.find('\n'));
    }
    nlohmann::json SimState(const std::string& tag) const {
        return nlohmann::json::parse(ReadTextFile(Dir() / (tag + ".json")), nullptr, false);
    }

    // Switches the unit of the simulator started index-th off and on (kill -USR1).
    void PowerCycle(size_t index) const { m_sims.at(index)->Signal(SIGUSR1); }
    // Polls the state file of tag until its power state is power; false after 20 s.
    bool WaitForPower(const std::string& tag, const std::string& power) const {
        for (int i = 0; i < 2000; ++i) {
            const nlohmann::json state = SimState(tag);
            if (state.is_object() && state.value("power", "") == power) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::unique_ptr<ProgramRun> Cli(const std::vector<std::string>& args, int stderrFd = -1) {
        return std::make_unique<ProgramRun>(QUENLO_CLI_PATH, args, Dir(),
                                            "cli" + std::to_string(++m_runs), stderrFd);
    }
    int RunCli(const std::vector<std::string>& args, std::string* out, std::string* err) {
        std::unique_ptr<ProgramRun> run = Cli(args);
        const int status = run->Wait(120000);
        *out = run->Out();
        *err = run->Err();
        return status;
    }

    const fs::path& Dir() const { return m_folder.Path(); }
    fs::path Logs() const { return Dir() / "logs"; }
    // The folders the runs made below Logs(), oldest first.
    std::vector<fs::path> RunFolders() const {
        std::vector<fs::path> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(Logs()))
            folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        return folders;
    }

private:
    TestFolder m_folder{"quenlo-cli-fleet-test"};
    std::vector<std::unique_ptr<ProgramRun>> m_sims;
    int m_runs = 0;
};

TEST_F(CliFleetTest, EachUnitGetsItsResultLogAndTraceWithoutHoldingUpTheOthers) {
    const std::string healthy = StartSimulator("healthy");
    const std::string refusing = StartSimulator("refusing", {"--error-on", "AT+RETRY"});
    const std::string silent = StartSimulator("silent", {"--silent"});
    const std::string dying = StartSimulator("dying", {"--hangup-after", "1300"});
    for (const std::string& port : {healthy, refusing, silent, dying})
        ASSERT_FALSE(port.empty());
    std::string out, err;
    // The time-out is long beside what the healthy unit needs, short beside the test's bound.
    // The healthy unit comes last: started after the others, it still ends first.
    const int status = RunCli(
        {"--port", refusing, "--port", silent, "--port", dying, "--port", healthy, "--timeout", "8",
         "--lang", "en", "--log-dir", Logs().string(), "set", "retry=5", "key-value=77"},
        &out, &err);
    // The unit that got least far decides: the one that went away.
    EXPECT_EQ(status, kPortNotOpened) << out << err;

    EXPECT_EQ(Lines(out).front().substr(0, 4), "PORT") << out;
    EXPECT_EQ(SummaryRow(out, healthy), (std::vector<std::string>{healthy, "done", "2/2"})) << out;
    EXPECT_EQ(SummaryRow(out, refusing),
              (std::vector<std::string>{refusing, "not confirmed", "1/2", "1 refused: retry"}))
        << out;
    EXPECT_EQ(SummaryRow(out, silent).at(1), "no configuration mode") << out;
    EXPECT_EQ(SummaryRow(out, dying).at(1), "gone") << out;
    EXPECT_EQ(SimState("healthy")["parameters"]["retryTimes"], 5);
    EXPECT_EQ(SimState("refusing")["parameters"]["retryTimes"], 3);
    EXPECT_EQ(SimState("refusing")["parameters"]["keyValue"], "77");

    // Standard error ends with the command that runs the failed units again, with the run's
    // own options; the healthy unit is not in it.
    const std::vector<std::string> errLines = Lines(err);
    ASSERT_GE(errLines.size(), 2u);
    EXPECT_EQ(errLines[errLines.size() - 2], "quenlo-cli: to run the failed units again:");
    EXPECT_EQ(errLines.back(), "  " + std::string(QUENLO_CLI_PROGRAM) + " --port " + refusing +
                                   " --port " + silent + " --port " + dying +
                                   " --timeout 8 --lang en --log-dir " + Logs().string() +
                                   " set retry=5 key-value=77");
    // Before it, every line names its unit; no status line through a pipe.
    std::map<std::string, int> linesOf;
    for (const std::string& line : std::vector(errLines.begin(), errLines.end() - 2)) {
        const std::string port = line.substr(0, line.find(": "));
        EXPECT_TRUE(port == healthy || port == refusing || port == silent || port == dying) << line;
        ++linesOf[port];
    }
    EXPECT_EQ(linesOf.size(), 4u) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(err.find("power-cycle"), std::string::npos);
    EXPECT_NE(err.find(silent + ": quenlo-cli: the unit announced configuration mode"),
              std::string::npos)
        << err;

    // One log and one trace per unit, each line stamped.
    const std::regex logLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} .*)");
    const std::regex traceLine(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} (open /dev/.*|close|TX .+|RX .+))");
    std::map<std::string, std::string> logs;
    ASSERT_EQ(RunFolders().size(), 1u);
    const fs::path run = RunFolders().front();
    for (const std::string& port : {healthy, refusing, silent, dying}) {
        const std::string stem = port.substr(5, 3) + "-" + port.substr(9) + "-unit";  // pts-N-unit
        logs[port] = ReadTextFile(run / (stem + ".log"));
        const std::string trace = ReadTextFile(run / (stem + ".trace"));
        ASSERT_FALSE(logs[port].empty()) << stem;
        for (const std::string& line : Lines(logs[port]))
            EXPECT_TRUE(std::regex_match(line, logLine)) << stem << ": " << line;
        for (const std::string& line : Lines(trace))
            EXPECT_TRUE(std::regex_match(line, traceLine)) << stem << ": " << line;
        EXPECT_NE(trace.find(" open " + port + "\n"), std::string::npos) << trace;
        EXPECT_NE(logs[port].find(">>> COM Closed"), std::string::npos) << logs[port];
    }
    const std::string healthyTrace =
        ReadTextFile(run / (healthy.substr(5, 3) + "-" + healthy.substr(9) + "-unit.trace"));
    EXPECT_NE(healthyTrace.find(" TX AT+RETRY=5\\x0D\n"), std::string::npos) << healthyTrace;
    EXPECT_NE(healthyTrace.find(" RX OK\\x0D\\x0A\n"), std::string::npos) << healthyTrace;
    EXPECT_NE(logs[healthy].find(" set retry times sucessfully"), std::string::npos);

    // The healthy unit was done and closed while the silent one still waited out its time-out
    // (a refusal ends its wait at once, so the refusing unit may be done first).
    EXPECT_LT(StampOf(logs[healthy], ">>> COM Closed"), StampOf(logs[silent], ">>> COM Closed"));
}

TEST_F(CliFleetTest, AllTakesEverySimulatorAndJsonHoldsEachUnitsParameters) {
    const std::string first = StartSimulator("first");
    const std::string second = StartSimulator("second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::string out, err;
    ASSERT_EQ(RunCli({"--all", "--json", "--lang", "en", "show"}, &out, &err), kOk) << err;
    const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(summary.is_array()) << out;
    std::vector<std::string> ports;
    for (const nlohmann::json& unit : summary) {
        ports.push_back(unit["port"]);
        EXPECT_EQ(unit["result"], "done");
        EXPECT_EQ(unit["parameters"].size(), 31u);
        EXPECT_EQ(unit["parameters"]["retry"]["value"], "3");
    }
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> expected{first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ports, expected);
}

TEST_F(CliFleetTest, OnePortKeepsItsOutputAndTracesTheWireToAFile) {
    const std::string port = StartSimulator("unit");
    ASSERT_FALSE(port.empty());
    const fs::path trace = Dir() / "wire.txt";
    std::string out, err;
    ASSERT_EQ(RunCli({"--port", port, "--trace", trace.string(), "--lang", "en", "set",
                      "retry=6"},
                     &out, &err),
              kOk)
        << err;
    EXPECT_EQ(out, "retry  confirmed\n");
    EXPECT_EQ(err.find(port + ": "), std::string::npos) << err;  // no prefix on one port
    const std::vector<std::string> lines = Lines(ReadTextFile(trace));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front().substr(27), "open " + port);
    EXPECT_EQ(lines.back().substr(27), "close");
    // What was sent and what came back, in order.
    const std::string text = ReadTextFile(trace);
    const size_t sent = text.find(" TX AT+RETRY=6\\x0D\n");
    ASSERT_NE(sent, std::string::npos) << text;
    EXPECT_NE(text.find(" RX OK\\x0D\\x0A\n", sent), std::string::npos) << text;
    EXPECT_EQ(RunCli({"--port", port, "--port", port, "show"}, &out, &err), 2) << err;
    EXPECT_EQ(RunCli({"--all", "--trace", trace.string(), "show"}, &out, &err), 2) << err;
}

TEST_F(CliFleetTest, WaitPortsStartsOnceEnoughUnitsArePresent) {
    const std::string first = StartSimulator("first");
    ASSERT_FALSE(first.empty());
    std::unique_ptr<ProgramRun> run = Cli({"--all", "--wait-ports", "2", "--lang", "en", "show"});
    // One unit is not enough: nothing is opened while it waits for the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(run->Err().find("Opened"), std::string::npos) << run->Err();
    const std::string second = StartSimulator("second");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(run->Wait(), kOk) << run->Err();
    const std::string out = run->Out();
    EXPECT_EQ(SummaryRow(out, first).at(1), "done") << out;
    EXPECT_EQ(SummaryRow(out, second).at(1), "done") << out;
    // Before the summary, the parameters side by side: a column for each unit.
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u + 31u + 1u + 3u) << out;
    const std::string firstColumn = first.substr(5), secondColumn = second.substr(5);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("NAME +(" + firstColumn + " +" + secondColumn +
                                                      "|" + secondColumn + " +" + firstColumn + ")")))
        << out;
    EXPECT_TRUE(std::regex_match(lines[27], std::regex("retry +3 +3"))) << out;
    EXPECT_EQ(lines[32], "") << out;
    EXPECT_EQ(run->Err().find("run the failed units again"), std::string::npos) << run->Err();
}

// The result of each unit in a --json summary, by port.
std::map<std::string, std::string> ResultsByPort(const std::string& out) {
    std::map<std::string, std::string> results;
    const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
    if (!summary.is_array()) return {{"(not JSON)", out}};
    for (const nlohmann::json& unit : summary)
        results[unit.value("port", "")] = unit.value("result", "");
    return results;
}

TEST_F(CliFleetTest, ASpareTakesThePlaceOfAFailedUnitAndOneNotNeededIsListed) {
    // The refusing unit answers its write late, so that the spares come while it runs.
    const std::string good = StartSimulator("good");
    const std::string refusing =
        StartSimulator("refusing", {"--error-on", "AT+RETRY", "--latency-on", "AT+RETRY=3000"});
    ASSERT_FALSE(good.empty() || refusing.empty());
    std::unique_ptr<ProgramRun> run =
        Cli({"--all", "--wait-ports", "2", "--lang", "en", "--json", "set", "retry=5"});
    ASSERT_TRUE(run->WaitForErr(refusing + ": at+retry=5")) << run->Err();
    const std::string spare1 = StartSimulator("spare1");
    const std::string spare2 = StartSimulator("spare2");
    ASSERT_FALSE(spare1.empty() || spare2.empty());
    EXPECT_EQ(run->Wait(), kOk) << run->Err();
    std::map<std::string, std::string> results = ResultsByPort(run->Out());
    EXPECT_EQ(results[good], "done") << run->Out();
    EXPECT_EQ(results[refusing], "not confirmed") << run->Out();
    // One spare was taken, the other was never needed; both are named.
    EXPECT_EQ(std::multiset<std::string>({results[spare1], results[spare2]}),
              std::multiset<std::string>({"done", "spare"}))
        << run->Out();
    EXPECT_EQ(results.size(), 4u) << run->Out();
}

TEST_F(CliFleetTest, AUnitSwappedOnTheSamePathIsTakenAfterTheOneThatHungUp) {
    // The slow unit keeps the run going while the dying one is swapped.
    const std::string slow = StartSimulator("slow", {"--latency-on", "AT+RETRY=4000"});
    const std::string dying = StartSimulator("dying", {"--hangup-after", "1300"});
    ASSERT_FALSE(slow.empty() || dying.empty());
    std::unique_ptr<ProgramRun> run =
        Cli({"--all", "--wait-ports", "2", "--lang", "en", "--json", "set", "retry=5"});
    ASSERT_TRUE(run->WaitForErr(dying + ": >>> COM Closed")) << run->Err();
    // The dead line's simulator still runs, but has withdrawn its registration: the system may
    // give the path to any program now.
    std::string registered;  // the path line of each registration
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir() / "quenlo")) {
        const std::string text = ReadTextFile(entry.path());
        registered += text.substr(0, text.find('\n')) + " ";
    }
    EXPECT_EQ(registered, slow + " ");
    // The system gives the freed pseudo-terminal to the next one made: the path comes back.
    const std::string swapped = StartSimulator("swapped");
    ASSERT_FALSE(swapped.empty());
    EXPECT_EQ(run->Wait(), kOk) << run->Err();
    const nlohmann::json summary = nlohmann::json::parse(run->Out(), nullptr, false);
    ASSERT_TRUE(summary.is_array() && summary.size() == 3u) << run->Out();
    EXPECT_EQ(summary[2]["port"], swapped) << run->Out();
    EXPECT_EQ(summary[2]["result"], "done") << run->Out();
    EXPECT_EQ(SimState("swapped")["parameters"]["retryTimes"], 5);
    if (swapped != dying) std::cout << "note: the swap came on another path, " << swapped << "\n";
}

// Units with their own USB port on a bench: the one switched off and on while its boot prompt
// is awaited is opened again when its port is back, and both are done.
TEST_F(CliFleetTest, AUnitSwitchedOffAndOnDuringTheBootWaitIsTakenWhenItsPortIsBack) {
    std::vector<std::string> links;
    for (const char* tag : {"cycled", "steady"}) {
        links.push_back((Dir() / tag).string());
        ASSERT_FALSE(StartSimulator(tag, {"--port-follows-power", "--off-time", "300",
                                          "--boot-window", "1500", "--link", links.back()})
                         .empty());
    }
    // Past their first boot window: only a new start takes a key.
    ASSERT_TRUE(WaitForPower("cycled", "working"));
    ASSERT_TRUE(WaitForPower("steady", "working"));
    std::unique_ptr<ProgramRun> run = Cli({"--port", links[0], "--port", links[1], "--timeout",
                                           "6", "--lang", "en", "set", "retry=6"});
    ASSERT_TRUE(run->WaitForErr(links[0] + ": waitting for repower")) << run->Err();
    PowerCycle(0);
    EXPECT_EQ(run->Wait(), kNoConfigMode) << run->Out() << run->Err();
    EXPECT_EQ(SummaryRow(run->Out(), links[0]).at(1), "done") << run->Out();
    EXPECT_EQ(SummaryRow(run->Out(), links[1]).at(1), "no configuration mode") << run->Out();
    EXPECT_NE(run->Err().find(links[0] + ": The DTU went away"), std::string::npos) << run->Err();
    EXPECT_EQ(SimState("cycled")["parameters"]["retryTimes"], 6);
}

TEST_F(CliFleetTest, AWaitThatEndsBeforeTheUnitsCameSaysWhatItWaitedFor) {
    const std::string first = StartSimulator("first");
    ASSERT_FALSE(first.empty());
    const std::vector<std::string> waitFor3{"--all", "--wait-ports", "3", "--lang", "en", "show"};
    std::vector<std::string> timed = waitFor3;
    timed.insert(timed.begin() + 3, {"--wait-timeout", "0.5"});
    std::unique_ptr<ProgramRun> run = Cli(timed);
    EXPECT_EQ(run->Wait(), kPortNotOpened);
    EXPECT_NE(run->Err().find("gave up waiting for 2 more ports (1 of 3 came)"), std::string::npos)
        << run->Err();
    EXPECT_EQ(SummaryRow(run->Out(), first).at(1), "spare") << run->Out();

    // Ctrl-C once the program is up and waiting (its handler is in place from its start).
    run = Cli(waitFor3);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    run->Signal(SIGINT);
    EXPECT_EQ(run->Wait(), kInterrupted);
    EXPECT_NE(run->Err().find("interrupted while waiting for 2 more ports (1 of 3 came)"),
              std::string::npos)
        << run->Err();
    EXPECT_EQ(SummaryRow(run->Out(), first).at(1), "spare") << run->Out();
    EXPECT_EQ(run->Err().find("Opened"), std::string::npos) << run->Err();
}

TEST_F(CliFleetTest, TwoNamesOfOneDeviceAreAUsageErrorNamingBoth) {
    const std::string port = StartSimulator("unit");
    ASSERT_FALSE(port.empty());
    const fs::path link = Dir() / "unit-link";
    fs::create_symlink(port, link);
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", port, "--port", link.string(), "--lang", "en", "show"}, &out, &err),
              2);
    EXPECT_NE(err.find("--port " + port + " and --port " + link.string() + " are one device"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Opened"), std::string::npos) << err;  // nothing was opened
    EXPECT_EQ(out, "");
}

// Pseudo-terminals that nobody answers: units that never boot.
std::vector<std::unique_ptr<PtyLine>> SilentLines(int count) {
    std::vector<std::unique_ptr<PtyLine>> lines;
    std::string error;
    for (int i = 0; i < count; ++i)
        lines.push_back(PtyLine::Open(error));
    return lines;
}

fs::perms ModeOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

TEST_F(CliFleetTest, LogsArePrivateWhateverTheUmaskAndNoRunWritesOverAnother) {
    const std::string good = StartSimulator("good");
    const std::string bad = StartSimulator("bad", {"--error-on", "AT+RETRY"});
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(bad.empty());
    const fs::path trace = Dir() / "wire.txt";
    {
        std::ofstream(trace) << "an earlier trace";
        fs::permissions(trace, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
    }
    const mode_t umaskBefore = umask(0);  // the programs started now would make 0666 files
    std::string out, err;
    const std::vector<std::string> fleet{"--port", good,  "--port",  bad,      "--lang", "en",
                                         "--quiet", "--log-dir", Logs().string(), "set", "retry=5"};
    const int first = RunCli(fleet, &out, &err);
    const int second = RunCli(fleet, &out, &err);
    const int single = RunCli({"--port", good, "--quiet", "--trace", trace.string(), "show"}, &out, &err);
    umask(umaskBefore);
    EXPECT_EQ(first, 6) << err;
    EXPECT_EQ(second, 6) << err;
    EXPECT_EQ(single, kOk) << err;

    const auto privateFolder = fs::perms::owner_all;
    const auto privateFile = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(ModeOf(Logs()), privateFolder);  // made by the first run
    const std::vector<fs::path> runs = RunFolders();
    ASSERT_EQ(runs.size(), 2u);
    // Named after the local start time; a second run within the same second gets a suffix.
    const std::regex runName(R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d(-2)?)");
    std::set<std::string> logsSeen;
    for (const fs::path& run : runs) {
        EXPECT_TRUE(std::regex_match(run.filename().string(), runName)) << run;
        EXPECT_EQ(ModeOf(run), privateFolder) << run;
        size_t files = 0;
        for (const fs::directory_entry& file : fs::directory_iterator(run)) {
            EXPECT_EQ(ModeOf(file.path()), privateFile) << file.path();
            ++files;
        }
        EXPECT_EQ(files, 6u) << run;  // a log and a trace for each unit, and the summary
        const std::string stem = bad.substr(5, 3) + "-" + bad.substr(9) + "-unit";
        const std::string log = ReadTextFile(run / (stem + ".log"));
        EXPECT_NE(log.find("set retry times failed"), std::string::npos) << log;
        logsSeen.insert(log);
    }
    EXPECT_EQ(logsSeen.size(), 2u);  // the first run's log is still its own
    EXPECT_EQ(ModeOf(trace), privateFile);
    EXPECT_EQ(ReadTextFile(trace).find("an earlier trace"), std::string::npos);

    // A log folder that cannot be made stops the run before any port is opened.
    std::ofstream(Dir() / "plain") << "not a folder";
    EXPECT_EQ(RunCli({"--port", good, "--log-dir", (Dir() / "plain").string(), "show"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
}

TEST_F(CliFleetTest, QuietPrintsTheSummaryAndEachUnitsErrorOnly) {
    const std::string good = StartSimulator("good");
    const std::string bad = StartSimulator("bad", {"--error-on", "AT+RETRY"});
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(bad.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", good, "--port", bad, "--lang", "en", "-q", "set", "retry=5"}, &out,
                     &err),
              6);
    const std::string again = "  " + std::string(QUENLO_CLI_PROGRAM) + " --port " + bad +
                              " --lang en -q set retry=5\n";
    EXPECT_EQ(err, bad + ": quenlo-cli: the unit did not confirm every write\n"
                         "quenlo-cli: to run the failed units again:\n" + again);
    EXPECT_EQ(SummaryRow(out, good).at(1), "done") << out;
    EXPECT_EQ(SummaryRow(out, bad).at(1), "not confirmed") << out;
    // A port that cannot be opened: the dialog's reason is in the one line shown.
    EXPECT_EQ(RunCli({"--port", "/dev/quenlo-no-such-port", "--lang", "en", "-q", "show"}, &out, &err), 3);
    EXPECT_EQ(err, "quenlo-cli: the port could not be opened: The port does not exist\n");
    // One port: the results as ever, nothing on standard error when all went well.
    EXPECT_EQ(RunCli({"--port", good, "--lang", "en", "--quiet", "set", "retry=6"}, &out, &err), kOk);
    EXPECT_EQ(out, "retry  confirmed\n");
    EXPECT_EQ(err, "");
}

TEST_F(CliFleetTest, JsonParametersAreWhatEachUnitReportedBeforeAndAfterWriting) {
    const std::string good = StartSimulator("good");
    const std::string bad = StartSimulator("bad", {"--error-on", "AT+RETRY"});
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(bad.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", good, "--port", bad, "--json", "-q", "set", "--verify", "retry=5"},
                     &out, &err),
              6)
        << err;
    const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(summary.is_array()) << out;
    ASSERT_EQ(summary.size(), 2u) << out;
    // The unit that took the value: read before, read again after.
    EXPECT_EQ(summary[0]["parameters"]["retry"]["value"], "3") << out;
    EXPECT_EQ(summary[0]["parameters_after"]["retry"]["value"], "5") << out;
    // The unit that refused it was read all the same; it was not read again.
    EXPECT_EQ(summary[1]["parameters"]["retry"]["value"], "3") << out;
    EXPECT_EQ(summary[1]["parameters"].size(), 31u) << out;
    EXPECT_FALSE(summary[1].contains("parameters_after")) << out;
}

// The line's text after the port and the program's name: "<port>: quenlo-cli: " or
// "quenlo-cli: "; empty for the dialog's own lines.
std::string NoteOf(const std::string& line) {
    const std::string mark = "quenlo-cli: ";
    const size_t at = line.find(mark);
    return at == std::string::npos ? std::string() : line.substr(at + mark.size());
}

bool HasChinese(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0xE4; });
}

TEST_F(CliFleetTest, ChineseCoversEveryLineOfTheProgramsOwnAndTheJsonKeepsItsNames) {
    const std::string unit = StartSimulator("unit");
    const std::vector<std::unique_ptr<PtyLine>> silent = SilentLines(1);
    ASSERT_FALSE(unit.empty());
    ASSERT_TRUE(silent.front());
    const std::string missing = (Dir() / "no-such-port").string();
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", unit, "--port", silent.front()->Path(), "--port", missing, "--lang",
                      "zh", "--timeout", "2", "--log-dir", Logs().string(), "show"},
                     &out, &err),
              kPortNotOpened);
    EXPECT_EQ(SummaryRow(out, unit).at(1), "完成") << out;
    EXPECT_EQ(SummaryRow(out, silent.front()->Path()),
              (std::vector<std::string>{silent.front()->Path(), "未进入配置状态", "-", "未收到开机提示"}))
        << out;
    EXPECT_EQ(Lines(out).front().rfind("名称", 0), 0u) << out;
    // The program's own lines on standard error and in each unit's log: Chinese.
    size_t notes = 0;
    for (const std::string& line : Lines(err)) {
        if (NoteOf(line).empty()) continue;
        EXPECT_TRUE(HasChinese(NoteOf(line))) << line;
        ++notes;
    }
    EXPECT_EQ(notes, 3u) << err;  // the silent unit, the missing port, the command to run again
    ASSERT_EQ(RunFolders().size(), 1u);
    std::string logs;
    for (const fs::directory_entry& file : fs::directory_iterator(RunFolders().front())) {
        if (file.path().extension() == ".log") logs += ReadTextFile(file.path());
    }
    EXPECT_NE(logs.find(" quenlo-cli: 无法打开端口\n"), std::string::npos) << logs;
    for (const std::string& line : Lines(logs)) {
        if (!NoteOf(line).empty()) {
            EXPECT_TRUE(HasChinese(NoteOf(line))) << line;
        }
    }
    EXPECT_NE(ReadTextFile(RunFolders().front() / "summary.txt").find("再次运行失败的设备"),
              std::string::npos);

    // A usage error, before anything is opened.
    EXPECT_EQ(RunCli({"--port", unit, "--port", missing, "--trace", "t", "--lang", "zh", "show"},
                     &out, &err),
              2);
    EXPECT_EQ(err, "quenlo-cli: --trace 只用于一个端口；多个端口时 --log-dir 为每个端口写一份记录\n");
    EXPECT_EQ(RunCli({"--port", unit, "--lang", "zh", "set", "retry=abc"}, &out, &err), 2);
    EXPECT_EQ(err.rfind("quenlo-cli: 给出的参数无法使用：retry: \"abc\" is not", 0), 0u) << err;

    // The JSON's names and results stay English.
    EXPECT_EQ(RunCli({"--port", unit, "--port", missing, "--lang", "zh", "--json", "-q", "show"},
                     &out, &err),
              kPortNotOpened);
    const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(summary.is_array()) << out;
    EXPECT_EQ(summary[0]["result"], "done") << out;
    EXPECT_EQ(summary[1]["result"], "cannot open") << out;
    EXPECT_EQ(summary[1]["error"], "the port could not be opened") << out;
    EXPECT_EQ(err.find("the port could not be opened"), std::string::npos) << err;
}

// The run's folder holds its summary, and the command it prints runs exactly the failed units
// again, whatever their names hold.
TEST_F(CliFleetTest, ABenchRunLeavesItsSummaryAndACommandThatRunsItsFailuresAgain) {
    const std::string good = StartSimulator("good");
    const std::string bad = StartSimulator("bad", {"--error-on", "AT+RETRY"});
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(bad.empty());
    const std::string missing = (Dir() / "it's a $(bad) port").string();
    const fs::path logs = Dir() / "bench logs";
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", good, "--port=" + bad, "--port", missing, "--lang", "en", "-q",
                      "--log-dir", logs.string(), "set", "retry=5"},
                     &out, &err),
              kPortNotOpened);
    std::vector<fs::path> runs;
    for (const fs::directory_entry& entry : fs::directory_iterator(logs)) runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u);
    const std::string text = ReadTextFile(runs[0] / "summary.txt");
    EXPECT_EQ(text.substr(0, out.size()), out);
    const std::vector<std::string> errLines = Lines(err);
    ASSERT_FALSE(errLines.empty());
    const std::string command = errLines.back().substr(2);
    EXPECT_EQ(text.substr(out.size()), "\nto run the failed units again:\n  " + command + "\n");

    const nlohmann::json json = nlohmann::json::parse(ReadTextFile(runs[0] / "summary.json"), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["exit"], kPortNotOpened);
    ASSERT_EQ(json["units"].size(), 3u);
    EXPECT_EQ(json["units"][1]["result"], "not confirmed");
    EXPECT_EQ(json["run_again"],
              nlohmann::json({QUENLO_CLI_PROGRAM, "--port", bad, "--port", missing, "--lang", "en",
                              "-q", "--log-dir", logs.string(), "set", "retry=5"}));

    // Pasted into a shell, it runs the two failed units alone, with the same options (under
    // emulation through the script that starts the program).
    std::string runnable = command;
    const std::string program = QUENLO_CLI_PROGRAM;
    if (runnable.rfind(program, 0) == 0) runnable = QUENLO_CLI_PATH + runnable.substr(program.size());
    ProgramRun again("/bin/sh", {"-c", runnable}, Dir(), "again");
    EXPECT_EQ(again.Wait(120000), kPortNotOpened) << again.Err();
    const std::vector<std::string> rows = Lines(again.Out());
    ASSERT_EQ(rows.size(), 3u) << again.Out();
    EXPECT_EQ(SummaryRow(again.Out(), bad).at(1), "not confirmed") << again.Out();
    EXPECT_EQ(SummaryRow(again.Out(), missing).at(1), "cannot open") << again.Out();
    EXPECT_EQ(Lines(again.Err()).back(), errLines.back());

    // A run with no failure prints no such command; its summary names none.
    EXPECT_EQ(RunCli({"--port", good, "--lang", "en", "-q", "--log-dir", logs.string(), "show"}, &out,
                     &err),
              kOk);
    EXPECT_EQ(err, "");
    runs.clear();
    for (const fs::directory_entry& entry : fs::directory_iterator(logs)) runs.push_back(entry.path());
    std::sort(runs.begin(), runs.end());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(nlohmann::json::parse(ReadTextFile(runs.back() / "summary.json"))["run_again"].is_null());
}

TEST_F(CliFleetTest, CtrlCClosesEveryPort) {
    const std::vector<std::unique_ptr<PtyLine>> units = SilentLines(3);
    std::vector<std::string> args{"--lang", "en"};
    for (const auto& unit : units) {
        ASSERT_TRUE(unit);
        args.insert(args.end(), {"--port", unit->Path()});
    }
    args.push_back("show");
    std::unique_ptr<ProgramRun> run = Cli(args);
    for (const auto& unit : units)
        ASSERT_TRUE(run->WaitForErr(unit->Path() + ": waitting for repower"));
    run->Signal(SIGINT);
    EXPECT_EQ(run->Wait(), kInterrupted);
    for (const auto& unit : units) {
        EXPECT_NE(run->Err().find(unit->Path() + ": >>> COM Closed"), std::string::npos)
            << run->Err();
        EXPECT_EQ(SummaryRow(run->Out(), unit->Path()).at(1), "interrupted") << run->Out();
    }
}

// A pseudo-terminal standing for the user's terminal: what the program writes to it is read
// on a thread, so that the program never waits for room.
class Terminal {
public:
    Terminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
        m_reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t got = read(m_master, buffer, sizeof buffer);
                if (got <= 0) break;  // EIO once no one has the terminal open
                std::lock_guard lock(m_mutex);
                m_text.append(buffer, static_cast<size_t>(got));
            }
        });
    }
    ~Terminal() {
        CloseSlave();
        if (m_reader.joinable()) m_reader.join();
        if (m_master >= 0) close(m_master);
    }
    int Slave() const { return m_slave; }
    // Once the program ended: everything it wrote.
    std::string Text() {
        CloseSlave();
        if (m_reader.joinable()) m_reader.join();
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    void CloseSlave() {
        if (m_slave >= 0) close(m_slave);
        m_slave = -1;
    }

    int m_master = -1;
    int m_slave = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_text;
};

TEST_F(CliFleetTest, ATerminalShowsTheWaitOnAStatusLineThatNeverMixesIntoTheLog) {
    const std::vector<std::unique_ptr<PtyLine>> unit = SilentLines(1);
    ASSERT_TRUE(unit.front());
    Terminal terminal;
    ASSERT_GE(terminal.Slave(), 0);
    std::unique_ptr<ProgramRun> run =
        Cli({"--port", unit.front()->Path(), "--timeout", "3", "--lang", "en", "show"},
            terminal.Slave());
    EXPECT_EQ(run->Wait(), 4);
    const std::string text = terminal.Text();
    // The seconds move on while the unit is waited for.
    EXPECT_NE(text.find("waiting for the boot prompt: power-cycle the unit, 0 s"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("waiting for the boot prompt: power-cycle the unit, 1 s"),
              std::string::npos)
        << text;
    // Each log line starts on a cleared line, and no status is left standing at the end.
    EXPECT_NE(text.find("\r\x1b[K>>> COM Closed"), std::string::npos) << text;
    EXPECT_EQ(text.find("power-cycle", text.rfind("\x1b[K")), std::string::npos) << text;
    // The log's own text is unchanged between the status lines.
    EXPECT_NE(text.find("waitting for repower..."), std::string::npos) << text;
}

}  // namespace
