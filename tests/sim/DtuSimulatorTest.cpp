// The simulator served on its pseudo-terminal, driven by a scripted host as the configuration
// tool drives a unit.

#include "sim/DtuSimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "PtyTestHost.h"
#include "SimTestSupport.h"
#include "params/ParamTable.h"
#include "sim/SimDevice.h"
#include "support/DialogFixture.h"

namespace {

constexpr uint32_t kWait = 5000;  // generous: the machine may be loaded

// Pairs one simulated unit with one scripted host. Tests act through the host's bytes and then
// check both sides: the text that came back over the port and the state the simulator holds. The
// helpers return void because the ASSERT macros of GoogleTest need that in a function that uses
// them.
class DtuSimulatorTest : public ::testing::Test {
protected:
    // Starts a unit, opens the port and brings the unit into configuration mode.
    void StartConfiguring(SimOptions options = QuickOptions()) {
        // The options are read here, so faults and timings must be set before this helper is
        // called.
        sim = std::make_unique<DtuSimulator>(options);
        ASSERT_TRUE(sim->Start()) << sim->LastError();
        ASSERT_TRUE(host.Open(sim->PortPath()));
        ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait)) << host.Collected();
        // Dropping the boot text makes the next wait depend on what arrives after the key.
        host.Clear();
        host.Send("s");
        ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait)) << host.Collected();
        // The list seen by the host says nothing certain about the state the simulator shows to
        // other threads, so that is awaited on its own.
        ASSERT_TRUE(sim->WaitForState(SimPowerState::Configuring, kWait));
        host.ReadFor(20);  // the rest of the command list
    }

    void EchoOff() {
        host.Clear();
        // The command goes out one character at a time, as typed, while echo is still on. That is
        // why the wait looks for the ending "OK\r\n" and does not compare the whole text.
        for (char c : std::string("at+noecho\r"))
            host.Send(std::string(1, c));
        ASSERT_TRUE(host.ReadUntil("OK\r\n", kWait)) << host.Collected();
    }

    // Members are destroyed in reverse order, so the host goes before the simulator whose port it
    // uses.
    std::unique_ptr<DtuSimulator> sim;
    PtyTestHost host;
};

TEST_F(DtuSimulatorTest, StaysOffUntilTheHostOpensAndEntersConfigurationOnS) {
    sim = std::make_unique<DtuSimulator>(QuickOptions());
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    EXPECT_EQ(sim->PowerState(), SimPowerState::Off);
    ASSERT_TRUE(host.Open(sim->PortPath()));
    ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait));
    EXPECT_EQ(sim->PowerState(), SimPowerState::Booting);
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait));
    // The tool keeps sending "s" until it has seen the list; they are neither echoed nor typed.
    host.Send("ss");
    // The echo "at\r" comes first, then the answer "\r\nOK\r\n". Had the two extra keys been typed
    // into the line, the unit would have seen "ssat" and this exact text would not match.
    EXPECT_EQ(host.Command("at"), "at\r\r\nOK\r\n");
    EXPECT_EQ(host.Command("at+nothing"), "at+nothing\r\r\nERROR\r\n");
    // Nothing before the answers may pass for an "OK" the tool waits for.
    EXPECT_EQ(SimDevice::BootBanner().find("OK"), std::string::npos);
    EXPECT_EQ(SimDevice::CommandList().find("OK"), std::string::npos);
}

TEST_F(DtuSimulatorTest, EchoEndsWithTheEchoOffCommand) {
    StartConfiguring();
    EXPECT_TRUE(sim->EchoOn());
    EchoOff();
    EXPECT_FALSE(sim->EchoOn());
    // Compared with the first test, the leading "at\r" is gone and the answer alone is left.
    EXPECT_EQ(host.Command("at"), "\r\nOK\r\n");
}

