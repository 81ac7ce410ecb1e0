// What a run on several units writes: the summary and its exit status, the wire trace's text,
// each unit's log lines, the status line on a terminal, and which ports --all takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "cli/Console.h"
#include "cli/FleetRun.h"
#include "cli/FleetSummary.h"
#include "cli/PortChoice.h"
#include "cli/RunFolder.h"
#include "cli/StatusBoard.h"
#include "cli/TextColumns.h"
#include "cli/UnitLog.h"
#include "params/ParamTable.h"

namespace {

using cli::ExitCode;

// The other fields keep their defaults, so a test that needs a stage, an open failure or a cut
// report sets it on the returned value.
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
    // The temporary file is removed when the destructor closes it. The tests declare the capture
    // before the Console that writes to it, so the FILE* stays open for as long as the Console
    // exists.
    CapturedFile() : m_file(std::tmpfile()) {}
    ~CapturedFile() { std::fclose(m_file); }
    std::FILE* File() const { return m_file; }
    std::string Text() const {
        // Pushes out what is still buffered. C also requires a flush or a reposition between
        // writing to a stream and reading from it.
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, got);
        // Back to the end, so that text written after this call follows what is already there
        // instead of overwriting it; a test may therefore call Text() more than once.
        std::fseek(m_file, 0, SEEK_END);
        return text;
    }

private:
    std::FILE* m_file;
};

TEST(FleetSummaryTest, ResultWordsAndTheWorstCode) {
    // Taken together the cases fix one order, from least to most severe: Ok, WriteNotConfirmed,
    // LoadFailed, NoConfigMode, PortNotOpened, Failure, Interrupted. The position in the list has
    // no influence, and a run with no units counts as Failure, not as success.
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
    // The exit code alone does not settle the word: PortNotOpened reads "gone" when deviceGone is
    // set and "cannot open" when it is not.
    EXPECT_EQ(cli::ResultWord(gone), "gone");
    EXPECT_EQ(cli::ResultWord(Unit("h", ExitCode::PortNotOpened)), "cannot open");
}

cli::UnitOutcome Written(const std::string& port, ExitCode code,
                         std::vector<cli::WriteOutcome> writes) {
    cli::UnitOutcome unit = Unit(port, code);
    // Marks that a save took place even when the list of writes is empty. The table tells the two
    // apart: a save with nothing to write shows "0/0", a unit that never got to saving shows "-".
    unit.saved = true;
    unit.writes = std::move(writes);
    return unit;
}

// Every line of text fits width terminal columns.
void ExpectFits(const std::string& text, size_t width) {
    // getline drops the line end, so it does not count towards the width. DisplayWidth is used
    // rather than the string's size because a Chinese character takes three bytes but two columns.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(cli::DisplayWidth(line), width) << line;
}

