// quenlo-cli as a script runs it, against the quenlo-dtusim program: what it prints, what it
// writes to the unit, its exit status, its time-out and Ctrl-C.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ProgramRun.h"
#include "platform/posix/PtyLine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0, kUsage = 2, kPortNotOpened = 3, kNoConfigMode = 4, kLoadFailed = 5,
              kWriteNotConfirmed = 6, kInterrupted = 130;

// The write commands in a simulator transcript: the received lines that set a value.
std::vector<std::string> WriteCommands(const std::string& transcript) {
    std::vector<std::string> commands;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t text = line.find(" ms  ");
        if (text != std::string::npos && line.find('=', text) != std::string::npos)
            commands.push_back(line.substr(text + 5));
    }
    return commands;
}

class CliProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(QUENLO_CLI_PATH).empty() || std::string(QUENLO_DTUSIM_PATH).empty())
            GTEST_SKIP() << "programs not built";
    }

    // Starts a quick simulated unit recording its state and what it receives.
    std::string StartSimulator(std::vector<std::string> faults = {}) {
        faults.insert(faults.begin(), {"--pace", "off", "--latency", "0"});
        return StartUnit(faults);
    }
    // The same with only the options given (the unit's own pace and latency otherwise).
    std::string StartUnit(const std::vector<std::string>& options) {
        std::vector<std::string> args{"--state", State().string(), "--transcript",
                                      Transcript().string()};
        args.insert(args.end(), options.begin(), options.end());
        const std::string tag = "sim" + std::to_string(m_sims.size());
        m_sims.push_back(std::make_unique<ProgramRun>(QUENLO_DTUSIM_PATH, args, Dir(), tag));
        if (!m_sims.back()->WaitForOut("\n")) return {};
        const std::string out = m_sims.back()->Out();
        return out.substr(0, out.find('\n'));
    }

    std::unique_ptr<ProgramRun> Cli(const std::vector<std::string>& args) {
        return std::make_unique<ProgramRun>(QUENLO_CLI_PATH, args, Dir(),
                                            "cli" + std::to_string(++m_runs));
    }
    // Runs the command line to its end; its exit status.
    int RunCli(const std::vector<std::string>& args, std::string* out = nullptr,
               std::string* err = nullptr) {
        std::unique_ptr<ProgramRun> run = Cli(args);
        const int status = run->Wait();
        if (out != nullptr) *out = run->Out();
        if (err != nullptr) *err = run->Err();
        return status;
    }

    // Switches the simulated unit off and on (as kill -USR1 does).
    void PowerCycle() const { m_sims.back()->Signal(SIGUSR1); }
    // Polls the unit's state file until its power state is power; false after 20 s.
    bool WaitForPower(const std::string& power) const {
        for (int i = 0; i < 2000; ++i) {
            const nlohmann::json state = SimState();
            if (state.is_object() && state.value("power", "") == power) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    nlohmann::json SimState() const {
        return nlohmann::json::parse(ReadTextFile(State()), nullptr, false);
    }
    std::string SimTranscript() const { return ReadTextFile(Transcript()); }

    const fs::path& Dir() const { return m_folder.Path(); }
    fs::path State() const { return Dir() / "state.json"; }
    fs::path Transcript() const { return Dir() / "rx.txt"; }

private:
    TestFolder m_folder{"quenlo-cli-test"};
    std::vector<std::unique_ptr<ProgramRun>> m_sims;
    int m_runs = 0;
};

TEST_F(CliProgramTest, ShowJsonMatchesTheUnitsStateAndSendsNoWrite) {
    const std::string port = StartSimulator();
    ASSERT_FALSE(port.empty());
    std::string out, err;
    ASSERT_EQ(RunCli({"--port", port, "--json", "--lang", "en", "show"}, &out, &err), kOk) << err;
    const nlohmann::json shown = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(shown.is_object()) << out;
    EXPECT_EQ(shown.size(), 31u);
    const nlohmann::json unit = SimState()["parameters"];
    const std::pair<const char*, const char*> same[] = {
        {"sms-center", "smsCenter"},   {"peer-phone", "peerPhone"},
        {"work-mode", "workMode"},     {"serial-mode", "serialMode"},
        {"debug-level", "debugLevel"}, {"baud", "baudRate"},
        {"hex-sms", "hexSms"},         {"byte-interval", "byteIntervalMs"},
        {"retry", "retryTimes"},       {"encode-hex", "encodeHexSms"},
        {"show-phone", "showPhoneNo"}, {"key-enable", "keyEnable"},
        {"key-value", "keyValue"}};
    for (const auto& [name, key] : same) {
        const nlohmann::json& value = unit[key];
        const std::string expected = value.is_string() ? value.get<std::string>() : value.dump();
        EXPECT_EQ(shown[name]["value"], expected) << name;
    }
    EXPECT_EQ(shown["retry"]["label"], "Retry Times:");
    EXPECT_EQ(shown["alarm-message-2"]["value"], unit["alarms"][1]["message"]);
    // The dialog's log reaches standard error unchanged, up to the closing of the port.
    EXPECT_NE(err.find("Test AT sucessfully\r\n"), std::string::npos);
    EXPECT_NE(err.find(">>> COM Closed \r\n"), std::string::npos);
    EXPECT_TRUE(WriteCommands(SimTranscript()).empty());
}

TEST_F(CliProgramTest, SetWritesExactlyTheChangedSlots) {
    const std::string port = StartSimulator();
    ASSERT_FALSE(port.empty());
    std::string out, err;
    // The centre number is the unit's own already: it is not written again.
    ASSERT_EQ(RunCli({"--port", port, "--lang", "en", "set", "key-value=1234", "retry=5",
                      "sms-center=+15550100100"},
                     &out, &err),
              kOk)
        << err;
    EXPECT_EQ(WriteCommands(SimTranscript()),
              (std::vector<std::string>{"AT+RETRY=5\\r", "AT+KEYVAL=1234\\r"}));
    const nlohmann::json unit = SimState()["parameters"];
    EXPECT_EQ(unit["retryTimes"], 5);
    EXPECT_EQ(unit["keyValue"], "1234");
    EXPECT_EQ(out, "retry  confirmed\nkey-value  confirmed\n");
    EXPECT_NE(err.find("at+retry=5\r\nset retry times sucessfully\r\n\r\n"), std::string::npos);
}

TEST_F(CliProgramTest, SetExitsWithTheWriteFailureCodeWhenTheUnitRefusesAWrite) {
    const std::string port = StartSimulator({"--error-on", "AT+RETRY"});
    ASSERT_FALSE(port.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", port, "--json", "--lang", "en", "set", "retry=5", "key-value=1234"},
                     &out, &err),
              kWriteNotConfirmed)
        << err;
    const nlohmann::json written = nlohmann::json::parse(out, nullptr, false);
    EXPECT_EQ(written, nlohmann::json({{"retry", "refused"}, {"key-value", "confirmed"}})) << out;
    EXPECT_NE(err.find("set retry times failed\r\n"), std::string::npos);
    EXPECT_EQ(SimState()["parameters"]["retryTimes"], 3);
}

