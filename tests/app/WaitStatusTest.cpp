// While the unit's boot prompt is awaited, the window's title tells how long and what to do;
// the log gets nothing from it, and the title is the template's again once the wait is over.
// A unit that stays silent, before its boot prompt or in configuration mode before it answers
// "at", makes the title say what to check, and the log say it in full, once.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"
#include "texts/Texts.h"

namespace apptest {
namespace {

class WaitStatusTest : public DialogFixture {
protected:
    std::string Title() { return user().Text(platform::DialogView::kDialogItself); }
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The advice as logged, up to its seconds.
std::string AdvicePrefix(const TextPair& advice, bool chinese) {
    const std::string text = chinese ? advice.chinese : advice.english;
    return text.substr(0, text.find("%u"));
}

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

TEST_F(WaitStatusTest, NoBootPromptForLongMakesTheTitleSayWhatToCheck) {
    const struct {
        uint16_t langId;
        const char* title;
    } cases[] = {
        {kEnglish, "QuenloV1\\.2\\.1 - No boot prompt for [1-9][0-9]* s: check cable, port, "
                   "power, other programs"},
        {kChinese, "QuenloV1\\.2\\.1 - [1-9][0-9]* 秒无开机提示：查线缆/串口/电源/占用"},
    };
    for (const auto& c : cases) {
        JobTimings timings = ShortTimings();
        timings.promptAdviceMs = 1500;
        auto driver = std::make_shared<FakeSerialDriver>();
        ASSERT_TRUE(StartDialogOn(driver, timings, c.langId));
        ASSERT_TRUE(ClickOpen("COM3"));
        const std::regex advice(c.title);
        EXPECT_TRUE(WaitUntil([&] { return std::regex_match(Title(), advice); })) << Title();
        const std::string prefix = AdvicePrefix(txt::kNoPromptAdvice, c.langId == kChinese);
        EXPECT_TRUE(WaitForLog(prefix));
        // Once a wait: the next seconds change the title only.
        const std::regex moved(std::regex_replace(c.title, std::regex("\\[1-9\\]\\[0-9\\]\\*"),
                                                  "[2-9][0-9]*"));
        EXPECT_TRUE(WaitUntil([&] { return std::regex_match(Title(), moved); })) << Title();
        EXPECT_EQ(Occurrences(Log(), prefix), 1u);
        ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
        EXPECT_EQ(Title(), "QuenloV1.2.1");
        DestroyDialog();
    }
}

TEST_F(WaitStatusTest, AUnitSilentInConfigurationModeIsToldOfInTheTitleAndOnceInTheLog) {
    // Advice due during the tries, and advice due only after them: the tries' end gives it.
    for (const uint32_t adviceMs : {400u, 60000u}) {
        SCOPED_TRACE(adviceMs);
        JobTimings timings = ShortTimings();
        timings.firstTestMs = 3500;
        timings.firstTestTries = 1;
        timings.noEchoTries = 1;
        timings.secondTestTries = 1;
        timings.atAdviceMs = adviceMs;
        SimOptions options = QuickSimOptions();
        options.faults.silent = true;
        ASSERT_TRUE(StartDialog(kEnglish, timings) && StartSimulator(options));
        ASSERT_TRUE(ClickOpen());
        ASSERT_TRUE(WaitForLog("Test AT\r\n"));
        const std::string prefix = AdvicePrefix(txt::kNoAtAnswerAdvice, false);
        if (adviceMs < timings.firstTestMs) {
            const std::regex advice(
                "QuenloV1\\.2\\.1 - No answer to AT for [1-9][0-9]* s: check cable, port, power, "
                "other programs");
            EXPECT_TRUE(WaitUntil([&] { return std::regex_match(Title(), advice); })) << Title();
            EXPECT_TRUE(WaitForLog(prefix));
        } else {
            EXPECT_EQ(Title(), "QuenloV1.2.1");  // a short silence is no news
        }
        ASSERT_TRUE(WaitForLog("Test AT failed\r\n"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(WaitUntil([&] { return Title() == "QuenloV1.2.1"; })) << Title();
        const std::string log = Log();
        EXPECT_EQ(Occurrences(log, prefix), 1u) << log;
        if (adviceMs >= timings.firstTestMs) {
            EXPECT_NE(log.find("Test AT failed\r\n" + prefix), std::string::npos) << log;
        }
        DestroyDialog();
    }
}

TEST_F(WaitStatusTest, ConfigurationModeAndAVanishedDeviceEndTheWait) {
    ASSERT_TRUE(StartDialog());
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    EXPECT_EQ(Title(), "QuenloV1.2.1");
    EXPECT_EQ(Log().find("Waiting for the DTU"), std::string::npos);
    // A unit that answers gets no advice.
    EXPECT_EQ(Log().find("Check that the cable"), std::string::npos);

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