TEST(FleetSummaryTest, TheTableCountsEachUnitsWritesAndSaysWhyInAFewWords) {
    using O = SlotOutcome;
    const cli::UnitOutcome done =
        Written("/dev/ttyUSB0", ExitCode::Ok, {{PARAM_RETRY, O::Confirmed}, {PARAM_BAUDRATE, O::Confirmed}});
    // WRITTEN is the confirmed writes over all writes, here 1 of 5. The reason leaves the
    // confirmed one out and groups the others by outcome, refused first, then unconfirmed, then
    // not sent, with the names in the order of the writes.
    const cli::UnitOutcome mixed = Written("/dev/ttyUSB1", ExitCode::WriteNotConfirmed,
                                           {{PARAM_RETRY, O::Refused},
                                            {PARAM_BAUDRATE, O::Confirmed},
                                            {PARAM_KEY_VALUE, O::Unconfirmed},
                                            {PARAM_PEER_PHONE, O::NotSent},
                                            {PARAM_SMS_CENTER, O::NotSent}});
    cli::UnitOutcome silent = Unit("/dev/ttyUSB2", ExitCode::NoConfigMode);
    cli::UnitOutcome mute = Unit("/dev/ttyUSB3", ExitCode::NoConfigMode);
    // This unit has the same exit code as the silent one; the stage it reached is what changes the
    // reason from "no boot prompt" to "no answer to at".
    mute.stage = cli::EntryStage::ConfigMode;
    cli::UnitOutcome cut = Unit("/dev/ttyUSB4", ExitCode::LoadFailed);
    cut.reportIncomplete = true;
    cli::UnitOutcome busy = Unit("/dev/ttyUSB5", ExitCode::PortNotOpened);
    // The text from opening the port becomes the reason word for word.
    busy.openFailure = "The port is held by another program (for instance ModemManager)";
    const cli::UnitOutcome gone = Unit("/dev/ttyUSB6", ExitCode::PortNotOpened, true);
    cli::UnitOutcome differs = Written("/dev/ttyUSB7", ExitCode::WriteNotConfirmed,
                                       {{PARAM_RETRY, O::Confirmed}});
    // Each write was confirmed, so the count is 1/1, yet the unit is not a success: the reason
    // comes from reading the parameters again.
    differs.verifyDiffers = true;
    cli::UnitOutcome reset = Unit("/dev/ttyUSB8", ExitCode::Ok);
    reset.factoryAsked = true;
    // A confirmed factory reset has no list of writes to count, so the word "factory" stands in
    // the WRITTEN column.
    reset.factoryConfirmed = true;
    const cli::UnitOutcome nothing = Written("/dev/ttyUSB9", ExitCode::Ok, {});

    struct Case {
        cli::UnitOutcome unit;
        std::string written;
        std::string reason;
    };
    const Case cases[] = {
        {done, "2/2", ""},
        {mixed, "1/5", "1 refused: retry; 1 unconfirmed: key-value; 2 not sent: peer-phone, sms-center"},
        {silent, "-", "no boot prompt"},
        {mute, "-", "no answer to at"},
        {cut, "-", "report cut short"},
        {busy, "-", "The port is held by another program (for instance ModemManager)"},
        {gone, "-", "unplugged or switched off"},
        {differs, "1/1", "differs when read again"},
        {reset, "factory", ""},
        {nothing, "0/0", ""},
    };
    std::vector<cli::UnitOutcome> units;
    for (const Case& c : cases) {
        EXPECT_EQ(cli::WrittenText(c.unit, false), c.written) << c.unit.port;
        EXPECT_EQ(cli::ReasonText(c.unit, false), c.reason) << c.unit.port;
        units.push_back(c.unit);
    }
    // Past three names of one outcome, the rest are counted.
    cli::UnitOutcome many = Written("/dev/ttyUSB10", ExitCode::WriteNotConfirmed, {});
    // Five writes with one outcome: the first three are named and "(+2)" stands for the other two.
    // The total in front still counts all five.
    for (const int slot : {PARAM_RETRY, PARAM_BAUDRATE, PARAM_KEY_VALUE, PARAM_PEER_PHONE, PARAM_SMS_CENTER})
        many.writes.push_back({slot, O::NotSent});
    EXPECT_EQ(cli::ReasonText(many, false), "5 not sent: retry, baud, key-value (+2)");

    const std::string table = cli::FormatSummaryTable(units);
    ExpectFits(table, 80);
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "PORT          RESULT                 WRITTEN  REASON");
    // A reason too long for the line goes on below, in its own column.
    const std::string below(46, ' ');
    // The reason starts after 46 columns: 12 for the longest port and 2 between, 21 for "no
    // configuration mode" and 2, 7 for "WRITTEN" and 2. The first part ends at column 78, and
    // "key-value;" would pass 80, so it moves to the next line.
    EXPECT_NE(table.find("/dev/ttyUSB1  not confirmed          1/5      1 refused: retry; 1 unconfirmed:\n" +
                         below + "key-value; 2 not sent: peer-phone,\n" + below + "sms-center\n"),
              std::string::npos)
        << table;
    // With no reason to show, the row ends right after the count, without padding.
    EXPECT_NE(table.find("/dev/ttyUSB0  done                   2/2\n"), std::string::npos) << table;

    const std::string chinese = cli::FormatSummaryTable({mixed, silent}, true);
    ExpectFits(chinese, 80);
    // The columns are narrower here because they follow the widest cell in use: 12 + 2 for the
    // port, 14 + 2 for the seven characters of the longest result and 4 + 2 for the heading of the
    // third column, so the reason starts after 36 columns.
    EXPECT_EQ(chinese,
              "端口          结果            写入  原因\n"
              "/dev/ttyUSB1  未确认          1/5   拒绝 1：retry；未应答 1：key-value；未发送\n"
              "                                    2：peer-phone, sms-center\n"
              "/dev/ttyUSB2  未进入配置状态  -     未收到开机提示\n");
}