// A write answered after its time-out is unconfirmed, and its late "OK" never confirms the
// next write, which the unit refuses: the outcome of each slot by its name.
TEST_F(CliProgramTest, JsonNamesEachSlotsOutcomeOfALateUnit) {
    const std::string port =
        StartUnit({"--latency-on", "AT+RETRY=5300", "--error-on", "AT+KEYVAL"});
    ASSERT_FALSE(port.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", port, "--json", "--lang", "en", "set", "retry=5", "key-value=K1"},
                     &out, &err),
              kWriteNotConfirmed)
        << err;
    const nlohmann::json written = nlohmann::json::parse(out, nullptr, false);
    // The retry answer came after its wait: the unit's report, read back, holds the value.
    EXPECT_EQ(written,
              nlohmann::json({{"retry", "confirmed by read-back"}, {"key-value", "refused"}}))
        << out;
    EXPECT_EQ(SimState()["parameters"]["keyValue"], "123456");
    EXPECT_EQ(SimState()["parameters"]["retryTimes"], 5);
}

// A unit at the line's pace that answers a little late: its refusal is what the command line
// reports, not a leftover "OK" of an earlier step.
TEST_F(CliProgramTest, RefusalOfALateUnitIsReportedAsSuch) {
    const std::string port = StartUnit({"--latency", "60", "--error-on", "AT+IPR"});
    ASSERT_FALSE(port.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", port, "--lang", "en", "set", "baud=9600"}, &out, &err),
              kWriteNotConfirmed)
        << err;
    EXPECT_NE(out.find("baud  refused"), std::string::npos) << out;
    EXPECT_NE(err.find("set baud rate failed\r\n"), std::string::npos) << err;
    EXPECT_EQ(SimState()["parameters"]["baudRate"], 115200);
}

