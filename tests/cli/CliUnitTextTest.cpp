// The command line's view of texts a unit holds in GBK: show --json gives them as characters
// and names the unit's character set, and apply of that file gives another unit the same bytes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/DialogDriver.h"
#include "cli/ParamColumns.h"
#include "profile/ParamListing.h"
#include "profile/SlotAssignment.h"
#include "support/DialogFixture.h"

namespace {

const std::string kGbkKey = "\xD6\xD0\xCE\xC4";  // 中文 in GBK

class CliUnitTextTest : public apptest::DialogFixture {
protected:
    // A quick unit, its key value and first alarm message set as given.
    static std::unique_ptr<DtuSimulator> StartUnit(const std::string& keyValue,
                                                   const std::string& alarm) {
        auto unit = std::make_unique<DtuSimulator>(apptest::QuickSimOptions());
        if (!unit->Start()) return nullptr;
        SimParameters texts = unit->Parameters();
        texts.keyValue = keyValue;
        texts.alarmMessages[0] = alarm;
        unit->SetParameters(texts);
        return unit;
    }

    static cli::DriverSettings Settings(const DtuSimulator& unit) {
        cli::DriverSettings settings;
        settings.portText = unit.PortPath();
        settings.langId = apptest::kEnglish;
        settings.configTimeoutMs = apptest::kLongMs;
        settings.timings = apptest::ShortTimings();
        return settings;
    }
};

TEST_F(CliUnitTextTest, ShowJsonGivesTheCharactersAndApplyGivesAnotherUnitTheSameBytes) {
    std::unique_ptr<DtuSimulator> source = StartUnit(kGbkKey, "caf\xE9");
    ASSERT_NE(source, nullptr);
    std::string file;
    {
        cli::DialogDriver driver(Settings(*source));
        ASSERT_EQ(driver.OpenAndLoad(), cli::ExitCode::Ok);
        const nlohmann::ordered_json shown = profile::ParamRowsToJson(driver.Params());
        EXPECT_EQ(shown["key-value"]["value"], "中文");
        EXPECT_EQ(shown["key-value"]["encoding"], "GB18030");
        EXPECT_EQ(shown["alarm-message-1"]["value"], "café");
        EXPECT_EQ(shown["alarm-message-1"]["encoding"], "ISO-8859-1");
        EXPECT_FALSE(shown["retry"].contains("encoding"));
        // The table as printed shows the characters too.
        EXPECT_NE(cli::FormatParamTable(driver.Params()).find("中文"), std::string::npos);
        file = shown.dump();  // throws on bytes that are not UTF-8
    }

    std::unique_ptr<DtuSimulator> target = StartUnit("1234", "");
    ASSERT_NE(target, nullptr);
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    ASSERT_TRUE(profile::AssignmentsFromJson(nlohmann::json::parse(file), assignments, error)) << error;
    cli::DialogDriver driver(Settings(*target));
    ASSERT_EQ(driver.OpenAndLoad(), cli::ExitCode::Ok);
    EXPECT_EQ(driver.Save(assignments), cli::ExitCode::Ok);
    EXPECT_EQ(target->Parameters().keyValue, kGbkKey);
}

TEST_F(CliUnitTextTest, AValueThisUnitsCharacterSetCannotHoldIsAProfileRefusalAndNothingIsSent) {
    // The unit holds its key value in a one-byte set: Chinese characters do not fit.
    std::unique_ptr<DtuSimulator> unit = StartUnit("caf\xE9", "");
    ASSERT_NE(unit, nullptr);
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    ASSERT_TRUE(profile::ParseAssignments({"retry=7", "key-value=水位"}, assignments, error))
        << error;
    profile::SortBySaveOrder(assignments);
    cli::DialogDriver driver(Settings(*unit));
    ASSERT_EQ(driver.OpenAndLoad(), cli::ExitCode::Ok);
    EXPECT_EQ(driver.Save(assignments), cli::ExitCode::ProfileRefused);
    EXPECT_TRUE(driver.Writes().empty());
    EXPECT_EQ(unit->Parameters().keyValue, "caf\xE9");
    EXPECT_EQ(unit->Parameters().retryTimes, SimParameters::Factory().retryTimes);
}

TEST_F(CliUnitTextTest, AnUnknownEncodingInAFileIsRefused) {
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    const auto file = nlohmann::json::parse(R"({"key-value": {"value": "x", "encoding": "KOI8"}})");
    EXPECT_FALSE(profile::AssignmentsFromJson(file, assignments, error));
    EXPECT_NE(error.find("encoding"), std::string::npos) << error;
}

}  // namespace
