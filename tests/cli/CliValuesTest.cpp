// What the command line accepts before it opens anything: NAME=VALUE arguments, the JSON of
// "show --json" for apply, and the choice of a port.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/PortChoice.h"
#include "profile/ParamListing.h"
#include "profile/SlotAssignment.h"

namespace {

using profile::SlotAssignment;

// Flattens assignments to name and value text, so one comparison checks names, values and order
// together. The name is read through the slot pointer, so every entry needs a slot.
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<SlotAssignment>& list) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const SlotAssignment& a : list)
        pairs.emplace_back(a.slot->name, a.value);
    return pairs;
}

TEST(CliAssignmentsTest, TakesWhatTheFormTakes) {
    std::vector<SlotAssignment> out;
    std::string error;
    // An empty value is taken, and only the first equals sign separates name from value:
    // "key-value=a=b" gives key-value the text "a=b".
    ASSERT_TRUE(profile::ParseAssignments(
        {"sms-center=", "key-value=a=b", "work-mode=CSD", "key-enable=1", "hex-sms=0",
         "byte-interval=100", "peer-phone=+861380000", "debug-level=3", "baud=250000"},
        out, error))
        << error;
    // The result keeps the order of the arguments. Unlike the JSON reader, ParseAssignments does
    // not sort, so a caller about to save runs SortBySaveOrder itself.
    EXPECT_EQ(Pairs(out),
              (std::vector<std::pair<std::string, std::string>>{{"sms-center", ""},
                                                                {"key-value", "a=b"},
                                                                {"work-mode", "CSD"},
                                                                {"key-enable", "1"},
                                                                {"hex-sms", "0"},
                                                                {"byte-interval", "100"},
                                                                {"peer-phone", "+861380000"},
                                                                {"debug-level", "3"},
                                                                {"baud", "250000"}}));
}

TEST(CliAssignmentsTest, RefusesWhatTheFormCannotTake) {
    // Each entry is one whole argument list, so the last two refuse a name given twice, even with
    // equal values, and an empty list. Numbers must be the entire value, without unit, leading
    // zero or trailing tab, and 2147483648 is one more than a signed 32-bit integer holds. A
    // semicolon is refused in both text values that try it. The plain text for alarm-message-1 is
    // refused too, although the listing shows that name.
    const std::vector<std::string> refused[] = {
        {"colour=red"},
        {"=5"},
        {"retry"},
        {"debug-level=x"},
        {"retry=abc"},
        {"retry=7x"},
        {"byte-interval=100 ms"},
        {"retry=07"},
        {"retry=2147483648"},
        {"serial-mode=7N2"},
        {"key-enable=2"},
        {"encode-hex=yes"},
        {"baud=115200.0"},
        {"key-value=一二三四五六七八九十一"},
        {"retry=5\t"},
        {std::string("peer-phone=") + std::string(101, '1')},
        {"alarm-message-1=x"},
        {"sms-center=1;AT+FACTORY"},
        {"key-value=a;b"},
        {"retry=1", "retry=1"},
        {},
    };
    for (const std::vector<std::string>& args : refused) {
        std::vector<SlotAssignment> out;
        std::string error;
        EXPECT_FALSE(profile::ParseAssignments(args, out, error)) << testing::PrintToString(args);
        // A refusal has to come with a message, since a bare false would leave the user without a
        // reason.
        EXPECT_FALSE(error.empty());
    }
    std::vector<SlotAssignment> out;
    std::string error;
    // The counterpart of the eleven characters refused above: ten pass, though they take 30 bytes
    // in UTF-8. The limit of ten therefore counts characters, not bytes.
    EXPECT_TRUE(profile::ParseAssignments({"key-value=一二三四五六七八九十"}, out, error)) << error;
}