// A report that never ends with its "OK": what came is printed, nothing is written, exit 5.
TEST_F(CliProgramTest, ReportCutShortIsPrintedButIsNoLoad) {
    const std::string port = StartSimulator({"--report-size", "700"});
    ASSERT_FALSE(port.empty());
    std::string out, err;
    EXPECT_EQ(RunCli({"--port", port, "--lang", "en", "set", "retry=5"}, &out, &err), kLoadFailed)
        << err;
    EXPECT_NE(out.find("No Exist"), std::string::npos) << out;
    EXPECT_NE(err.find("report was not complete"), std::string::npos) << err;
    EXPECT_EQ(WriteCommands(SimTranscript()), std::vector<std::string>{});
}

TEST_F(CliProgramTest, ApplyOfAShowOutputWritesNothingAndFactoryReadsBack) {
    const std::string port = StartSimulator();
    ASSERT_FALSE(port.empty());
    std::string shown;
    ASSERT_EQ(RunCli({"--port", port, "--json", "show"}, &shown), kOk);
    const fs::path file = Dir() / "unit.json";
    std::ofstream(file) << shown;
    std::string out;
    EXPECT_EQ(RunCli({"--port", port, "apply", file.string()}, &out), kOk);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(WriteCommands(SimTranscript()).empty());

    // Written elsewhere, the file brings the unit back after a change.
    ASSERT_EQ(RunCli({"--port", port, "set", "retry=7", "show-phone=0"}), kOk);
    EXPECT_EQ(RunCli({"--port", port, "apply", file.string()}, &out), kOk);
    EXPECT_EQ(out, "retry  confirmed\nshow-phone  confirmed\n");

    ASSERT_EQ(RunCli({"--port", port, "set", "retry=9"}), kOk);
    std::string err;
    ASSERT_EQ(RunCli({"--port", port, "--json", "--lang", "en", "factory"}, &out, &err), kOk)
        << err;
    EXPECT_NE(err.find("AT+FACTORY...\r\n"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(out, nullptr, false)["retry"]["value"], "3") << out;
    EXPECT_EQ(SimState()["parameters"]["retryTimes"], 3);
}

TEST_F(CliProgramTest, AValueOfTheWrongTypeIsAUsageErrorNamingWhatTheSlotTakes) {
    std::string err;
    EXPECT_EQ(RunCli({"--port", "/nonexistent/tty", "set", "retry=abc"}, nullptr, &err), kUsage);
    EXPECT_NE(err.find("retry: \"abc\" is not digits only, 0 to 2147483647, without leading "
                       "zeros"),
              std::string::npos)
        << err;
    EXPECT_EQ(RunCli({"--port", "/nonexistent/tty", "set", "hex-sms=2"}, nullptr, &err), kUsage);
    EXPECT_NE(err.find("hex-sms: \"2\" is not 0 or 1"), std::string::npos) << err;
}

// A profile read from a factory unit (HEX SMS off, encoding off) applied to a unit with both on:
// encode-hex can change only while hex-sms is 1, so apply takes the user's way round, and the
// unit then holds every value of the file; --verify reads it back to be sure.
TEST_F(CliProgramTest, AnyProfileAppliesToAnyUnit) {
    const std::string port = StartSimulator();
    ASSERT_FALSE(port.empty());
    std::string shown;
    ASSERT_EQ(RunCli({"--port", port, "--json", "show"}, &shown), kOk);
    const fs::path file = Dir() / "factory.json";
    std::ofstream(file) << shown;
    ASSERT_EQ(RunCli({"--port", port, "set", "hex-sms=1", "encode-hex=1"}), kOk);
    ASSERT_EQ(SimState()["parameters"]["encodeHexSms"], 1);

    std::string out, err;
    EXPECT_EQ(
        RunCli({"--port", port, "--lang", "en", "apply", "--verify", file.string()}, &out, &err),
        kOk)
        << err;
    const nlohmann::json unit = SimState()["parameters"];
    EXPECT_EQ(unit["hexSms"], 0);
    EXPECT_EQ(unit["encodeHexSms"], 0);
    EXPECT_NE(err.find("encode-hex can be set only while hex-sms is 1"), std::string::npos) << err;
    const std::vector<std::string> writes = WriteCommands(SimTranscript());
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(writes.end() - 2, writes.end()),
              (std::vector<std::string>{"AT+ENCODEHEXSMS=0\\r", "AT+HEXSMS=0\\r"}));

    // A unit that already matches takes no write, and --verify confirms it with a second read.
    const size_t before = WriteCommands(SimTranscript()).size();
    EXPECT_EQ(RunCli({"--port", port, "set", "--verify", "retry=3"}, &out, &err), kOk) << err;
    EXPECT_EQ(WriteCommands(SimTranscript()).size(), before);
}