TEST(FleetSummaryTest, JsonHoldsWhatTheUnitReportedBeforeAndAfterWriting) {
    cli::UnitOutcome written = Written("/dev/ttyUSB0", ExitCode::WriteNotConfirmed,
                                       {{PARAM_RETRY, SlotOutcome::Unconfirmed},
                                        {PARAM_KEY_VALUE, SlotOutcome::Confirmed}});
    written.seconds = 2.345;
    // Filled on the first two units only; the third never reported, which is what makes its
    // "parameters" null further down.
    written.params = std::vector<profile::ParamRow>{{"retry", "Retry Times:", "3"}};
    written.error = "the unit did not confirm every write";
    cli::UnitOutcome verified = Written("/dev/ttyUSB1", ExitCode::Ok, {});
    verified.params = std::vector<profile::ParamRow>{{"retry", "Retry Times:", "3"}};
    verified.paramsAfter = std::vector<profile::ParamRow>{{"retry", "Retry Times:", "5"}};
    const cli::UnitOutcome gone = Unit("/dev/ttyACM0", ExitCode::PortNotOpened, true);

    const nlohmann::json json = cli::SummaryToJson({written, verified, gone});
    // An ASSERT, since the checks below index the array and nlohmann's const operator[] does not
    // check the range.
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["port"], "/dev/ttyUSB0");
    EXPECT_EQ(json[0]["result"], "not confirmed");
    EXPECT_EQ(json[0]["exit"], 6);
    EXPECT_EQ(json[0]["seconds"], 2.345);
    // A list of pairs that each start with a string becomes a JSON object, so the writes are
    // compared by parameter name and not as an array.
    EXPECT_EQ(json[0]["written"], nlohmann::json({{"retry", "unconfirmed"}, {"key-value", "confirmed"}}));
    EXPECT_EQ(json[0]["parameters"]["retry"]["value"], "3");
    // The key appears only for a unit whose paramsAfter was set, such as the second one.
    EXPECT_FALSE(json[0].contains("parameters_after"));
    EXPECT_EQ(json[0]["error"], "the unit did not confirm every write");
    EXPECT_EQ(json[1]["parameters"]["retry"]["value"], "3");
    EXPECT_EQ(json[1]["parameters_after"]["retry"]["value"], "5");
    EXPECT_EQ(json[2]["result"], "gone");
    // The two kinds of absence differ, and a reader of the JSON can rely on it: "parameters" is
    // there for a unit without a report but null, while "error" is left out altogether.
    EXPECT_TRUE(json[2]["parameters"].is_null());
    EXPECT_FALSE(json[2].contains("error"));
}

TEST(TextColumnsTest, WidthsCountTerminalColumnsAndCutsKeepCharactersWhole) {
    EXPECT_EQ(cli::DisplayWidth("pts/3"), 5u);
    // Three wide characters take 6 columns, the space and the digit one each. The arrow in the
    // next check counts as a single column.
    EXPECT_EQ(cli::DisplayWidth("未发送 2"), 8u);
    EXPECT_EQ(cli::DisplayWidth("COM3 → /dev/ttyS2"), 17u);
    EXPECT_EQ(cli::DisplayWidth("\xff\xfe"), 2u);  // bytes that are no UTF-8 count one each
    // Two characters fill 4 columns and the third would need 6, so the result is one column short
    // of the limit rather than holding half a character.
    EXPECT_EQ(cli::CutToWidth("未发送", 5), "未发");
    EXPECT_EQ(cli::CutToWidth("a→b", 2), "a→");
    EXPECT_EQ(cli::CutToWidth("abc", 9), "abc");
    // Cells align by columns, not bytes; a last cell with no room wraps at a space, or
    // between characters where there is none.
    EXPECT_EQ(cli::FormatColumns({{"端口", "x"}, {"ab", "y"}}), "端口  x\nab    y\n");
    // The first cell and its gap take 3 of 20 columns, which leaves 17. "one two three" is 13 wide
    // and adding " four" would make 18, so the break comes before "four".
    EXPECT_EQ(cli::FormatColumns({{"a", "one two three four five six"}}, 20),
              "a  one two three\n   four five six\n");
    // 19 columns less 3 leave 16, which is room for eight characters of two columns each.
    EXPECT_EQ(cli::FormatColumns({{"a", "未收到开机提示未收到开机提示"}}, 19),
              "a  未收到开机提示未\n   收到开机提示\n");
    EXPECT_EQ(cli::FormatColumns({{"a", "b", ""}}), "a  b\n");
}

