// What a run on several units writes: the summary and its exit status, the wire trace's text,
// each unit's log lines, the status line on a terminal, and which ports --all takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "cli/Console.h"
#include "cli/FleetRun.h"
#include "cli/FleetSummary.h"
#include "cli/PortChoice.h"
#include "cli/StatusBoard.h"
#include "cli/UnitLog.h"
#include "cli/WireTraceFile.h"
#include "params/ParamTable.h"

namespace {

using cli::ExitCode;

cli::UnitOutcome Unit(const std::string& port, ExitCode code, bool gone = false) {
    cli::UnitOutcome unit;
    unit.port = port;
    unit.code = code;
    unit.deviceGone = gone;
    return unit;
}

// What a FILE* received, read back from a temporary file.
class CapturedFile {
public:
    CapturedFile() : m_file(std::tmpfile()) {}
    ~CapturedFile() { std::fclose(m_file); }
    std::FILE* File() const { return m_file; }
    std::string Text() const {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, got);
        std::fseek(m_file, 0, SEEK_END);
        return text;
    }

private:
    std::FILE* m_file;
};

TEST(FleetSummaryTest, ResultWordsAndTheWorstCode) {
    struct Case {
        std::vector<cli::UnitOutcome> units;
        ExitCode worst;
    };
    const cli::UnitOutcome done = Unit("a", ExitCode::Ok);
    const cli::UnitOutcome refused = Unit("b", ExitCode::WriteNotConfirmed);
    const cli::UnitOutcome notLoaded = Unit("c", ExitCode::LoadFailed);
    const cli::UnitOutcome silent = Unit("d", ExitCode::NoConfigMode);
    const cli::UnitOutcome gone = Unit("e", ExitCode::PortNotOpened, true);
    const cli::UnitOutcome failed = Unit("f", ExitCode::Failure);
    const cli::UnitOutcome stopped = Unit("g", ExitCode::Interrupted);
    // The unit that got least far decides, whatever its number.
    const Case cases[] = {
        {{done, done}, ExitCode::Ok},
        {{done, refused}, ExitCode::WriteNotConfirmed},
        {{refused, notLoaded, done}, ExitCode::LoadFailed},
        {{refused, silent, notLoaded}, ExitCode::NoConfigMode},
        {{refused, gone, silent}, ExitCode::PortNotOpened},
        {{gone, failed}, ExitCode::Failure},
        {{failed, stopped, done}, ExitCode::Interrupted},
        {{}, ExitCode::Failure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::WorstExitCode(c.units), c.worst) << c.units.size();

    EXPECT_EQ(cli::ResultWord(done), "done");
    EXPECT_EQ(cli::ResultWord(refused), "not confirmed");
    EXPECT_EQ(cli::ResultWord(silent), "no configuration mode");
    EXPECT_EQ(cli::ResultWord(gone), "gone");
    EXPECT_EQ(cli::ResultWord(Unit("h", ExitCode::PortNotOpened)), "cannot open");
}

TEST(FleetSummaryTest, TableAndJsonTellWhatEachUnitGot) {
    cli::UnitOutcome written = Unit("/dev/ttyUSB0", ExitCode::WriteNotConfirmed);
    written.writes = {{PARAM_RETRY, SlotOutcome::Unconfirmed},
                      {PARAM_KEY_VALUE, SlotOutcome::Confirmed}};
    written.seconds = 2.345;
    written.params = std::vector<profile::ParamRow>{{"retry", "Retry Times:", "3"}};
    written.error = "the unit did not confirm every write";
    cli::UnitOutcome reset = Unit("/dev/ttyUSB10", ExitCode::Ok);
    reset.factoryAsked = true;
    reset.factoryConfirmed = true;
    const cli::UnitOutcome gone = Unit("/dev/ttyACM0", ExitCode::PortNotOpened, true);

    EXPECT_EQ(cli::FormatSummaryTable({written, reset, gone}),
              "PORT           RESULT         WRITTEN                         TIME\n"
              "/dev/ttyUSB0   not confirmed  retry (unconfirmed), key-value  2.3 s\n"
              "/dev/ttyUSB10  done           factory settings                0.0 s\n"
              "/dev/ttyACM0   gone           -                               0.0 s\n");

    const nlohmann::json json = cli::SummaryToJson({written, gone});
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["port"], "/dev/ttyUSB0");
    EXPECT_EQ(json[0]["exit"], 6);
    EXPECT_EQ(json[0]["written"], nlohmann::json({{"retry", "unconfirmed"}, {"key-value", "confirmed"}}));
    EXPECT_EQ(json[0]["parameters"]["retry"]["value"], "3");
    EXPECT_EQ(json[0]["error"], "the unit did not confirm every write");
    EXPECT_EQ(json[1]["result"], "gone");
    EXPECT_TRUE(json[1]["parameters"].is_null());
    EXPECT_FALSE(json[1].contains("error"));
}

