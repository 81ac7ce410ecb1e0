// The form right after start, its languages, the About box, the status log and the HEX coupling.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "texts/Texts.h"
#include "res/Resources.h"
#include "support/DialogFixture.h"

namespace apptest {
namespace {

// Drives the dialog as a user would, by typing, clicking and picking menu items, and compares what
// its controls then show with fixed expectations. A test first starts the dialog, acts through
// user() or calls AddLog directly, and then reads the controls. The log can be read in two ways,
// as the text Log() returns and as the text of the log pane, and several tests check that both
// agree. Tests that need more than one language destroy the dialog at the end of each round and
// start a new one.
class FormAndLogTest : public DialogFixture {};

constexpr int kComboIds[] = {IDC_COMBO_PORT,     IDC_COMBO_BAUD,       IDC_COMBO_SERMODE,
                             IDC_COMBO_WORKMODE, IDC_COMBO_DEBUGLEVEL, IDC_COMBO_KEYREAD};
constexpr int kCheckIds[] = {IDC_CHECK_HEXSMS, IDC_CHECK_ENCODEHEX, IDC_CHECK_SHOWPHONE};

TEST_F(FormAndLogTest, StartsWithEmptyCombosClearChecksAndEmptyLog) {
    ASSERT_TRUE(StartDialog());
    for (const int id : kComboIds) {
        EXPECT_EQ(user().CurSel(id), -1) << id;
        EXPECT_EQ(user().Text(id), "") << id;
    }
    for (const int id : kCheckIds)
        EXPECT_EQ(user().Check(id), 0) << id;
    // Enabled although the HEX SMS box is clear: a click that clears that box greys this one, the
    // clear state at start does not.
    EXPECT_TRUE(user().IsEnabled(IDC_CHECK_ENCODEHEX));
    EXPECT_EQ(user().Text(IDC_EDIT_LOG), "");
    EXPECT_EQ(Log(), "");
    // The first showing scrolled and focused the log.
    EXPECT_EQ(user().FocusId(), IDC_EDIT_LOG);
}

struct LanguageCase {
    uint16_t langId;
    bool chinese;
};

TEST_F(FormAndLogTest, LanguageFollowsOnlyTheThreeChineseIds) {
    // The low ten bits of a Windows language id are the primary language, and they are 4 in the
    // first five rows: 4100 is 4 * 1024 + 4. A check of the primary language alone would therefore
    // fail on 4100 and 5124.
    const LanguageCase cases[] = {{2052, true},  {1028, true},  {3076, true},
                                  {4100, false}, {5124, false}, {1033, false}};
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.langId);
        ASSERT_TRUE(StartDialog(c.langId));
        // The flag is global and outlives a dialog, so the fourth round also shows that a start
        // turns it back to false.
        EXPECT_EQ(g_bChinese.load(), c.chinese);
        EXPECT_EQ(user().Text(IDOK), c.chinese ? "保存配置" : "Save");
        EXPECT_EQ(user().Text(IDC_BUTTON_OPEN), c.chinese ? "打开串口" : "Open");
        EXPECT_EQ(user().Text(1022), c.chinese
                                         ? "短信中心号码(若为空则用SIM卡中心号码)："
                                         : "SMS Center(if empty set value as the SIM's center "
                                           "number)");
        const std::vector<std::string> items = c.chinese
                                                   ? std::vector<std::string>{"不允许", "允许"}
                                                   : std::vector<std::string>{"Disable", "Enable"};
        EXPECT_EQ(user().Items(IDC_COMBO_KEYREAD), items);
        // Not translated in either language.
        EXPECT_EQ(user().Text(platform::DialogView::kDialogItself), "QuenloV1.2.1");
        DestroyDialog();
    }
}

struct FormLabel {
    int id;
    const char* chinese;  // the template's own text
    const char* english;
};