TEST_F(CliProgramTest, UsageErrorsStopBeforeAnythingIsOpened) {
    const fs::path bad = Dir() / "bad.json";
    std::ofstream(bad) << "{\"retry\": ";
    const fs::path unknown = Dir() / "unknown.json";
    std::ofstream(unknown) << R"({"retry": {"value": "5"}, "colour": "red"})";
    // A flag is 0 or 1 (true or false); a value must fit the encoding the file names.
    const fs::path yes = Dir() / "yes.json";
    std::ofstream(yes) << R"({"show-phone": "yes"})";
    const fs::path two = Dir() / "two.json";
    std::ofstream(two) << R"({"hex-sms": "2"})";
    const fs::path latin = Dir() / "latin.json";
    std::ofstream(latin) << R"({"key-value": {"value": "水位", "encoding": "ISO-8859-1"}})";
    // A port that does not exist: had anything been opened, the status would say so.
    const std::vector<std::string> port{"--port", "/nonexistent/tty"};
    const std::vector<std::vector<std::string>> cases = {
        {"set", "colour=red"},
        {"set", "retry"},
        {"set", "hex-sms=2"},
        {"set", "work-mode=FAST"},
        {"set", "retry=abc"},
        {"set", "retry=7x"},
        {"set", "byte-interval=60000abc"},
        {"set", "retry=2147483648"},
        {"set", "show-phone=yes"},
        {"apply", yes.string()},
        {"apply", two.string()},
        {"apply", latin.string()},
        {"set", "key-value=12345678901"},
        {"set", "sms-center=+1\r\nAT+FACTORY"},
        {"set", "alarm-phone-1=123"},
        {"set", "retry=1", "retry=2"},
        {"--lang", "fr", "show"},
        {"--timeout", "0", "show"},
        {"apply", bad.string()},
        {"apply", unknown.string()},
        {"apply", (Dir() / "missing.json").string()},
        {"reboot"},
        {},
    };
    for (const std::vector<std::string>& args : cases) {
        std::vector<std::string> all = port;
        all.insert(all.end(), args.begin(), args.end());
        std::string err;
        EXPECT_EQ(RunCli(all, nullptr, &err), kUsage) << testing::PrintToString(args);
        EXPECT_EQ(err.find("Open COM"), std::string::npos) << err;
        EXPECT_FALSE(err.empty());
    }
    EXPECT_EQ(RunCli({"--port", "/nonexistent/tty", "show"}), kPortNotOpened);
}

