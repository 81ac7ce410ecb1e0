// Texts a unit holds in a Chinese system's character set (GBK): shown in the form and the log
// as the characters they are, left alone by a Save that changes nothing, and written back in
// the unit's own character set.

#include <gtest/gtest.h>

#include <string>

#include "write/WriteJobFixture.h"

namespace {

using writetest::WriteJobFixture;

const std::string kGbkKey = "\xD6\xD0\xCE\xC4";          // 中文 in GBK
const std::string kGbkAlarm = "\xBB\xF0\xBE\xAF\x21";    // 火警! in GBK

class UnitTextTest : public WriteJobFixture {
protected:
    bool StartWithGbkTexts() {
        if (!StartDialog() || !StartSimulator()) return false;
        SimParameters texts = sim().Parameters();
        texts.keyValue = kGbkKey;
        texts.alarmMessages[0] = kGbkAlarm;
        sim().SetParameters(texts);
        return OpenPortAndEnterConfig();
    }
};

TEST_F(UnitTextTest, GbkTextsAreShownAsTheirCharactersAndASaveOfNothingSendsNothing) {
    ASSERT_TRUE(StartWithGbkTexts());
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "中文");
    EXPECT_NE(Log().find("火警!"), std::string::npos) << Log();
    EXPECT_NE(Log().find("中文"), std::string::npos);
    // The table keeps the unit's own bytes.
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), kGbkKey);
    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
}

TEST_F(UnitTextTest, AnEditedTextGoesToTheUnitInItsOwnCharacterSet) {
    ASSERT_TRUE(StartWithGbkTexts());
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "文中"));
    Mark();
    ASSERT_TRUE(Save());
    EXPECT_EQ(WireSince(), "AT+KEYVAL=\xCE\xC4\xD6\xD0\r");
    EXPECT_NE(LogSince().find("AT+KEYVAL=文中\r\n"), std::string::npos) << LogSince();
    EXPECT_EQ(sim().Parameters().keyValue, "\xCE\xC4\xD6\xD0");
    EXPECT_EQ(Stored(PARAM_KEY_VALUE), "\xCE\xC4\xD6\xD0");
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "文中");
    ASSERT_NO_FATAL_FAILURE(ExpectSaveDoesNothing());
}

}  // namespace