TEST(RunFolderTest, EachRunGetsANewPrivateFolderNamedAfterItsStart) {
    TestFolder folder("run-folder-test");
    // Neither "a" nor "logs" is made here, so MakeRunFolder has to create the parents too, and
    // their permissions are checked below with those of the run folders.
    const std::string logs = (folder.Path() / "a" / "logs").string();
    const auto start = std::chrono::system_clock::now();
    const std::string name = cli::RunFolderName(start);
    // The time is written with dashes because a colon is not allowed in a Windows file name.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)"))) << name;
    std::string error;
    const std::string first = cli::MakeRunFolder(logs, start, error);
    const std::string second = cli::MakeRunFolder(logs, start, error);
    // A plain file takes the third name. The next run must step over it to "-4" and leave it as it
    // is.
    std::ofstream(logs + "/" + name + "-3") << "a file in the way";
    const std::string fourth = cli::MakeRunFolder(logs, start, error);
    EXPECT_EQ(first, logs + "/" + name) << error;
    EXPECT_EQ(second, logs + "/" + name + "-2");
    EXPECT_EQ(fourth, logs + "/" + name + "-4");
    // The comparison is for exactly owner read, write and search. One bit for the group or for
    // others, on a parent as well, fails it.
    for (const std::filesystem::path& path : {folder.Path() / "a", std::filesystem::path(logs),
                                    std::filesystem::path(first), std::filesystem::path(fourth)})
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << path;
    // Under a file, no folder can be made.
    EXPECT_EQ(cli::MakeRunFolder(logs + "/" + name + "-3", start, error), "");
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(UnitLogTest, LinesArePrefixedOnTheConsoleAndStampedInTheFile) {
    TestFolder folder("unit-log-test");
    CapturedFile err;
    cli::Console console(err.File(), false);
    const std::string path = (folder.Path() / "unit.log").string();
    {
        // The block ends the log's life before the console text and the file are read back.
        cli::UnitLog log(&console, "/dev/pts/7: ");
        std::string error;
        ASSERT_TRUE(log.OpenFile(path, error)) << error;
        log.Add("Test AT");
        // A line is put together from several texts and gets its prefix once, at its start. The
        // blank line is kept with only the prefix, and "\r\n" comes out as "\n".
        log.Add(" sucessfully\r\nloading ...\r\n\r\nModel");
        // "Model" has no line end yet, so the note closes that line first and starts one of its
        // own.
        log.Note("the unit did not confirm every write");
    }
    EXPECT_EQ(err.Text(),
              "/dev/pts/7: Test AT sucessfully\n"
              "/dev/pts/7: loading ...\n"
              "/dev/pts/7: \n"
              "/dev/pts/7: Model\n"
              "/dev/pts/7: quenlo-cli: the unit did not confirm every write\n");
    const std::string file = ReadTextFile(path);
    // regex_match must cover the whole file, so the pattern asks for exactly five lines, each with
    // its own stamp down to the milliseconds.
    const std::regex stamped(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^\n]*\n){5})");
    EXPECT_TRUE(std::regex_match(file, stamped)) << file;
    EXPECT_NE(file.find(" Test AT sucessfully\n"), std::string::npos) << file;
    EXPECT_NE(file.find(" quenlo-cli: the unit did not confirm every write\n"), std::string::npos);
}