TEST_F(DtuSimulatorTest, ReportCarriesEveryLabelInItsWireForm) {
    StartConfiguring();
    EchoOff();
    const std::string report = host.Command("at+show");
    EXPECT_GT(report.size(), 2000u);
    EXPECT_LT(report.size(), 4096u);  // the tool keeps the newest 4096 characters
    EXPECT_TRUE(report.ends_with("\r\nOK\r\n"));
    EXPECT_NE(report.find("\r\nAccess Point Name:"), std::string::npos);
    // "OK\r\n" is four characters, so a first "OK" at size - 4 is the closing one. A label or
    // value containing "OK" would make the tool take the report as finished too early.
    EXPECT_EQ(report.find("OK"), report.size() - 4);
    // Each table label must occur exactly once and directly after a line break. A second
    // occurrence, or one in the middle of a line, would make a search by label ambiguous.
    for (int index = 0; index < PARAM_COUNT; ++index) {
        const char* label = ParamLabel(index);
        const size_t at = report.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_EQ(report.find(label, at + 1), std::string::npos) << label;
        EXPECT_EQ(report.compare(at - 2, 2, "\r\n"), 0) << label;
    }
    EXPECT_EQ(ReportValue(report, "Work Mode:"), "SMS Client");
    const std::string serial = ReportValue(report, "Serial port commu mode");
    // Picks the digits and the parity letter out of a value such as "8,N,1": positions 0, 2 and
    // the last give "8N1". The separators themselves are not compared here.
    EXPECT_EQ(std::string({serial.front(), serial[2], serial.back()}), "8N1");
    EXPECT_EQ(ReportValue(report, "Serial Baudrate"), "115200");
    EXPECT_EQ(ReportValue(report, "Debug Level"), "1");
    EXPECT_EQ(ReportValue(report, "If Hex Sms Send:"), "0(N)");
    EXPECT_EQ(ReportValue(report, "Bytes Finish Interval(ms):"), "100 ms");
    EXPECT_EQ(ReportValue(report, "Retry Times:"), "3");
    EXPECT_EQ(ReportValue(report, "Sms Center's No.:"), "+15550100100");
}

// One command line and its expected fate. Refused cases leave apply empty, and calling an empty
// std::function throws, so it may be called for accepted cases only.
struct SetCase {
    const char* command;
    bool accepted;
    std::function<void(SimParameters&)> apply;  // what an accepted command stores
};

// The cases run in order on one unit, and the expected settings grow with them. Comparing the
// whole set after each command catches a refused command that still stores something, and an
// accepted one that changes a second field.
TEST_F(DtuSimulatorTest, SetCommandsStoreValidValuesAndRefuseOthers) {
    // A refused value usually follows an accepted one for the same setting, so a wrong store would
    // show. After AT+RETRY=5 the line AT+RETRY=7x must leave 5 and not store the leading 7.
    // Likewise the key stays abc123 when eleven characters are refused.
    const SetCase cases[] = {
        {"AT+CSCA=+4915550100", true, [](auto& p) { p.smsCenter = "+4915550100"; }},
        {"AT+CSCA=", true, [](auto& p) { p.smsCenter = ""; }},
        {"AT+CSCA=12ab", false, {}},
        {"AT+PEERPHONE=5550123", true, [](auto& p) { p.peerPhone = "5550123"; }},
        {"AT+MODE=CSD", true, [](auto& p) { p.workMode = "CSD"; }},
        {"AT+MODE=GPRS", false, {}},
        {"at+sermode=8E1", true, [](auto& p) { p.serialMode = "8E1"; }},
        {"at+sermode=9N1", false, {}},
        {"at+debug=2", true, [](auto& p) { p.debugLevel = 2; }},
        {"at+debug=7", false, {}},
        {"AT+IPR=9600", true, [](auto& p) { p.baudRate = 9600; }},
        {"AT+IPR=12345", false, {}},
        {"AT+HEXSMS=1", true, [](auto& p) { p.hexSms = 1; }},
        {"AT+HEXSMS=2", false, {}},
        {"at+byteint=250", true, [](auto& p) { p.byteIntervalMs = 250; }},
        {"at+byteint=0", false, {}},
        {"AT+RETRY=5", true, [](auto& p) { p.retryTimes = 5; }},
        {"AT+RETRY=7x", false, {}},
        {"AT+ENCODEHEXSMS=1", true, [](auto& p) { p.encodeHexSms = 1; }},
        {"AT+PHONENOSHOW=0", true, [](auto& p) { p.showPhoneNo = 0; }},
        {"AT+PHONENOSHOW=", false, {}},
        {"AT+KEYEN=1", true, [](auto& p) { p.keyEnable = 1; }},
        {"AT+KEYEN=-1", false, {}},
        {"AT+KEYVAL=abc123", true, [](auto& p) { p.keyValue = "abc123"; }},
        {"AT+KEYVAL=12345678901", false, {}},
        {"AT+UNKNOWN=1", false, {}},
    };
    StartConfiguring();
    EchoOff();
    // The unit is freshly made, so its settings must start out equal to the factory set for the
    // first comparison to hold.
    SimParameters expected = SimParameters::Factory();
    for (const SetCase& c : cases) {
        const std::string answer = host.Command(c.command);
        EXPECT_EQ(answer, c.accepted ? "\r\nOK\r\n" : "\r\nERROR\r\n") << c.command;
        if (c.accepted) c.apply(expected);
        EXPECT_EQ(sim->Parameters(), expected) << c.command;
    }
    // The report words values differently from the commands: 8E1 is shown as "8,E,1", 1 as "1(Y)"
    // and 250 as "250 ms".
    const std::string report = host.Command("at+show");
    EXPECT_EQ(ReportValue(report, "Work Mode:"), "CSD");
    EXPECT_EQ(ReportValue(report, "Serial port commu mode"), "8,E,1");
    EXPECT_EQ(ReportValue(report, "If Hex Sms Send:"), "1(Y)");
    EXPECT_EQ(ReportValue(report, "Bytes Finish Interval(ms):"), "250 ms");
    EXPECT_EQ(ReportValue(report, "Set Key Value:"), "abc123");
    // AT+CSCA= emptied the number and the refused 12ab after it must not have filled it again.
    EXPECT_EQ(ReportValue(report, "Sms Center's No.:"), "");

    // The mode's command word and its report text differ: SMSCLI is shown as "SMS Client", which
    // is what a reader of the report has to map back.
    EXPECT_EQ(host.Command("AT+MODE=SMSCLI"), "\r\nOK\r\n");
    EXPECT_EQ(ReportValue(host.Command("at+show"), "Work Mode:"), "SMS Client");
}

