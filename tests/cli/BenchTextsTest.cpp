// The texts a bench run ends with and the ports command prints: the parameters of several
// units side by side within a width, the words that run the failed units again and their
// quoting for a POSIX shell, and each port's line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ParamColumns.h"
#include "cli/PortListing.h"
#include "cli/RunAgain.h"
#include "cli/TextColumns.h"
#include "platform/ShellQuoting.h"

namespace {

// Compares text functions with the exact strings they should give, without a port, a unit or a
// window. FormatParamsByUnit lays units out in columns, RunAgainArgs rewrites a command line for
// the failed ports, ShellCommand joins and quotes words, and PortLine and PortToJson describe a
// port. Widths are counted in display columns and not in bytes, which differ for Chinese text.
// Lines() splits a result for the layout tests: the final line break adds no empty entry, but the
// empty line between two blocks is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Two parameters per unit, so a block is three lines with its heading. The default key is 6
// columns wide, wider than a heading such as "pts/3", and so sets the column's width.
cli::UnitParams Unit(const std::string& heading, const std::string& retry,
                     const std::string& key = "123456") {
    return {heading, {{"retry", "Retry Times:", retry}, {"key-value", "Key Value:", key}}};
}

// The names column is as wide as "key-value", 9, and a gap of 2 follows, so units start after 11
// columns. The last column is not padded.
TEST(ParamsByUnitTest, OneColumnPerUnitBesideTheNames) {
    const std::string text = cli::FormatParamsByUnit({Unit("pts/3", "3"), Unit("ttyUSB10", "5")}, 80);
    EXPECT_EQ(text,
              "NAME       pts/3   ttyUSB10\n"
              "retry      3       5\n"
              "key-value  123456  123456\n");
    // The two Chinese characters take 4 columns, as "NAME" does, so the same 7 spaces follow.
    // Padding by bytes would shift the heading.
    EXPECT_EQ(Lines(cli::FormatParamsByUnit({Unit("pts/3", "3")}, 80, true)).front(), "名称       pts/3");
    // Without units there is no text at all, not a lone column of names.
    EXPECT_EQ(cli::FormatParamsByUnit({}, 80), "");
}

TEST(ParamsByUnitTest, UnitsBeyondTheWidthGoOnInBlocksThatStartWithTheNamesAgain) {
    std::vector<cli::UnitParams> units;
    for (int i = 0; i < 7; ++i) units.push_back(Unit("pts/" + std::to_string(i), std::to_string(i)));
    // Each unit takes 8 columns (6 and the gap) beside the 9 of the names: four fit in 41.
    for (const size_t width : {size_t{41}, size_t{40}, size_t{17}, size_t{200}}) {
        const std::vector<std::string> lines = Lines(cli::FormatParamsByUnit(units, width));
        std::vector<std::string> headings;
        size_t blocks = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(cli::DisplayWidth(line), width) << line;
            if (line.rfind("NAME", 0) == 0) {
                ++blocks;
                headings.push_back(line);
            }
        }
        // Width 41 is filled exactly by 9 + 4 * 8; at 40 only three units fit, and at 17 just one.
        // At 200 the division would give 23, so the count is held at the 7 units there are. The
        // blocks, rounded up, are then 2, 3, 7 and 1.
        const size_t perBlock = width >= 200 ? 7 : (width - 9) / 8;
        EXPECT_EQ(blocks, (7 + perBlock - 1) / perBlock) << width;
        // Blocks are three lines apart from the next by an empty line; every unit is shown once.
        EXPECT_EQ(lines.size(), blocks * 3 + blocks - 1) << width;
        std::string all;
        for (const std::string& heading : headings) all += heading;
        for (int i = 0; i < 7; ++i)
            EXPECT_NE(all.find("pts/" + std::to_string(i)), std::string::npos) << width;
    }
    // Entries 0 to 2 are the first block and 3 is the empty line, so 4 is the second heading, with
    // the three units left over from the first four.
    EXPECT_EQ(Lines(cli::FormatParamsByUnit(units, 41))[4], "NAME       pts/4   pts/5   pts/6");
}

// The value is 64 columns wide: 60 letters and two characters of 2 each. Names and gap take 11 of
// the 40, which leaves 29: 28 letters and the one-column ellipsis. It is cut and not wrapped, so
// the block keeps its three lines.
TEST(ParamsByUnitTest, AValueTooWideForOneColumnBesideTheNamesIsCut) {
    const std::string text =
        cli::FormatParamsByUnit({Unit("pts/1", "3", std::string(60, 'k') + "中文")}, 40);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(cli::DisplayWidth(lines[2]), 40u) << lines[2];
    EXPECT_EQ(lines[2], "key-value  " + std::string(28, 'k') + "…");
}