// The form's labels as the user reads them, written out here rather than taken from the code.
const FormLabel kFormLabels[] = {
    {1014, "串口操作", "Serial Operation"},
    {1015, "串口号：", "COM:"},
    {1016, "参数配置", "Parameters:"},
    {1017, "串口波特率：", "Baud Rate:"},
    {1018, "工作模式：", "Work Mode:"},
    {1019, "对端手机号码：", "Peer Phone:"},
    {1020, "调试等级：", "Debug Level:"},
    {1021, "数据位、校验位、停止位：", "Databits,Parity,Stopbits:"},
    {1022, "短信中心号码(若为空则用SIM卡中心号码)：",
     "SMS Center(if empty set value as the SIM's center number)"},
    {1023, "重发次数：", "Retry Times"},
    {1024, "数据帧时间间隔：", "Bytes Interval:"},
    {1025, "配置状态", "Configure State:"},
    {1005, "HEX短信方式", "HEX SMS:"},
    {1001, "打开串口", "Open"},
    {1, "保存配置", "Save"},
    {3, "清除信息", "Clear"},
    {2, "退出", "Quit"},
    {1026, "恢复出厂配值", "Factory"},
    {4, "加载参数", "Load"},
    {1027, "对HEX短信进行编码与解码", "Encode and decode HEX SMS"},
    {1028, "收到短信后显示短信号码", "Show SMS Phone Number"},
    {1031, "Key值读取：", "Read Key Value:"},
    {1032, "Key值：", "Key Value:"},
};

TEST_F(FormAndLogTest, EveryLabelReadsAsListedInEitherLanguage) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese);
        ASSERT_TRUE(StartDialog(chinese ? kChinese : kEnglish));
        for (const FormLabel& label : kFormLabels) {
            EXPECT_EQ(user().Text(label.id), chinese ? label.chinese : label.english) << label.id;
        }
        DestroyDialog();
    }
}

TEST_F(FormAndLogTest, KeyValueEditRefusesAnEleventhCharacter) {
    ASSERT_TRUE(StartDialog());
    EXPECT_EQ(user().Limit(IDC_EDIT_KEYVALUE), 10);
    user().Type(IDC_EDIT_KEYVALUE, "12345678901");
    EXPECT_EQ(user().Text(IDC_EDIT_KEYVALUE), "1234567890");
}

TEST_F(FormAndLogTest, SystemMenuOpensAboutBoxForCommands16To31Only) {
    ASSERT_TRUE(StartDialog());
    const auto menu = user().SystemMenu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_TRUE(menu[0].separator);
    EXPECT_EQ(menu[1].command, IDM_ABOUTBOX);
    // The resource's text on a Chinese system, its English one here.
    EXPECT_EQ(menu[1].text, txt::kAboutMenu.english);

    platform::HeadlessDialogUser about(IDD_ABOUTBOX);
    // Posted, so the call returns while the box is still up and the test can go on to close it; a
    // sent command returns only once it has been handled.
    ASSERT_TRUE(user().ChooseSystemMenuItem(IDM_ABOUTBOX, /*post=*/true));
    ASSERT_TRUE(WaitUntil([&] { return about.IsVisible(); }));
    ASSERT_TRUE(about.Click(IDOK, /*post=*/true));
    // Without this wait the next round could take the closing box for its own.
    ASSERT_TRUE(WaitUntil([&] { return !about.IsVisible(); }));
    // The system may set the low four bits.
    for (const uint32_t command : {17u, 31u}) {
        SCOPED_TRACE(command);
        // 17 and 31 are 16 + 1 and 16 + 15: clearing the low four bits gives 16 for both, while 32
        // stays 32.
        ASSERT_TRUE(dialog().PostMessage(platform::WM_SYSCOMMAND, command));
        ASSERT_TRUE(WaitUntil([&] { return about.IsVisible(); }));
        ASSERT_TRUE(about.Click(IDOK, /*post=*/true));
        ASSERT_TRUE(WaitUntil([&] { return !about.IsVisible(); }));
    }
    // 32 is another command: handled (synchronously) without an About box.
    ASSERT_TRUE(dialog().SendMessage(platform::WM_SYSCOMMAND, 32u).has_value());
    EXPECT_FALSE(about.IsVisible());
    EXPECT_TRUE(user().IsVisible());
}