TEST_F(DtuSimulatorTest, FactoryResetRestoresTheFactorySettings) {
    StartConfiguring();
    EchoOff();
    // Settings are moved off their factory values first, retries from 3 to 9. Otherwise a reset
    // that did nothing would pass.
    ASSERT_EQ(host.Command("AT+RETRY=9"), "\r\nOK\r\n");
    ASSERT_EQ(host.Command("AT+MODE=TRNS"), "\r\nOK\r\n");
    EXPECT_EQ(ReportValue(host.Command("at+show"), "Work Mode:"), "TRANS");
    EXPECT_EQ(host.Command("at+factory"), "\r\nOK\r\n");
    EXPECT_EQ(sim->Parameters(), SimParameters::Factory());
    EXPECT_EQ(ReportValue(host.Command("at+show"), "Retry Times:"), "3");
}

TEST_F(DtuSimulatorTest, PowerCycleAndHostCloseRestartTheUnitButKeepItsSettings) {
    StartConfiguring();
    EchoOff();
    // 8 differs from the factory value 3, so finding it after the restart proves that it was kept
    // and not reset.
    ASSERT_EQ(host.Command("AT+RETRY=8"), "\r\nOK\r\n");
    host.Clear();
    sim->PowerCycle();
    ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait)) << host.Collected();
    // Echo was switched off before the power cycle. It is back on, while the retry count stays:
    // echo belongs to the running session, not to the stored settings.
    EXPECT_TRUE(sim->EchoOn());
    EXPECT_EQ(sim->Parameters().retryTimes, 8);

    // The host asks for a report and closes without reading it: powered off, the unit's
    // unread output is gone, and the next host sees only the new boot.
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait));
    host.Send("at+show\r");
    // Waiting for the echo shows that the unit has taken in the command before the port closes, so
    // there is report output to lose.
    ASSERT_TRUE(host.ReadUntil("at+show\r", kWait));
    host.Close();
    ASSERT_TRUE(sim->WaitForState(SimPowerState::Off, kWait));
    ASSERT_TRUE(host.Open(sim->PortPath()));
    ASSERT_TRUE(sim->WaitForState(SimPowerState::Booting, kWait));
    host.Clear();
    ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait));
    // "Work Mode:" is a label of the report, so finding it here would mean that old output reached
    // the new opening.
    EXPECT_EQ(host.Collected().find("Work Mode:"), std::string::npos) << host.Collected();

    // Closed and opened again at once, as a user clicking Close and Open: a new boot all the same.
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait));
    // Unlike the round above, nothing waits for the state Off in between, so the restart must not
    // depend on a pause.
    ASSERT_TRUE(host.Open(sim->PortPath()));
    host.Clear();
    ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait)) << host.Collected();
}