TEST(RunAgainTest, OnlyTheFailedPortsWithEveryOtherWordKept) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> again;
    };
    // COM3 is in none of the command lines below: the ports come from this list and are not picked
    // out of the old words.
    const std::vector<std::string> failed = {"/dev/pts/4", "COM3"};
    // The failed ports go in front as separate --port words, whether the old ones were written
    // "--port X" or "--port=X". The words --all, --wait-ports and --wait-timeout go, along with
    // their values. In the last case --port is the folder given to --log-dir; taken for an option,
    // it would be dropped and --log-dir would lose its value.
    const Case cases[] = {
        {{"--port", "/dev/pts/3", "--port=/dev/pts/4", "--lang", "zh", "show"},
         {"--port", "/dev/pts/4", "--port", "COM3", "--lang", "zh", "show"}},
        {{"--all", "--wait-ports", "8", "--wait-timeout=60", "--log-dir", "logs", "-q", "apply", "u.json"},
         {"--port", "/dev/pts/4", "--port", "COM3", "--log-dir", "logs", "-q", "apply", "u.json"}},
        // A value that reads like an option stays with its option.
        {{"--log-dir", "--port", "--all", "set", "--verify", "retry=5"},
         {"--port", "/dev/pts/4", "--port", "COM3", "--log-dir", "--port", "set", "--verify", "retry=5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::RunAgainArgs(c.args, failed), c.again) << cli::ShellCommand(c.args);
}

TEST(RunAgainTest, WordsAreQuotedOnlyWhereAShellWouldReadThemOtherwise) {
    // An empty word needs quotes or it would vanish from the command line. Nothing can be escaped
    // inside single quotes, so for "it's" the quotes are closed, an escaped quote is added and
    // they are opened again. A line break stays as it is within the quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/pts/3", "/dev/pts/3"},
        {"key-value=77", "key-value=77"},
        {"", "''"},
        {"my logs", "'my logs'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"a;b|c&d", "'a;b|c&d'"},
        {"*", "'*'"},
        {"~/x", "'~/x'"},
        {"中文", "'中文'"},
        {"line\nbreak", "'line\nbreak'"},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(platform::QuoteForShell(word), quoted) << word;
    EXPECT_EQ(cli::ShellCommand({"quenlo-cli", "--log-dir", "my logs", "show"}),
              "quenlo-cli --log-dir 'my logs' show");
}

TEST(PortListingTest, SimulatorsNameTheirProcessAndLinkAndBuiltInPortsWhatTheyAreAndAdaptersTheirSerialNumber) {
    using Kind = ports::PortInfo::Kind;
    ports::PortInfo sim;
    sim.path = "/dev/pts/3";
    sim.description = "Simulated DTU";
    sim.kind = Kind::Simulator;
    sim.processId = 4242;
    sim.link = "/tmp/dtu0";
    // Only the path is set: the default kind is the built-in port, and its description is supplied
    // by the listing.
    ports::PortInfo uart;
    uart.path = "/dev/ttyS0";
    ports::PortInfo usb;
    usb.path = "/dev/serial/by-id/usb-FTDI";
    usb.description = "FT232R (0403:6001)";
    usb.target = "/dev/ttyUSB0";
    usb.kind = Kind::ById;
    EXPECT_EQ(cli::PortLine(sim), "/dev/pts/3 (Simulated DTU, pid 4242, link /tmp/dtu0)");
    // Chinese changes the labels and the commas, but the port's own description stays as given.
    EXPECT_EQ(cli::PortLine(sim, true), "/dev/pts/3 (Simulated DTU，进程 4242，链接 /tmp/dtu0)");
    EXPECT_EQ(cli::PortLine(uart), "/dev/ttyS0 (built-in serial port)");
    EXPECT_EQ(cli::PortLine(uart, true), "/dev/ttyS0 (内置串口)");
    EXPECT_EQ(cli::PortLine(usb), "/dev/serial/by-id/usb-FTDI (FT232R (0403:6001), /dev/ttyUSB0)");
    usb.serialNumber = "A10K3Z";
    EXPECT_EQ(cli::PortLine(usb),
              "/dev/serial/by-id/usb-FTDI (FT232R (0403:6001), /dev/ttyUSB0, serial number A10K3Z)");
    EXPECT_EQ(cli::PortLine(usb, true),
              "/dev/serial/by-id/usb-FTDI (FT232R (0403:6001)，/dev/ttyUSB0，序列号 A10K3Z)");
    EXPECT_EQ(cli::PortToJson(usb).value("serial_number", ""), "A10K3Z");
    // Without a link the line leaves that part out, while the JSON below keeps the key with null.
    sim.link.clear();
    EXPECT_EQ(cli::PortLine(sim), "/dev/pts/3 (Simulated DTU, pid 4242)");

    // ordered_json compares the order of the keys as well as their values, so this fixes the order
    // in which they are printed.
    EXPECT_EQ(cli::PortToJson(sim),
              nlohmann::ordered_json({{"path", "/dev/pts/3"},
                                      {"description", "Simulated DTU"},
                                      {"kind", "simulator"},
                                      {"pid", 4242},
                                      {"link", nullptr}}));
    // A built-in port has no pid or link key at all, unlike a simulator without a link.
    EXPECT_EQ(cli::PortToJson(uart), nlohmann::ordered_json({{"path", "/dev/ttyS0"},
                                                             {"description", "built-in serial port"},
                                                             {"kind", "built-in"}}));
}

}  // namespace