TEST(UnitLogTest, OnOnePortTheConsoleGetsTheTextsAsLogged) {
    CapturedFile err;
    cli::Console console(err.File(), false);
    {
        // Without a prefix nothing is rearranged: "\r\n" stays as it came, and the note follows
        // "Test AT" on the same line. No file is opened either, and the console still gets its
        // text.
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
    // At a width of 40 the status is cut to 39 columns, which keeps the last column free.
    terminal.SetStatus("waiting for the boot prompt: power-cycle the unit, 3 s");
    // This text leaves its line open, so the status is erased and stays away; drawing it now would
    // land in the middle of the log's line. It returns after the next text, which ends the line.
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
    // The output is no terminal, so the status leaves no trace, not even an escape sequence.
    plain.SetStatus("waiting for the boot prompt: power-cycle the unit, 3 s");
    plain.Write("Test AT\r\n");
    EXPECT_EQ(pipe.Text(), "Test AT\r\n");
}

TEST(ConsoleTest, ATerminalWithoutEscapesGetsEachNewStatusAsAPlainLine) {
    CapturedFile tty;
    // The width of 20 has no effect in this mode, since a status printed as an ordinary line may
    // wrap.
    cli::Console console(tty.File(), {cli::Console::Status::Lines, false}, [] { return 20; });
    console.SetStatus("waiting for the boot prompt: power-cycle the unit, 3 s");
    // Compared with the status before it, only the number of seconds is new. Printing it would add
    // a line for every second of waiting.
    console.SetStatus("waiting for the boot prompt: power-cycle the unit, 4 s");  // seconds only
    console.Write("Test AT");
    // It arrives while "Test AT" is still open, so it is held back and printed after the text that
    // ends the line.
    console.SetStatus("reading the parameters, 0 s");  // once the log's line has ended
    console.Write(" sucessfully\r\n");
    console.SetStatus("reading the parameters, 1 s");
    console.SetStatus("");
    EXPECT_EQ(tty.Text(),
              "waiting for the boot prompt: power-cycle the unit, 3 s\n"  // whole, not cut
              "Test AT sucessfully\r\n"
              "reading the parameters, 0 s\n");
    EXPECT_EQ(tty.Text().find('\x1b'), std::string::npos);
}

TEST(ConsoleTest, WhereNewlineIsWrittenCrLfEachLineEndsSoOnce) {
    CapturedFile out;
    // The flag set to true makes each "\r\n" go out as a bare "\n"; with it false, in the test
    // above, "\r\n" passes through unchanged.
    cli::Console console(out.File(), {cli::Console::Status::Redrawn, true}, [] { return 40; });
    console.Write("waitting for repower...\r\n");
    // Whether this "\r" belongs to a line end is known only once the next text arrives, so it
    // cannot be written straight away.
    console.Write("Test AT\r");  // a line end split across two texts
    console.Write("\nquenlo-cli: a note\n");
    console.SetStatus("reading");
    // Here the "\r" is followed by "b", so it is no line end and is kept. The status is erased
    // before this text and drawn again after it.
    console.Write("a\rb\n");
    // What the C library then writes as "\r\n" for each "\n" is left to it.
    EXPECT_EQ(out.Text(),
              "waitting for repower...\nTest AT\nquenlo-cli: a note\nreading\r\x1b[Ka\rb\nreading");
}

TEST(StatusBoardTest, UnitsAreCountedByStateThenListedAsFarAsTheWidthGoes) {
    CapturedFile pipe;
    cli::Console console(pipe.File(), false);
    // With true the board shows counts and port names for several units; with false, as in the
    // next test, it shows the state of one unit alone.
    cli::StatusBoard board(console, true);
    // The returned number is the handle for the later calls. The unit's waiting time starts here
    // and starts again when its stage changes.
    const size_t a = board.AddUnit("/dev/pts/1");
    const size_t b = board.AddUnit("/dev/pts/2");
    const size_t c = board.AddUnit("/dev/pts/3");
    const size_t d = board.AddUnit("/dev/pts/4");
    board.SetStage(c, cli::EntryStage::AtAnswered);
    const auto now = cli::StatusBoard::Clock::now();
    // A unit in configuration mode that has not answered "at" is still waited for; after 6 s
    // of silence its state says what to check.
    board.SetStage(d, cli::EntryStage::ConfigMode);
    // Seconds are rounded down. The first units were added just before now was taken and the last
    // one changed stage just after it, so the extra half second keeps all four at 12 s. The
    // "/dev/" in front of each name is dropped.
    EXPECT_EQ(board.Render(now + std::chrono::milliseconds(12500)),
              "waiting 3, reading 1 | waiting for the boot prompt: power-cycle the unit: pts/1 "
              "12 s, pts/2 12 s | reading the parameters: pts/3 12 s | no answer to \"at\": "
              "check cable, port, power, other programs: pts/4 12 s");
    // Done has to be set apart from the phase: a finished unit counts as done only if SetDone was
    // called for it, otherwise as failed.
    board.SetDone(d);
    board.SetPhase(d, cli::UnitPhase::Finished);
    board.SetDone(a);
    board.SetPhase(a, cli::UnitPhase::Finished);
    board.SetPhase(c, cli::UnitPhase::Finished);  // finished without being done: failed
    board.SetWaitingForUnits(3, 4);
    // Finished units are only counted, so the one still waiting is the only one listed by name.
    EXPECT_EQ(board.Render(now + std::chrono::seconds(2)),
              "waiting for units: 3 of 4 present | done 2, failed 1, waiting 1 | waiting for the "
              "boot prompt: power-cycle the unit: pts/2 2 s");
    board.SetPhase(b, cli::UnitPhase::Finished);
    board.SetHeading("");
    // Without SetDone the last unit counts as failed, and with no unit active only the counts
    // remain.
    EXPECT_EQ(board.Render(now), "done 2, failed 2");
    EXPECT_EQ(pipe.Text(), "");  // no terminal: nothing drawn
}

// A unit that stays silent too long, before its boot prompt or in configuration mode before
// it answers "at", says what to check with the seconds waited; its count stays "waiting".
TEST(StatusBoardTest, ASilentUnitsStateSaysWhatToCheck) {
    CapturedFile pipe;
    cli::Console console(pipe.File(), false);
    using std::chrono::seconds;
    const struct {
        bool chinese;
        const char* waiting;
        const char* noPrompt;
        const char* inConfigMode;
        const char* noAt;
    } cases[] = {
        {false, "waiting for the boot prompt: power-cycle the unit, 29 s",
         "no boot prompt: check cable, port, power, other programs, 30 s",
         "in configuration mode, waiting for the answer to \"at\", 4 s",
         "no answer to \"at\": check cable, port, power, other programs, 5 s"},
        {true, "等待开机提示：请给设备断电后重新上电，29 s",
         "没有开机提示：请检查串口线、串口、电源、占用串口的程序，30 s",
         "已进入配置状态，等待 at 的应答，4 s",
         "设备未应答 at：请检查串口线、串口、电源、占用串口的程序，5 s"},
    };
    for (const auto& c : cases) {
        cli::StatusBoard board(console, false, c.chinese);
        // The first limit is for the boot prompt, the second for the answer to "at". Setting them
        // here keeps the test independent of the default limits.
        board.SetAdviceAfter(seconds(30), seconds(5));
        const size_t unit = board.AddUnit("/dev/pts/1");
        const auto start = cli::StatusBoard::Clock::now();
        // 29.9 s still shows as 29 and brings no advice; at 30.1 s the text changes.
        EXPECT_EQ(board.Render(start + std::chrono::milliseconds(29900)), c.waiting);
        EXPECT_EQ(board.Render(start + seconds(30) + std::chrono::milliseconds(100)), c.noPrompt);
        board.SetStage(unit, cli::EntryStage::ConfigMode);
        const auto entered = cli::StatusBoard::Clock::now();
        // 4 s is counted from entering configuration mode, not from adding the unit, so the 30 s
        // limit no longer matters.
        EXPECT_EQ(board.Render(entered + seconds(4)), c.inConfigMode);
        EXPECT_EQ(board.Render(entered + seconds(5) + std::chrono::milliseconds(100)), c.noAt);
        // One unit's advice fits a classic terminal.
        EXPECT_EQ(board.Render(entered + seconds(5) + std::chrono::milliseconds(100), 79), c.noAt);
        // Answered: the unit is read, whatever the time.
        board.SetStage(unit, cli::EntryStage::AtAnswered);
        // The count starts again with the answer, and 60 s is beyond both limits, so this shows
        // that advice is given only for the stages that wait on the unit.
        EXPECT_EQ(board.Render(cli::StatusBoard::Clock::now() + seconds(60)),
                  c.chinese ? "正在读取参数，60 s" : "reading the parameters, 60 s");
    }
}

TEST(StatusBoardTest, SixteenUnitsFitEachWidthWithTheirCountsFirst) {
    CapturedFile pipe;
    cli::Console console(pipe.File(), false);
    for (const bool chinese : {false, true}) {
        cli::StatusBoard board(console, true, chinese);
        for (int i = 0; i < 16; ++i) {
            const size_t unit = board.AddUnit("/dev/pts/" + std::to_string(10 + i));
            // Units 0 to 8 are done. Unit 9 is finished without being done and so failed, and 10
            // to 15, on pts/20 to pts/25, are left waiting.
            if (i < 9) board.SetDone(unit);
            if (i < 10) board.SetPhase(unit, cli::UnitPhase::Finished);
        }
        const auto now = cli::StatusBoard::Clock::now();
        const std::string counts = chinese ? "完成 9，失败 1，等待 6" : "done 9, failed 1, waiting 6";
        const std::string waitingText = chinese ? "等待开机提示" : "waiting for the boot prompt";
        const std::string words = chinese ? "等待：" : "waiting: ";
        // On a classic terminal not every unit fits, even with each state named in a word.
        const std::string narrow = board.Render(now, 80);
        EXPECT_LE(cli::DisplayWidth(narrow), 80u) << narrow;
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // "begins with".
        EXPECT_EQ(narrow.rfind(counts + " | " + words + "pts/20 0 s, pts/21 0 s", 0), 0u) << narrow;
        EXPECT_EQ(narrow.find("pts/25"), std::string::npos) << narrow;
        // The last four bytes are a space and the ellipsis, which takes three bytes in UTF-8.
        EXPECT_EQ(narrow.substr(narrow.size() - 4), " …") << narrow;
        // 120 columns hold all six units in a word each.
        const std::string wide = board.Render(now, 120);
        // In English the counts take 27 columns, " | " 3, "waiting: " 9 and the six units 70 with
        // their commas: 109 in all, too many for 80 but not for 120.
        EXPECT_LE(cli::DisplayWidth(wide), 120u) << wide;
        EXPECT_EQ(wide.rfind(counts + " | " + words + "pts/20 0 s", 0), 0u) << wide;
        EXPECT_NE(wide.find("pts/25 0 s"), std::string::npos) << wide;
        EXPECT_EQ(wide.find("…"), std::string::npos) << wide;
        // Room for every unit with its state's full text: the full text is shown.
        const std::string full = board.Render(now, 300);
        // The full English text would need 151 columns, which is why the line at 120 used the
        // short word.
        EXPECT_EQ(full.rfind(counts + " | " + waitingText, 0), 0u) << full;
        EXPECT_NE(full.find("pts/25 0 s"), std::string::npos) << full;
        board.SetWaitingForUnits(16, 20);
        // Render without a width does not shorten the line. The text about units still to come
        // stands ahead of the counts.
        EXPECT_EQ(board.Render(now).rfind(chinese ? "等待设备：已连接 16 台，共需 20 台 | 完成 9"
                                                  : "waiting for units: 16 of 20 present | done 9",
                                          0),
                  0u)
            << board.Render(now);
    }
}

TEST(ConsoleTest, TheStatusLineFollowsTheTerminalsWidthAsItChanges) {
    CapturedFile tty;
    int columns = 12;
    // The width is a function, asked again as the status is drawn. The reference capture lets the
    // assignments below act like a window being resized.
    cli::Console terminal(tty.File(), true, [&columns] { return columns; });
    terminal.SetStatus("done 9, failed 1");
    columns = 20;
    terminal.SetStatus("done 9, failed 1, waiting 6");
    terminal.SetStatus("完成 9，失败 1");
    columns = 8;
    // The text is the same as before but is now cut to 7 columns: "完成 9" takes 6, and the wide
    // comma after it would make 8.
    terminal.SetStatus("完成 9，失败 1");
    EXPECT_EQ(tty.Text(),
              "done 9, fai"
              "\r\x1b[Kdone 9, failed 1, w"
              "\r\x1b[K完成 9，失败 1"
              "\r\x1b[K完成 9");
}

TEST(UnitLogTest, QuietLogsTellOnlyErrorsOnTheConsoleAndEverythingInTheFile) {
    TestFolder folder("unit-log-quiet-test");
    CapturedFile err;
    cli::Console console(err.File(), false);
    const std::string path = (folder.Path() / "unit.log").string();
    for (const std::string prefix : {"/dev/pts/7: ", ""}) {
        // Both rounds use one path, so the old file is removed first; otherwise text from the
        // first round could satisfy the check in the second.
        std::filesystem::remove(path);
        cli::UnitLog log(&console, prefix, /*quiet=*/true);
        std::string error;
        ASSERT_TRUE(log.OpenFile(path, error)) << error;
        log.Add(">>>Open COM failed,pls check COM...\r\n/dev/pts/7: The port is held");
        log.Add(" by another program\r\n");
        log.Note("the port could not be opened");
        // The last line comes from the log texts, joined across two Add calls. The note that
        // followed does not replace it.
        EXPECT_EQ(log.LastLine(), "/dev/pts/7: The port is held by another program");
        // The log is still in scope when its file is read, so it is finished explicitly first.
        log.Finish();
        EXPECT_NE(ReadTextFile(path).find(" >>>Open COM failed"), std::string::npos);
    }
    // One note from each round, the first with its prefix; the texts passed to Add reached only
    // the file.
    EXPECT_EQ(err.Text(),
              "/dev/pts/7: quenlo-cli: the port could not be opened\n"
              "quenlo-cli: the port could not be opened\n");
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
    // USB, ACM and by-id ports and simulators are taken in the order found, while the UART port is
    // left out.
    cli::PortsChoice all = cli::ChoosePorts({}, true, found);
    EXPECT_EQ(all.ports, (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI-if00-port0",
                                                   "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/pts/4"}));
    // A port named as well as found is opened once; a built-in port only when named.
    all = cli::ChoosePorts({"/dev/ttyS0", "/dev/pts/4"}, true, found);
    // The two named ports come first, in the order given, then the three found ones not named yet:
    // the by-id name, ttyUSB1 and ttyACM0.
    EXPECT_EQ(all.ports.size(), 5u);
    EXPECT_EQ(all.ports.front(), "/dev/ttyS0");

    EXPECT_TRUE(cli::ChoosePorts({}, true, {Found("/dev/ttyS0", Kind::Uart)}).ports.empty());
    // A port named twice is an error that leaves no ports at all, not a duplicate to be dropped
    // quietly.
    const cli::PortsChoice twice = cli::ChoosePorts({"/dev/pts/4", "/dev/pts/4"}, false, {});
    EXPECT_TRUE(twice.ports.empty());
    EXPECT_NE(twice.error.find("given twice"), std::string::npos);
    EXPECT_FALSE(cli::ChoosePorts({"/dev/pts/4", ""}, false, {}).error.empty());
}