// Records the port's comings and goings as the unit tells them.
class PortChanges : public SimObserver {
public:
    // An empty path tells that the port went away; any other path names the new port.
    void OnPortChanged(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        m_paths.push_back(path);
    }
    // Returns a copy made under the lock, so a test can compare it while further changes are being
    // recorded.
    std::vector<std::string> Paths() const {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

// A unit with its own USB port: switched off, its port goes away under the host (which sees it
// hang up); switched on after the off time, a new port is made and the unit boots at once,
// whether a host has it open or not, keeping its settings. Opening the port does not restart it.
TEST_F(DtuSimulatorTest, APortThatFollowsThePowerGoesAwayAndComesBackBooting) {
    SimOptions options = QuickOptions();
    options.portFollowsPower = true;
    // The off time has to outlast the checks made while the port is gone: the 100 ms read below
    // leaves about 200 ms for them before the new port appears.
    options.offTimeMs = 300;
    PortChanges changes;
    sim = std::make_unique<DtuSimulator>(options);
    // Set before the start, yet the list checked below begins with the empty path: the port made
    // by Start is not told as a change.
    sim->SetObserver(&changes);
    ASSERT_TRUE(sim->Start()) << sim->LastError();
    EXPECT_EQ(sim->PowerState(), SimPowerState::Booting) << "its power is its own";
    ASSERT_TRUE(host.Open(sim->PortPath()));
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait)) << host.Collected();
    // Echo is still on here, so the answer is searched for "OK" instead of being compared as a
    // whole.
    ASSERT_NE(host.Command("AT+RETRY=8").find("OK"), std::string::npos) << host.Collected();

    sim->PowerCycle();
    ASSERT_TRUE(sim->WaitForState(SimPowerState::Off, kWait));
    host.ReadFor(100);
    EXPECT_TRUE(host.SawHangup()) << "the host must see its device gone";
    // The observer's call may come slightly later than the state Off, so it is polled for.
    ASSERT_TRUE(apptest::WaitUntil([&] { return !changes.Paths().empty(); }));
    EXPECT_EQ(changes.Paths().front(), "");
    EXPECT_EQ(sim->PortPath(), "");

    ASSERT_TRUE(sim->WaitForState(SimPowerState::Booting, kWait));
    const std::string path = sim->PortPath();
    ASSERT_FALSE(path.empty());
    // There is no poll this time: the test relies on the new path having been told by the time
    // Booting can be seen.
    EXPECT_EQ(changes.Paths(), (std::vector<std::string>{"", path}));
    // The host still holds the port that went away, so it has to open the path that was just read.
    host.Close();
    ASSERT_TRUE(host.Open(path));
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait)) << host.Collected();
    EXPECT_EQ(sim->Parameters().retryTimes, 8);
    EXPECT_EQ(changes.Paths().size(), 2u) << "opening the new port made nothing again";
    // The unit holds a pointer to changes, a local of this body, while sim is a fixture member
    // that would otherwise live longer.
    sim.reset();  // before the observer goes
}

TEST_F(DtuSimulatorTest, TranscriptHoldsWhatTheHostSent) {
    StartConfiguring();
    host.Command("at");
    // The "s" is the key sent by StartConfiguring, and "at\r" is the command with the ending that
    // Command adds. The unit's own echo and answer are not part of it.
    EXPECT_EQ(sim->Received(), "sat\r");
    const std::vector<SimTranscriptEntry> transcript = sim->Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0].bytes, "s");
    // Equal times are allowed, since both entries can fall into the same millisecond.
    EXPECT_LE(transcript[0].atMs, transcript[1].atMs);
}

TEST(DtuSimulatorStartTest, PowerOnAtStartBootsWithoutAHostAndAMissingDeviceFails) {
    SimOptions options = QuickOptions();
    options.powerOn = SimPowerOn::Start;
    // No host sends the key, so once the short boot window has passed the unit goes on to Working
    // instead of Configuring.
    options.bootWindowMs = 50;
    DtuSimulator sim(options);
    ASSERT_TRUE(sim.Start());
    EXPECT_TRUE(sim.WaitForState(SimPowerState::Working, kWait));

    options.devicePath = "/nonexistent/ttyUSB9";
    DtuSimulator missing(options);
    EXPECT_FALSE(missing.Start());
    EXPECT_NE(missing.LastError().find("/nonexistent/ttyUSB9"), std::string::npos);
}

// Each fault flag on its own, seen from the host.
struct FaultCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no name twice.
    const char* name;
    std::function<void(SimFaults&)> set;
    // Runs once the unit is in configuration mode, with echo still on.
    std::function<void(DtuSimulator&, PtyTestHost&)> check;
};

class DtuSimulatorFaultTest : public DtuSimulatorTest,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DtuSimulatorFaultTest, ShowsItsFault) {
    SimOptions options = QuickOptions();
    // The fault is in place from the start of the unit, so it must still let the boot prompt and
    // the command list through, or StartConfiguring fails before the check.
    GetParam().set(options.faults);
    StartConfiguring(options);
    GetParam().check(*sim, host);
}