TEST_F(CliProgramTest, WithoutAPortSeveralCandidatesAreAUsageErrorThatListsThem) {
    const std::string first = StartSimulator();
    const std::string second = StartSimulator();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // A simulator prints its port once it has registered itself.
    std::string listed;
    ASSERT_EQ(RunCli({"ports"}, &listed), kOk);
    EXPECT_NE(listed.find(first + " ("), std::string::npos) << listed;
    EXPECT_NE(listed.find(second + " ("), std::string::npos) << listed;
    std::string err;
    EXPECT_EQ(RunCli({"show"}, nullptr, &err), kUsage);
    EXPECT_NE(err.find(first), std::string::npos) << err;
    EXPECT_NE(err.find(second), std::string::npos) << err;
}

// A pseudo-terminal that nobody answers: the unit never boots.
class SilentUnit {
public:
    SilentUnit() : m_line(PtyLine::Open(m_error)) {}
    std::string Path() const { return m_line ? m_line->Path() : std::string(); }

private:
    std::string m_error;
    std::unique_ptr<PtyLine> m_line;
};

TEST_F(CliProgramTest, GivesUpAfterTheTimeOutAgainstASilentUnit) {
    SilentUnit unit;
    ASSERT_FALSE(unit.Path().empty());
    const auto start = std::chrono::steady_clock::now();
    std::string err;
    EXPECT_EQ(
        RunCli({"--port", unit.Path(), "--timeout", "0.5", "--lang", "en", "show"}, nullptr, &err),
        kNoConfigMode);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(err.find("waitting for repower...\r\n>>> COM Closed \r\n"), std::string::npos) << err;
}

TEST_F(CliProgramTest, CtrlCClosesThePortAndExits) {
    SilentUnit unit;
    ASSERT_FALSE(unit.Path().empty());
    std::unique_ptr<ProgramRun> run = Cli({"--port", unit.Path(), "--lang", "en", "show"});
    ASSERT_TRUE(run->WaitForErr("waitting for repower"));
    run->Signal(SIGINT);
    EXPECT_EQ(run->Wait(), kInterrupted);
    EXPECT_NE(run->Err().find(">>> COM Closed \r\n"), std::string::npos) << run->Err();
    EXPECT_EQ(run->Out(), "");
}

TEST_F(CliProgramTest, ALineThatGoesDeadEndsTheRunAtOnceWithThePortCode) {
    // The line dies in the middle of the report, once the unit is in configuration mode.
    const std::string port = StartSimulator({"--hangup-after", "1300"});
    ASSERT_FALSE(port.empty());
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli({"--port", port, "--timeout", "200", "--lang", "en", "show"}, nullptr, &err),
              kPortNotOpened)
        << err;
    // Far from the time-out: nothing was waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_NE(err.find("Device disconnected"), std::string::npos) << err;
    EXPECT_NE(err.find(">>> COM Closed \r\n"), std::string::npos) << err;
    EXPECT_NE(err.find("the device disappeared"), std::string::npos) << err;
    EXPECT_EQ(err.find("power the unit up"), std::string::npos) << err;
}