TEST(WireTraceTest, BytesReadAsTextWithHexForTheRest) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"at+retry=5\r", "at+retry=5\\x0D"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"C:\\x41", "C:\\\\x41"},  // a backslash of the line is not taken for an escape
        {"\x7f\xc4\xe3", "\\x7F\\xC4\\xE3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::EscapeWireBytes(c.bytes), c.text) << c.text;

    EXPECT_EQ(
        cli::WireTraceLines("T", WireEvent::Received, "OK\r\nat\r\npart"),
        (std::vector<std::string>{"T RX OK\\x0D\\x0A\n", "T RX at\\x0D\\x0A\n", "T RX part\n"}));
    EXPECT_EQ(cli::WireTraceLines("T", WireEvent::Sent, "s"), std::vector<std::string>{"T TX s\n"});
    EXPECT_EQ(cli::WireTraceLines("T", WireEvent::Opened, "/dev/pts/3"),
              std::vector<std::string>{"T open /dev/pts/3\n"});
}

TEST(UnitLogTest, LinesArePrefixedOnTheConsoleAndStampedInTheFile) {
    TestFolder folder("unit-log-test");
    CapturedFile err;
    cli::Console console(err.File(), false);
    const std::string path = (folder.Path() / "unit.log").string();
    {
        cli::UnitLog log(&console, "/dev/pts/7: ");
        std::string error;
        ASSERT_TRUE(log.OpenFile(path, error)) << error;
        log.Add("Test AT");
        log.Add(" sucessfully\r\nloading ...\r\n\r\nModel");
        log.Note("the unit did not confirm every write");
    }
    EXPECT_EQ(err.Text(),
              "/dev/pts/7: Test AT sucessfully\n"
              "/dev/pts/7: loading ...\n"
              "/dev/pts/7: \n"
              "/dev/pts/7: Model\n"
              "/dev/pts/7: quenlo-cli: the unit did not confirm every write\n");
    const std::string file = ReadTextFile(path);
    const std::regex stamped(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^\n]*\n){5})");
    EXPECT_TRUE(std::regex_match(file, stamped)) << file;
    EXPECT_NE(file.find(" Test AT sucessfully\n"), std::string::npos) << file;
    EXPECT_NE(file.find(" quenlo-cli: the unit did not confirm every write\n"), std::string::npos);
}

TEST(UnitLogTest, OnOnePortTheConsoleGetsTheTextsAsLogged) {
    CapturedFile err;
    cli::Console console(err.File(), false);
    {
        cli::UnitLog log(&console, "");
        log.Add("waitting for repower...\r\n");
        log.Add("Test AT");
        log.Note("the port could not be opened");
    }
    EXPECT_EQ(err.Text(),
              "waitting for repower...\r\nTest ATquenlo-cli: the port could not be opened\n");
}

TEST(ConsoleTest, TheStatusLineIsClearedBeforeEachLogTextAndOnlyOnATerminal) {
    CapturedFile tty;
    cli::Console terminal(tty.File(), true, 40);
    terminal.SetStatus("waiting for the boot prompt: power-cycle the unit, 3 s");
    terminal.Write("Test AT");
    terminal.Write(" sucessfully\r\n");
    terminal.SetStatus("");
    EXPECT_EQ(tty.Text(),
              "waiting for the boot prompt: power-cycl"  // cut to the width
              "\r\x1b[KTest AT"                          // cleared; not drawn within a line
              " sucessfully\r\n"
              "waiting for the boot prompt: power-cycl"  // drawn again below the line
              "\r\x1b[K");

    CapturedFile pipe;
    cli::Console plain(pipe.File(), false);
    plain.SetStatus("waiting for the boot prompt: power-cycle the unit, 3 s");
    plain.Write("Test AT\r\n");
    EXPECT_EQ(pipe.Text(), "Test AT\r\n");
}