const FaultCase kFaults[] = {
    {"silent", [](SimFaults& f) { f.silent = true; },
     [](DtuSimulator& sim, PtyTestHost& host) {
         host.Clear();
         host.Send("at\r");
         host.ReadFor(300);
         EXPECT_EQ(host.Collected(), "");
         // The unit did receive the command; it sent back neither answer nor echo.
         EXPECT_EQ(sim.Received(), "sat\r");
     }},
    {"error_on", [](SimFaults& f) { f.errorOn = {"AT+RETRY="}; },
     [](DtuSimulator& sim, PtyTestHost& host) {
         // The fault is given as "AT+RETRY=" and the command sent in lower case: the match ignores
         // case and covers the beginning of the line.
         EXPECT_EQ(host.Command("at+retry=5"), "at+retry=5\r\r\nERROR\r\n");
         EXPECT_EQ(sim.Parameters().retryTimes, 3);
         EXPECT_EQ(host.Command("AT+HEXSMS=1"), "AT+HEXSMS=1\r\r\nOK\r\n");
     }},
    {"ignore", [](SimFaults& f) { f.ignore = {"at+show"}; },
     [](DtuSimulator&, PtyTestHost& host) {
         // No answer will end this wait, so it gets a short limit, and the echo is all that comes
         // back.
         EXPECT_EQ(host.Command("at+show", 300), "at+show\r");
         EXPECT_EQ(host.Command("at"), "at\r\r\nOK\r\n");
     }},
    {"noise", [](SimFaults& f) { f.noise = true; },
     [](DtuSimulator&, PtyTestHost& host) {
         host.Command("at");
         host.ReadFor(100);
         const std::string text = host.Collected();
         ASSERT_TRUE(text.starts_with("at\r\r\nOK\r\n"));
         EXPECT_GT(text.size(), 10u);
         // find_first_of looks for any single character of the set, not for the words. Noise free
         // of O, K, E and R cannot form either answer.
         EXPECT_EQ(text.find_first_of("OKERROR", 10), std::string::npos);
     }},
    {"nul", [](SimFaults& f) { f.nul = true; },
     [](DtuSimulator&, PtyTestHost& host) {
         // The length is given because the text contains a NUL, at which a plain C string would
         // end.
         EXPECT_EQ(host.Command("at"), std::string("at\r\r\n\0OK\r\n", 10));
     }},
    {"hangup_after", [](SimFaults& f) { f.hangupAfter = 1000; },
     [](DtuSimulator& sim, PtyTestHost& host) {
         host.Command("at+show", 2000);
         host.ReadFor(200);
         EXPECT_TRUE(host.SawHangup());
         // The plain report is over 2000 bytes, so the limit of 1000 cuts it off before its end.
         // The unit is then Dead, a state distinct from Off.
         EXPECT_EQ(sim.BytesSent(), 1000u);
         EXPECT_EQ(sim.PowerState(), SimPowerState::Dead);
     }},
    {"report_size", [](SimFaults& f) { f.reportSize = 1500; },
     [](DtuSimulator&, PtyTestHost& host) {
         const std::string report = host.Command("at+show");
         // 1500 is below the plain report's size, so content is lost, but the closing OK still
         // counts within the 1500 and must be there.
         EXPECT_EQ(report.size(), 8 + 1500u);  // echo "at+show\r", then the report
         EXPECT_TRUE(report.ends_with("\r\nOK\r\n"));
     }},
    {"report_size_padded", [](SimFaults& f) { f.reportSize = 3001; },
     [](DtuSimulator&, PtyTestHost& host) {
         const std::string report = host.Command("at+show");
         EXPECT_EQ(report.size(), 8 + 3001u);
         EXPECT_NE(report.find("Set Key Value:"), std::string::npos);
     }},
    {"no_apn", [](SimFaults& f) { f.noApn = true; },
     [](DtuSimulator&, PtyTestHost& host) {
         const std::string report = host.Command("at+show");
         EXPECT_EQ(report.find("Access Point Name:"), std::string::npos);
         EXPECT_GT(report.size(), 2000u);
     }},
    {"long_value", [](SimFaults& f) { f.longValueLabel = "Bytes Finish Interval(ms):"; },
     [](DtuSimulator&, PtyTestHost& host) {
         const std::string report = host.Command("at+show");
         // The value is 101 characters long, followed by the three of " ms", 104 in total.
         EXPECT_EQ(ReportValue(report, "Bytes Finish Interval(ms):").size(), 101u + 3u);
         EXPECT_EQ(ReportValue(report, "Retry Times:"), "3");
     }},
};

// The last argument names the tests after their fault, such as ShowsItsFault/silent, instead of by
// index.
INSTANTIATE_TEST_SUITE_P(Flags, DtuSimulatorFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