TEST_F(FormAndLogTest, HexSmsCheckEnablesEncodeHexWithoutChangingIt) {
    ASSERT_TRUE(StartDialog());
    user().Click(IDC_CHECK_ENCODEHEX);  // checked, while still enabled
    // The three clicks on this box take it from 0 to 1, 0 and 1; the encode box must be grey only
    // in the middle state and keep its mark throughout.
    user().Click(IDC_CHECK_HEXSMS);
    EXPECT_TRUE(user().IsEnabled(IDC_CHECK_ENCODEHEX));
    user().Click(IDC_CHECK_HEXSMS);
    EXPECT_FALSE(user().IsEnabled(IDC_CHECK_ENCODEHEX));
    EXPECT_EQ(user().Check(IDC_CHECK_ENCODEHEX), 1);
    user().Click(IDC_CHECK_HEXSMS);
    EXPECT_TRUE(user().IsEnabled(IDC_CHECK_ENCODEHEX));
    EXPECT_EQ(user().Check(IDC_CHECK_ENCODEHEX), 1);
}

// One round: a first AddLog writes the bytes before, a second writes text. If restarts is set,
// only text remains; otherwise both do.
struct LogLimitCase {
    const char* name;
    size_t before;  // bytes already logged
    std::string text;
    bool restarts;
};

TEST_F(FormAndLogTest, LogRestartsWithTheTextThatReaches30000Bytes) {
    const std::string chinese3 = "设";  // three UTF-8 bytes
    // The sums are 29999, 30000, 30001 and 30006 bytes. The third row has only 29999 characters,
    // so counting characters would keep the old log. The last text is over the limit by itself and
    // is still kept whole.
    const LogLimitCase cases[] = {
        {"stays below", 29989, std::string(10, 'b'), false},
        {"reaches exactly", 29990, std::string(10, 'b'), true},
        {"counts UTF-8 bytes", 29998, chinese3, true},
        {"one long text alone", 5, std::string(30001, 'c'), true},
    };
    ASSERT_TRUE(StartDialog());
    for (const LogLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        user().Click(IDC_BUTTON_CLEAR);
        dialog().AddLog(std::string(c.before, 'a'));
        dialog().AddLog(c.text);
        const std::string expected = c.restarts ? c.text : std::string(c.before, 'a') + c.text;
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(user().Text(IDC_EDIT_LOG), expected);
    }
}

TEST_F(FormAndLogTest, AddLogScrollsToTheEndAndFocusesThePane) {
    ASSERT_TRUE(StartDialog());
    // Moves the focus away first; it is on the log from the start, so the focus check below would
    // otherwise prove nothing.
    user().Click(IDC_EDIT_KEYVALUE);
    dialog().AddLog("设置\r\nab");  // 6 characters, 10 bytes
    // Equal ends mean an empty selection at the end, counted in characters; a byte offset would
    // give 10.
    EXPECT_EQ(user().Selection(IDC_EDIT_LOG), std::make_pair(6, 6));
    EXPECT_EQ(user().FocusId(), IDC_EDIT_LOG);
}

TEST_F(FormAndLogTest, ConcurrentCallersNeitherLoseNorInterleaveLines) {
    ASSERT_TRUE(StartDialog());
    constexpr int kThreads = 4;
    // 160 lines of 17 or 18 bytes make 2840 bytes, well below the 30000 at which the log restarts
    // and drops earlier lines.
    constexpr int kLines = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i) {
                dialog().AddLog("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                "\r\n");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::string log = Log();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line =
                "thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\n";
            EXPECT_NE(log.find(line), std::string::npos) << line;
        }
    }
    EXPECT_EQ(user().Text(IDC_EDIT_LOG), log);
}

TEST_F(FormAndLogTest, ClearEmptiesLogAndPane) {
    ASSERT_TRUE(StartDialog());
    dialog().AddLog("something\r\n");
    user().Click(IDC_BUTTON_CLEAR);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(user().Text(IDC_EDIT_LOG), "");
    dialog().AddLog("next\r\n");
    EXPECT_EQ(Log(), "next\r\n");
}

}  // namespace
}  // namespace apptest