TEST(StatusBoardTest, UnitsAtWorkAreGroupedByState) {
    CapturedFile pipe;
    cli::Console console(pipe.File(), false);
    cli::StatusBoard board(console, true);
    const size_t a = board.AddUnit("/dev/pts/1");
    const size_t b = board.AddUnit("/dev/pts/2");
    const size_t c = board.AddUnit("/dev/pts/3");
    board.SetStage(c, cli::EntryStage::AtAnswered);
    const auto now = cli::StatusBoard::Clock::now();
    EXPECT_EQ(board.Render(now + std::chrono::milliseconds(12500)),
              "waiting for the boot prompt: power-cycle the unit: /dev/pts/1 12 s, /dev/pts/2 "
              "12 s | reading the parameters: /dev/pts/3 12 s");
    board.SetPhase(a, cli::UnitPhase::Finished);
    board.SetPhase(c, cli::UnitPhase::Finished);
    board.SetHeading("waiting for units: 3 of 4");
    EXPECT_EQ(board.Render(now + std::chrono::seconds(2)),
              "waiting for units: 3 of 4 | waiting for the boot prompt: power-cycle the unit: "
              "/dev/pts/2 2 s");
    board.SetPhase(b, cli::UnitPhase::Finished);
    board.SetHeading("");
    EXPECT_EQ(board.Render(now), "");
    EXPECT_EQ(pipe.Text(), "");  // no terminal: nothing drawn
}

ports::PortInfo Found(const std::string& path, ports::PortInfo::Kind kind) {
    ports::PortInfo port;
    port.path = path;
    port.kind = kind;
    return port;
}

TEST(FleetPortsTest, AllTakesEachDeviceAndSimulatorOnceAndNoPortTwice) {
    using Kind = ports::PortInfo::Kind;
    // The list names a device that has a stable name by that name only.
    const std::vector<ports::PortInfo> found = {
        Found("/dev/serial/by-id/usb-FTDI-if00-port0", Kind::ById),
        Found("/dev/ttyUSB1", Kind::Usb),
        Found("/dev/ttyACM0", Kind::Acm),
        Found("/dev/ttyS0", Kind::Uart),
        Found("/dev/pts/4", Kind::Simulator),
    };
    cli::PortsChoice all = cli::ChoosePorts({}, true, found);
    EXPECT_EQ(all.ports, (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI-if00-port0",
                                                   "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/pts/4"}));
    // A port named as well as found is opened once; a built-in port only when named.
    all = cli::ChoosePorts({"/dev/ttyS0", "/dev/pts/4"}, true, found);
    EXPECT_EQ(all.ports.size(), 5u);
    EXPECT_EQ(all.ports.front(), "/dev/ttyS0");

    EXPECT_TRUE(cli::ChoosePorts({}, true, {Found("/dev/ttyS0", Kind::Uart)}).ports.empty());
    const cli::PortsChoice twice = cli::ChoosePorts({"/dev/pts/4", "/dev/pts/4"}, false, {});
    EXPECT_TRUE(twice.ports.empty());
    EXPECT_NE(twice.error.find("given twice"), std::string::npos);
    EXPECT_FALSE(cli::ChoosePorts({"/dev/pts/4", ""}, false, {}).error.empty());
}

TEST(FleetPortsTest, FileNamesOfPorts) {
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/12", "pts-12"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "serial-by-id-usb-FTDI_FT232R-if00-port0"},
        {"/tmp/dtu0", "tmp-dtu0"},
        {"COM3", "COM3"},
        {"/dev/..", "port.."},
    };
    for (const auto& [port, stem] : cases)
        EXPECT_EQ(cli::UnitFileStem(port), stem) << port;
}

}  // namespace