// A refusal quotes the value with its control bytes escaped: an escape sequence in it cannot
// act on the user's terminal.
TEST(CliAssignmentsTest, RefusalEscapesControlBytes) {
    std::vector<SlotAssignment> out;
    std::string error;
    // The hex escape ends at the bracket, which is no hex digit, so the value is the ESC byte
    // followed by "[2J".
    EXPECT_FALSE(profile::ParseAssignments({"key-value=\x1b[2J"}, out, error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    // The doubled backslash makes this search for the visible characters \x1b[2J, so the value
    // stays readable in the message instead of being dropped.
    EXPECT_NE(error.find("\\x1b[2J"), std::string::npos) << error;
}

TEST(CliApplyJsonTest, ReadsValuesAsTheFormShowsThemInSaveOrder) {
    // Mixes the two accepted shapes: an object whose "value" counts, as show --json writes it, and
    // a bare string or boolean.
    const nlohmann::json document = {
        {"key-value", {{"label", "Set Key Value:"}, {"value", "42"}}},
        {"alarm-phone-1", {{"label", "AlarmPhone Phone Number 1:"}, {"value", "123"}}},
        {"hex-sms", true},
        {"work-mode", "SMSSER then CSD"},
        {"serial-mode", "8E1 or 8N1"},
        {"debug-level", "2"},
        {"key-enable", "0"},
    };
    std::vector<SlotAssignment> out;
    std::string error;
    ASSERT_TRUE(profile::AssignmentsFromJson(document, out, error)) << error;
    // The JSON object holds its keys alphabetically, so work-mode coming first shows that the
    // reader sorted them. Of a two-part text the last part is kept, "SMSSER then CSD" giving
    // "CSD", and true becomes "1". The entry alarm-phone-1 is left out without failing the
    // document.
    EXPECT_EQ(Pairs(out), (std::vector<std::pair<std::string, std::string>>{{"work-mode", "CSD"},
                                                                            {"serial-mode", "8N1"},
                                                                            {"debug-level", "2"},
                                                                            {"hex-sms", "1"},
                                                                            {"key-enable", "0"},
                                                                            {"key-value", "42"}}));
}

// A value the source unit did not report is not copied, whatever control it belongs to.
TEST(CliApplyJsonTest, SkipsValuesTheSourceUnitDidNotReport) {
    // "No Exist" has eight characters and would fit into key-value, so it must be recognised by
    // its text; the length check would let it through to the next unit.
    const nlohmann::json document = {
        {"retry", "No Exist"},      {"show-phone", "No Exist"}, {"work-mode", "No Exist"},
        {"key-enable", "No Exist"}, {"key-value", "No Exist"},  {"baud", "No Exist"},
        {"sms-center", "+123"},
    };
    std::vector<SlotAssignment> out;
    std::string error;
    ASSERT_TRUE(profile::AssignmentsFromJson(document, out, error)) << error;
    EXPECT_EQ(Pairs(out),
              (std::vector<std::pair<std::string, std::string>>{{"sms-center", "+123"}}));
}

TEST(CliApplyJsonTest, RefusesDocumentsItCannotApply) {
    // Settings are given as text: the number 5 is refused for retry, and so is 1 for show-phone. A
    // boolean suits hex-sms but not retry, and an object without "value" is refused rather than
    // skipped.
    const nlohmann::json refused[] = {
        nlohmann::json::array({"retry", "5"}),
        {{"retry", 5}},
        {{"retry", {{"label", "Retry Times:"}}}},
        {{"colour", "red"}},
        {{"debug-level", "5x"}},
        {{"show-phone", "yes"}},
        {{"hex-sms", "2"}},
        {{"hex-sms", "1(Y)"}},
        {{"show-phone", 1}},
        {{"retry", true}},
        {{"key-value", "12345678901"}},
    };
    for (const nlohmann::json& document : refused) {
        std::vector<SlotAssignment> out;
        std::string error;
        EXPECT_FALSE(profile::AssignmentsFromJson(document, out, error)) << document.dump();
        EXPECT_FALSE(error.empty());
    }
}

// The unit a file was read from is no value to write: given back as a string, null for a unit
// that reported none, anything else refused.
TEST(CliApplyJsonTest, TheUnitsIdentityIsReadButNotWritten) {
    // The object form that settings may use is not accepted for the identity.
    const struct {
        nlohmann::json identity;
        bool taken;
        std::string read;
    } cases[] = {
        {"SMS DTU SIM-0001", true, "SMS DTU SIM-0001"},
        {nullptr, true, ""},
        {42, false, ""},
        {nlohmann::json::object({{"value", "x"}}), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity.dump());
        const nlohmann::json document = {{"identity", c.identity}, {"retry", "5"}};
        std::vector<SlotAssignment> out;
        std::string error;
        // Starts non-empty so that the null case proves the reader clears the string, not merely
        // leaves it alone.
        std::string identity = "left over";
        EXPECT_EQ(profile::AssignmentsFromJson(document, out, error, &identity), c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find("identity"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(identity, c.read);
        // Only retry comes out, so the identity never turns into an assignment.
        EXPECT_EQ(Pairs(out), (std::vector<std::pair<std::string, std::string>>{{"retry", "5"}}));
    }
    // What the command line exports reads back whole.
    std::vector<SlotAssignment> out;
    std::string error, identity;
    // Goes through the real text form, from rows to JSON to string and back, so writer and reader
    // must agree on where the identity stands.
    const std::string file = profile::DumpJson(profile::ParamRowsToJson(
        {{"retry", "Retry Times:", "4", DeviceEncoding::Utf8}}, std::string("north/7")));
    ASSERT_TRUE(profile::AssignmentsFromJsonText(file, out, error, &identity)) << error;
    EXPECT_EQ(identity, "north/7");
    EXPECT_EQ(Pairs(out), (std::vector<std::pair<std::string, std::string>>{{"retry", "4"}}));
}

TEST(CliPortChoiceTest, TakesTheGivenPortOrTheOnlyCandidate) {
    using Kind = ports::PortInfo::Kind;
    const auto port = [](const char* path, const char* description, Kind kind) {
        ports::PortInfo info;
        info.path = path;
        info.description = description;
        info.kind = kind;
        return info;
    };
    const ports::PortInfo uart = port("/dev/ttyS0", "", Kind::Uart);
    const ports::PortInfo sim = port("/dev/pts/3", "Simulated DTU", Kind::Simulator);
    const ports::PortInfo usb = port("/dev/ttyUSB0", "FTDI", Kind::Usb);

    // A given port wins even though COM3 is not in the list, and two candidates cause no error
    // then.
    EXPECT_EQ(cli::ChoosePort("COM3", {sim, usb}).port, "COM3");
    // A plain UART is not counted as a candidate, so one simulator or USB adapter beside it is
    // still the only choice.
    EXPECT_EQ(cli::ChoosePort(std::nullopt, {uart, sim}).port, "/dev/pts/3");
    EXPECT_EQ(cli::ChoosePort(std::nullopt, {uart, usb}).port, "/dev/ttyUSB0");

    const cli::PortChoice none = cli::ChoosePort(std::nullopt, {uart});
    EXPECT_TRUE(none.port.empty());
    EXPECT_NE(none.error.find("--port"), std::string::npos);
    // With two candidates nothing is picked. The message lists both but not the UART, which would
    // not have been chosen either.
    const cli::PortChoice several = cli::ChoosePort(std::nullopt, {uart, sim, usb});
    EXPECT_TRUE(several.port.empty());
    EXPECT_NE(several.error.find("/dev/pts/3"), std::string::npos);
    EXPECT_NE(several.error.find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_EQ(several.error.find("/dev/ttyS0"), std::string::npos);
    // Each candidate as ports names it, in the run's language.
    ports::PortInfo adapter = usb;
    adapter.serialNumber = "A10K3Z";
    // The last argument selects Chinese, hence the full-width comma between description and serial
    // number.
    EXPECT_NE(cli::ChoosePort(std::nullopt, {sim, adapter}, true).error.find(
                  "\n  /dev/ttyUSB0 (FTDI，序列号 A10K3Z)"),
              std::string::npos);
}

}  // namespace