TEST(FleetPortsTest, FileNamesOfPortsAreValidOnEverySystem) {
    struct Case {
        const char* port;
        const char* identity;
        const char* stem;
    };
    // The leading "/dev/" or "\\.\" is dropped and other separators in a port become "-", while
    // characters that are not allowed become "_". In an identity a slash becomes "_" too. An
    // identity that begins with a Windows device name gets a "_" in front, whatever its case and
    // even with an extension or a trailing space; "COM" without a digit is no such name and stays.
    const Case cases[] = {
        {"/dev/ttyUSB0", "", "ttyUSB0-unit"},
        {"/dev/pts/12", "", "pts-12-unit"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "",
         "serial-by-id-usb-FTDI_FT232R-if00-port0-unit"},
        {"/tmp/dtu0", "", "tmp-dtu0-unit"},
        // Windows keeps COM3 (with any extension) for its device.
        {"COM3", "", "COM3-unit"},
        {"\\\\.\\COM12", "", "COM12-unit"},
        {"/dev/..", "", "port..-unit"},
        {"/tmp/a:b|c?", "", "tmp-a_b_c_-unit"},
        // Once the unit's identity is known it comes first.
        {"COM3", "860123456789012", "860123456789012-COM3"},
        {"/dev/ttyUSB0", "DTU/7:a", "DTU_7_a-ttyUSB0"},
        {"COM3", "nul.x", "_nul.x-COM3"},
        {"COM3", "LPT1 .", "_LPT1 .-COM3"},
        {"COM3", "COM", "COM-COM3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::UnitFileStem(c.port, c.identity), c.stem) << c.port << " " << c.identity;
}

}  // namespace