// A unit with its own USB port, switched off and on while its boot prompt is awaited: the run
// waits for its port, opens it again as soon as it is back and reads the unit.
TEST_F(CliProgramTest, AUnitSwitchedOffAndOnDuringTheBootWaitIsReadWhenItsPortIsBack) {
    const std::string link = (Dir() / "dtu0").string();
    ASSERT_FALSE(StartSimulator({"--port-follows-power", "--off-time", "300", "--boot-window",
                                 "1500", "--link", link})
                     .empty());
    // Past its first boot window: no key takes it into configuration mode now.
    ASSERT_TRUE(WaitForPower("working")) << ReadTextFile(State());
    std::unique_ptr<ProgramRun> run = Cli({"--port", link, "--timeout", "60", "--lang", "en", "show"});
    ASSERT_TRUE(run->WaitForErr("waitting for repower")) << run->Err();
    PowerCycle();
    EXPECT_EQ(run->Wait(), kOk) << run->Err();
    const std::string err = run->Err();
    const size_t away = err.find("The DTU went away (" + link + "); waiting for it to come back");
    ASSERT_NE(away, std::string::npos) << err;
    EXPECT_NE(err.find("Port(" + link + ")Opened", away), std::string::npos) << err;
    EXPECT_NE(err.find("Enter configure status sucessfully", away), std::string::npos) << err;
    EXPECT_EQ(err.find("Device disconnected"), std::string::npos) << err;
}

