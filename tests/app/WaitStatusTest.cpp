// While the unit's boot prompt is awaited, the window's title tells how long and what to do;
// the log gets nothing from it, and the title is the template's again once the wait is over.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace apptest {
namespace {

class WaitStatusTest : public DialogFixture {
protected:
    std::string Title() { return user().Text(platform::DialogView::kDialogItself); }
};

TEST_F(WaitStatusTest, TitleCountsTheSecondsWhileNoUnitAnswersInEitherLanguage) {
    const struct {
        uint16_t langId;
        const char* waited0;
        const char* waited1;
    } cases[] = {
        {kEnglish, "QuenloV1.2.1 - Waiting for the DTU for 0 s",
         "QuenloV1\\.2\\.1 - Waiting for the DTU for [1-9][0-9]* s"},
        {kChinese, "QuenloV1.2.1 - 已等待设备 0 秒", "QuenloV1\\.2\\.1 - 已等待设备 [1-9][0-9]* 秒"},
    };
    for (const auto& c : cases) {
        auto driver = std::make_shared<FakeSerialDriver>();
        ASSERT_TRUE(StartDialogOn(driver, ShortTimings(), c.langId));
        const std::string title = Title();
        ASSERT_EQ(title, "QuenloV1.2.1");
        ASSERT_TRUE(ClickOpen("COM3"));
        EXPECT_EQ(Title(), c.waited0);
        const std::string logAfterOpening = Log();
        // A second later (or more, on a loaded machine) the count has moved on.
        const std::regex later(c.waited1);
        EXPECT_TRUE(WaitUntil([&] { return std::regex_match(Title(), later); })) << Title();
        EXPECT_EQ(Log(), logAfterOpening);
        ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));  // closing ends the wait
        EXPECT_EQ(Title(), title);
        DestroyDialog();
    }
}

TEST_F(WaitStatusTest, ConfigurationModeAndAVanishedDeviceEndTheWait) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    EXPECT_EQ(Title(), "QuenloV1.2.1");
    EXPECT_EQ(Log().find("Waiting for the DTU"), std::string::npos);

    auto driver = std::make_shared<FakeSerialDriver>();
    DestroyDialog();
    ASSERT_TRUE(StartDialogOn(driver));
    ASSERT_TRUE(ClickOpen("COM3"));
    ASSERT_NE(Title(), "QuenloV1.2.1");
    driver->Vanish();
    EXPECT_TRUE(WaitUntil([&] { return Title() == "QuenloV1.2.1"; })) << Title();
}

}  // namespace
}  // namespace apptest
