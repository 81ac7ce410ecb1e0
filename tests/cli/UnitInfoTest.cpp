// What the answers to the read-only queries tell of a unit: the lines that are its own (not
// the echo, not the result), the fields after their prefixes, and the signal in dBm and words.

#include "cli/UnitInfo.h"

#include <gtest/gtest.h>

namespace {

AskAnswer Answered(const std::string& command, std::vector<std::string> lines,
                   AskResult result = AskResult::Ok) {
    AskAnswer answer;
    answer.command = command;
    answer.readOnly = true;
    answer.result = result;
    for (std::string& line : lines)
        answer.lines.push_back({std::move(line), {}});
    return answer;
}

TEST(UnitInfoTest, SignalInDbmAndWordsAtTheThresholds) {
    struct Case {
        int rssi;
        std::optional<int> dbm;
        const char* word;
    };
    const Case cases[] = {{0, -113, "none"},  {1, -111, "weak"}, {9, -95, "weak"},
                          {10, -93, "fair"},  {14, -85, "fair"}, {15, -83, "good"},
                          {31, -51, "good"},  {99, {}, ""},      {32, {}, ""},
                          {-1, {}, ""}};
    for (const Case& c : cases) {
        const identity::Signal signal = identity::SignalOf(c.rssi);
        EXPECT_EQ(signal.dbm, c.dbm) << c.rssi;
        EXPECT_EQ(signal.word, c.word) << c.rssi;
    }
}

TEST(UnitInfoTest, OwnLinesAndFieldsAreTakenAndEverythingElseIsNotReported) {
    const std::vector<AskAnswer> answers = {
        Answered("ati", {"ATI", "Unit A", "serial 12", "OK"}),  // echo in capitals
        Answered("at+ver", {}, AskResult::NoAnswer),
        Answered("AT+CGMR", {"V1.0", "OK"}),
        Answered("at+cpin?", {"+CPIN: SIM PIN", "OK"}),
        Answered("at+csq", {"+CSQ: 99,99", "OK"}),
        Answered("AT+ACTI?", {"ERROR"}, AskResult::Refused),
    };
    const identity::UnitInfo info = identity::UnitInfoOf(answers);
    EXPECT_EQ(info.identification, "Unit A; serial 12");
    EXPECT_EQ(identity::IdentityOf(info), "Unit A");
    EXPECT_EQ(info.firmware, "V1.0");  // at+ver said nothing: AT+CGMR's
    EXPECT_EQ(info.simState, "SIM PIN");
    ASSERT_TRUE(info.signal);
    EXPECT_FALSE(info.signal->dbm);
    EXPECT_FALSE(info.activation);
    EXPECT_EQ(cli::FormatUnitInfo(info, false),
              "firmware        V1.0\nidentification  Unit A; serial 12\nSIM             SIM PIN\n"
              "signal          not known\nactivation      not reported\n");

    // An "OK" alone, or a line without its prefix, reports nothing.
    const identity::UnitInfo bare = identity::UnitInfoOf(
        {Answered("ati", {"OK"}), Answered("at+csq", {"CSQ 12", "OK"}),
         Answered("at+cpin?", {"+CPIN:", "OK"})});
    EXPECT_FALSE(bare.identification);
    EXPECT_FALSE(bare.signal);
    EXPECT_FALSE(bare.simState);
    EXPECT_EQ(cli::UnitInfoToJson(bare).dump(),
              R"({"firmware":null,"identification":null,"sim":null,"signal":null,"activation":null})");
}

}  // namespace