// A line that dies while the boot prompt is awaited is waited for, within the time-out.
TEST_F(CliProgramTest, APortThatGoesAwayDuringTheBootWaitIsAwaitedWithinTheTimeOut) {
    // The line dies in the middle of the unit's boot and command list, for good.
    const std::string port = StartSimulator({"--hangup-after", "120"});
    ASSERT_FALSE(port.empty());
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli({"--port", port, "--timeout", "2", "--lang", "en", "show"}, nullptr, &err),
              kNoConfigMode)
        << err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(err.find("The DTU went away"), std::string::npos) << err;
    EXPECT_NE(err.find(">>> COM Closed \r\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("Device disconnected"), std::string::npos) << err;
}

TEST_F(CliProgramTest, AUnitThatNeverAnswersHasNoConfigurationModeWhateverTheStage) {
    // Configuration mode is announced, but nothing is ever answered in it.
    const std::string port = StartSimulator({"--silent"});
    ASSERT_FALSE(port.empty());
    // Before the announcement came, and while "at" goes unanswered.
    for (const char* timeout : {"0.1", "4"}) {
        std::string out, err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunCli({"--all", "--timeout", timeout, "--lang", "en", "--json", "show"}, &out,
                         &err),
                  kNoConfigMode)
            << timeout << err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        const nlohmann::json summary = nlohmann::json::parse(out, nullptr, false);
        ASSERT_TRUE(summary.is_array() && summary.size() == 1u) << out;
        EXPECT_EQ(summary[0]["result"], "no configuration mode") << out;
        // What the error says agrees with the result: nothing claims the unit could be used.
        const std::string error = summary[0]["error"];
        EXPECT_EQ(error.find("entered"), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// The built-in demo unit: no simulator program, no port of the machine. Its options reach the
// unit (a silent unit never answers in configuration mode), and a bad one is a usage error.
TEST_F(CliProgramTest, TheDemoPortRunsTheBuiltInUnitWithItsOptions) {
    std::string out, err;
    ASSERT_EQ(RunCli({"--port", "demo", "--lang", "en", "show"}, &out, &err), kOk) << err;
    EXPECT_NE(out.find("Retry Times:"), std::string::npos) << out;
    EXPECT_NE(err.find("demo"), std::string::npos) << "the log names the port opened: " << err;

    EXPECT_EQ(RunCli({"--port", "demo", "--demo-option=--silent", "--timeout", "1", "--lang",
                      "en", "show"},
                     &out, &err),
              kNoConfigMode)
        << err;
    EXPECT_EQ(RunCli({"--port", "demo", "--demo-option=--no-such-option", "show"}, &out, &err),
              kUsage);
    EXPECT_NE(err.find("--no-such-option"), std::string::npos) << err;
}

}  // namespace

namespace {

TEST_F(CliProgramTest, AtSendsEachCommandAsTypedAndExitsZeroOnlyWhenEveryOneGotOk) {
    const std::string port = StartSimulator();
    ASSERT_FALSE(port.empty());
    std::string out, err;
    ASSERT_EQ(RunCli({"--port", port, "--lang", "en", "at", "AT+APN=CMNET", "ati"}, &out, &err),
              kOk)
        << err;
    EXPECT_EQ(SimState()["parameters"]["accessPointName"], "CMNET");
    // The command and each line the unit sent with its time, then the result named.
    EXPECT_NE(out.find("  >> AT+APN=CMNET\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  << OK\nAT+APN=CMNET: OK\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  << SMS DTU SIM-0001\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ati: OK\n"), std::string::npos) << out;

    ASSERT_EQ(RunCli({"--port", port, "--json", "at", "AT+RETRY=99", "at+csq"}, &out, &err),
              kWriteNotConfirmed)
        << err;
    const nlohmann::json answers = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(answers.is_array()) << out;
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["result"], "refused");
    EXPECT_EQ(answers[0]["read_only"], false);
    EXPECT_EQ(answers[1]["result"], "OK");
    EXPECT_EQ(answers[1]["lines"][0]["text"], "+CSQ: 24,99");

    // A second command hidden behind ";" or a line end never reaches the unit.
    EXPECT_EQ(RunCli({"--port", port, "at", "AT+RETRY=1;AT+FACTORY"}, &out, &err), kUsage);
    EXPECT_EQ(RunCli({"--port", port, "at", "AT+RETRY=1\rAT+FACTORY"}, &out, &err), kUsage);
    EXPECT_EQ(SimState()["parameters"]["retryTimes"], 3);
}

TEST_F(CliProgramTest, InfoShowsWhatTheUnitReportsAndNotReportedWhereItRefuses) {
    const std::string port = StartSimulator({"--identity", "bench 7", "--rssi", "8"});
    ASSERT_FALSE(port.empty());
    std::string out, err;
    ASSERT_EQ(RunCli({"--port", port, "--json", "info"}, &out, &err), kOk) << err;
    EXPECT_EQ(nlohmann::json::parse(out, nullptr, false),
              nlohmann::json::parse(R"({"firmware": "V2.3.1 build 0412",
                                        "identification": "bench 7", "sim": "READY",
                                        "signal": {"rssi": 8, "dbm": -97, "quality": "weak"},
                                        "activation": "1"})"))
        << out;
    EXPECT_TRUE(WriteCommands(SimTranscript()).empty());

    const std::string refusing = StartSimulator({"--queries", "refuse"});
    ASSERT_FALSE(refusing.empty());
    ASSERT_EQ(RunCli({"--port", refusing, "--lang", "zh", "info"}, &out, &err), kOk) << err;
    EXPECT_EQ(out,
              "固件版本  未报告\n设备标识  未报告\nSIM卡     未报告\n信号      未报告\n"
              "激活状态  未报告\n");
}

}  // namespace

namespace {

TEST_F(CliProgramTest, IdentifyNamesEachUnitInTheSummaryTheJsonAndItsLogFiles) {
    const std::string first = StartSimulator({"--identity", "north/7"});
    const std::string second = StartSimulator({"--queries", "refuse"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const fs::path logs = Dir() / "logs";
    std::string out, err;
    ASSERT_EQ(RunCli({"--identify", "--json", "--log-dir", logs.string(), "--port", first,
                      "--port", second, "set", "retry=4"},
                     &out, &err),
              kOk)
        << err;
    const nlohmann::json units = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(units.is_array()) << out;
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]["identity"], "north/7");
    EXPECT_TRUE(units[1]["identity"].is_null());  // refused: not reported
    EXPECT_EQ(units[0]["written"]["retry"], "confirmed");

    std::vector<std::string> names;
    for (const fs::directory_entry& run : fs::directory_iterator(logs))
        for (const fs::directory_entry& file : fs::directory_iterator(run.path()))
            names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::string firstPort = fs::path(first).filename().string();
    const std::string secondPort = fs::path(second).filename().string();
    // The identity made fit for a file name; a unit that reported none keeps its port's name.
    EXPECT_NE(std::find(names.begin(), names.end(), "north_7-pts-" + firstPort + ".log"),
              names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "pts-" + secondPort + "-unit.log"),
              names.end());

    ASSERT_EQ(RunCli({"--identify", "--port", first, "--port", second, "show"}, &out, &err), kOk)
        << err;
    EXPECT_NE(out.find("UNIT     PORT"), std::string::npos) << out;
    EXPECT_NE(out.find("north/7  " + first), std::string::npos) << out;
}

// The parameter files of an identified run name the unit they were read from; apply takes them
// as any other file, and with --identify says so when the unit on the port is another one.
TEST_F(CliProgramTest, IdentifiedParameterFilesNameTheirUnitAndApplyTellsAnotherUnit) {
    const std::string north = StartSimulator({"--identity", "north/7"});
    const std::string south = StartSimulator({"--identity", "south/2"});
    const std::string refusing = StartSimulator({"--queries", "refuse"});
    ASSERT_FALSE(north.empty());
    ASSERT_FALSE(south.empty());
    ASSERT_FALSE(refusing.empty());
    const std::string east = StartSimulator({"--identity", "east/1"});
    ASSERT_FALSE(east.empty());
    std::string out, err;

    // One unit: the file show --json prints.
    ASSERT_EQ(RunCli({"--identify", "--port", north, "--json", "show"}, &out, &err), kOk) << err;
    const nlohmann::json shown = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(shown.is_object() && shown.contains("identity")) << out;
    EXPECT_EQ(shown["identity"], "north/7");
    EXPECT_EQ(shown["retry"]["value"], "3");
    ASSERT_EQ(RunCli({"--port", north, "--json", "show"}, &out, &err), kOk) << err;
    EXPECT_FALSE(nlohmann::json::parse(out, nullptr, false).contains("identity")) << out;

    // A bench: each unit's parameters, null for a unit that did not say who it is.
    ASSERT_EQ(RunCli({"--identify", "--port", north, "--port", refusing, "--json", "show"}, &out,
                     &err),
              kOk)
        << err;
    const nlohmann::json units = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(units.is_array() && units.size() == 2u) << out;
    ASSERT_TRUE(units[0]["parameters"].contains("identity")) << out;
    EXPECT_EQ(units[0]["parameters"]["identity"], "north/7");
    ASSERT_TRUE(units[1]["parameters"].contains("identity")) << out;
    EXPECT_TRUE(units[1]["parameters"]["identity"].is_null());

    nlohmann::json changed = units[0]["parameters"];
    changed["retry"]["value"] = "6";
    const fs::path file = Dir() / "north.json";
    std::ofstream(file) << changed.dump(2);
    const std::string note = "the file was read from unit \"north/7\"";
    const struct {
        std::string port;
        bool identify;
        std::string told;  // empty: nothing said
    } cases[] = {
        {south, true, note + ", this unit is \"south/2\"; its values are written all the same"},
        {refusing, true, note + ", this unit is one that reports no identity"},
        {north, true, ""},
        {east, false, ""},  // not asked: nothing to compare
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port + (c.identify ? " identified" : ""));
        std::vector<std::string> args = {"--lang", "en", "--quiet", "--port", c.port};
        if (c.identify) args.push_back("--identify");
        args.insert(args.end(), {"apply", file.string()});
        ASSERT_EQ(RunCli(args, &out, &err), kOk) << err;
        EXPECT_EQ(out, "retry  confirmed\n");
        if (c.told.empty()) {
            EXPECT_EQ(err.find("was read from"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find("quenlo-cli: " + c.told), std::string::npos) << err;
        }
    }

    // An identity that is no text is a usage error, before anything is opened.
    changed["identity"] = 7;
    std::ofstream(file) << changed.dump(2);
    EXPECT_EQ(RunCli({"--port", "/nonexistent/tty", "apply", file.string()}, &out, &err), kUsage);
    EXPECT_NE(err.find("identity: the unit's identity must be a string or null"), std::string::npos)
        << err;
}

}  // namespace
