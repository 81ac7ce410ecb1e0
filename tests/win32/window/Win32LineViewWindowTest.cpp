// The Windows window's line view under wine: the history's lines in its edit as they come,
// those the history dropped gone from its top, the user's place kept when scrolled up, the end
// followed when at it, and Save as writing the whole history.

#include "desktop-win32/Win32LineViewWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"

namespace {

using desktop::Win32LineViewWindow;

// Each test makes its own view, because the history's limit differs. The view shares the recorder
// with the fixture: a test records lines there, and they are compared with the edit after Refresh.
class Win32LineViewWindowTest : public testing::Test {
protected:
    void MakeView(size_t limitBytes) {
        recorder = std::make_shared<trace::WireRecorder>(limitBytes);
        view = std::make_unique<Win32LineViewWindow>(
            recorder, [](const std::string&, const std::string&) { return std::string("chosen"); },
            [this](const std::string& path, const std::string& content, std::string&) {
                saved = path + ":" + content;
                return true;
            },
            [](const std::string&) {});
    }
    // Sends the numbers from up to but not including to. Four digits keep all lines equally long,
    // which the limit counted in lines relies on.
    void Send(int from, int to) {
        for (int i = from; i < to; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d", i);
            recorder->Record(WireEvent::Sent, text);
        }
    }
    HWND Child(const wchar_t* className) const {
        return FindWindowExW(view->Handle(), nullptr, className, nullptr);
    }
    std::string Text(HWND window) const {
        // One more character than the text, for the terminating null; the resize below then cuts
        // to the length really copied.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
        return platform::Narrow(text);
    }
    // The recorder's lines as the edit holds them.
    std::string Expected() const {
        std::string text;
        // Swaps each line's one closing character for the CR LF pair at which an edit control
        // breaks lines.
        for (const std::string& line : recorder->LinesFrom(0).lines)
            text += line.substr(0, line.size() - 1) + "\r\n";
        return text;
    }
    int FirstVisible() const {
        return static_cast<int>(SendMessageW(Child(L"EDIT"), EM_GETFIRSTVISIBLELINE, 0, 0));
    }
    bool AtEnd() const {
        SCROLLINFO bar{};
        bar.cbSize = sizeof(bar);
        bar.fMask = SIF_ALL;
        GetScrollInfo(Child(L"EDIT"), SB_VERT, &bar);
        // A scroll bar's furthest position is nMax - nPage + 1: with nMax 139 and a page of 10
        // that is 130, and 130 + 10 > 139.
        return bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
    }

    std::shared_ptr<trace::WireRecorder> recorder;
    std::unique_ptr<Win32LineViewWindow> view;
    std::string saved;
};

TEST_F(Win32LineViewWindowTest, DroppedLinesLeaveTheTopAndANoteSaysHowMany) {
    MakeView(10 * 35);  // ten lines "TX nnnn"
    view->Open(nullptr);
    ASSERT_NE(view->Handle(), nullptr);
    EXPECT_EQ(Text(Child(L"STATIC")), "The port is closed: nothing was sent or received yet.");
    Send(0, 8);
    view->Refresh();
    EXPECT_EQ(Text(Child(L"EDIT")), Expected());
    for (const int sent : {12, 40}) {  // some dropped; more than the whole history at once
        // The oldest kept line's number plus the count kept is the next number to send. After 0 to
        // 7 that is 8, and sending up to 12 drops 2; then 2 + 10 gives 12, and sending up to 40
        // drops 30 in all.
        Send(static_cast<int>(recorder->LinesFrom(0).first + recorder->LinesFrom(0).lines.size()),
             sent);
        view->Refresh();
        EXPECT_EQ(Text(Child(L"EDIT")), Expected()) << sent;
        EXPECT_NE(Text(Child(L"STATIC")).find(std::to_string(sent - 10) + " earlier lines"),
                  std::string::npos)
            << Text(Child(L"STATIC"));
    }
    view->SaveAs();
    // Searching backwards from position 0 can match only at the start, so the note must come first
    // in the saved file.
    EXPECT_EQ(saved.rfind("chosen:30 earlier lines were dropped: the last 1 MiB is kept.\n", 0),
              0u)
        << saved;
}

TEST_F(Win32LineViewWindowTest, ScrolledUpItStaysAtTheEndItFollows) {
    MakeView(trace::WireRecorder::kDefaultLimitBytes);
    Send(0, 100);
    view->Open(nullptr);
    const HWND edit = Child(L"EDIT");
    EXPECT_EQ(Text(edit), Expected());
    EXPECT_TRUE(AtEnd());
    // The message scrolls by a relative amount: going far past the top first makes the 5 that
    // follows an absolute line.
    SendMessageW(edit, EM_LINESCROLL, 0, -1000);
    SendMessageW(edit, EM_LINESCROLL, 0, 5);
    ASSERT_EQ(FirstVisible(), 5);
    Send(100, 120);
    view->Refresh();
    EXPECT_EQ(Text(edit), Expected());
    EXPECT_EQ(FirstVisible(), 5);
    // Back to the end as the scroll bar would do it, after which the view must follow new lines
    // again.
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
    Send(120, 140);
    view->Refresh();
    EXPECT_TRUE(AtEnd());
    // Being at the end is not enough: the top line must also have moved on from 5 with the 140
    // lines.
    EXPECT_GT(FirstVisible(), 100);
}

}  // namespace
