#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"
// After windows.h.
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Win32DialogView.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "support/MessageRecorder.h"
#include "support/SmallDialogForm.h"

using platform::ControlKind;
using platform::ControlTemplate;
using platform::Message;

namespace {

using namespace apptest::small_form;

using RecordingHandler = apptest::MessageRecorder;

class Win32DialogViewTest : public ::testing::Test {
protected:
    Win32DialogViewTest() { platform::InstallWindowSystem(&ui); }
    ~Win32DialogViewTest() override {
        view.reset();
        platform::InstallWindowSystem(nullptr);
    }

    HWND Item(int id) const { return GetDlgItem(view->Handle(), id); }
    // The combo box's edit field, where typed keys go.
    HWND ComboField() const { return GetWindow(Item(kCombo), GW_CHILD); }

    // Posts a key to the focused control as the keyboard would, and lets the loop handle it.
    void Key(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000000));
        Pump();
    }
    void Type(HWND target, const std::wstring& text) {
        for (wchar_t c : text)
            PostMessageW(target, WM_CHAR, c, 0);
        Pump();
    }
    void Pump() { ui.WaitPumping([] { return false; }, 30); }

    using Sends = std::vector<std::pair<uint32_t, uintptr_t>>;
    // What reached the dialog's window since the last call: message and wParam.
    Sends Sent() {
        Sends sent;
        for (const Message& message : handler.Take())
            sent.emplace_back(message.msg, message.wParam);
        return sent;
    }
    static std::pair<uint32_t, uintptr_t> Command(int id, uint32_t code = BN_CLICKED) {
        return {WM_COMMAND, MakeCommandWParam(id, code)};
    }

    platform::Win32WindowSystem ui;
    const platform::DialogTemplate form = SmallForm();
    RecordingHandler handler;
    const platform::WindowHandle window = ui.CreateWindow(&handler);
    std::unique_ptr<platform::Win32DialogView> view =
        std::make_unique<platform::Win32DialogView>(form, window, ui);
};

TEST(Win32DialogTemplateTest, TheMainDialogKeepsItsControlsTabOrderAndDefaultButton) {
    platform::Win32WindowSystem ui;
    platform::InstallWindowSystem(&ui);
    const platform::DialogTemplate* config = res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    ASSERT_NE(config, nullptr);
    RecordingHandler handler;
    auto view = std::make_unique<platform::Win32DialogView>(*config, ui.CreateWindow(&handler), ui);
    HWND dialog = view->Handle();
    ASSERT_NE(dialog, nullptr);
    std::vector<HWND> tabStops;
    for (const ControlTemplate& control : config->controls) {
        if (control.id == IDC_STATIC) continue;
        HWND item = GetDlgItem(dialog, control.id);
        ASSERT_NE(item, nullptr) << control.id;
        wchar_t name[32] = {};
        GetClassNameW(item, name, 32);
        const std::wstring expected = control.kind == ControlKind::Edit       ? L"Edit"
                                      : control.kind == ControlKind::ComboBox ? L"ComboBox"
                                      : control.kind == ControlKind::Static   ? L"Static"
                                                                              : L"Button";
        EXPECT_EQ(_wcsicmp(name, expected.c_str()), 0) << control.id;
        if ((control.style & platform::kStyleTabStop) != 0) tabStops.push_back(item);
    }
    // Tab walks the controls in template order; Enter presses the first default button.
    ASSERT_GT(tabStops.size(), 2u);
    for (size_t i = 0; i + 1 < tabStops.size(); ++i)
        EXPECT_EQ(GetNextDlgTabItem(dialog, tabStops[i], FALSE), tabStops[i + 1]) << i;
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
    view.reset();
    platform::InstallWindowSystem(nullptr);
}

TEST_F(Win32DialogViewTest, EnterAndEscBecomeTheDialogsCommandsUnlessGrey) {
    view->SetFocus(kEdit);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(Sent(), (Sends{Command(IDOK), Command(IDCANCEL)}));

    // On a push button Enter presses that button.
    view->SetFocus(kOther);
    Key(VK_RETURN);
    EXPECT_EQ(Sent(), (Sends{Command(kOther)}));

    // Neither key presses its button while that is grey; Esc is then refused as the close box
    // is: the dialog gets the close box, which it refuses (and can say why).
    view->Enable(IDOK, false);
    view->Enable(IDCANCEL, false);
    view->SetFocus(kEdit);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(Sent(), (Sends{{WM_SYSCOMMAND, SC_CLOSE}}));

    // The close box reaches the dialog as the system command, which the dialog decides on:
    // the window does not close by itself.
    view->Show();
    SendMessageW(view->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(view->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Sent(), (Sends{{WM_SYSCOMMAND, SC_CLOSE}, {WM_SYSCOMMAND, SC_CLOSE}}));
    EXPECT_TRUE(view->IsVisible());
}

// A window of the program's in front of the dialog (the console) keeps the keyboard while the
// dialog moves its focus, as it does to the log pane at every line logged.
TEST_F(Win32DialogViewTest, AWindowInFrontKeepsTheKeyboardWhenTheDialogMovesItsFocus) {
    view->SetFocus(kEdit);
    ASSERT_EQ(GetFocus(), Item(kEdit));
    const HWND front = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(front, nullptr);
    SetActiveWindow(front);
    ::SetFocus(front);
    ASSERT_EQ(GetFocus(), front);
    view->SetFocus(kOther);
    EXPECT_EQ(GetFocus(), front);
    DestroyWindow(front);
}

TEST_F(Win32DialogViewTest, TheKeysOfAnOpenListStayWithTheList) {
    view->Show();
    view->SetFocus(kCombo);
    SendMessageW(Item(kCombo), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_NE(SendMessageW(Item(kCombo), CB_GETDROPPEDSTATE, 0, 0), 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(Sent(), Sends{});
    // Closed, Esc is Quit again.
    Key(VK_ESCAPE);
    EXPECT_EQ(Sent(), (Sends{Command(IDCANCEL)}));
}

TEST_F(Win32DialogViewTest, ComboSelectionFollowsSettingTypingAndItemChanges) {
    // Setting the text selects the item equal to it, case and all, or none.
    view->SetText(kCombo, "/dev/ttyUSB0");
    EXPECT_EQ(view->GetCurSel(kCombo), 1);
    view->SetText(kCombo, "com1");
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->GetText(kCombo), "com1");

    view->SetCurSel(kCombo, 0);
    EXPECT_EQ(view->GetText(kCombo), "COM1");
    // Typing leaves no item chosen, whatever the list shows.
    view->SetFocus(kCombo);
    Type(ComboField(), L"7");
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(Sent(), Sends{});

    // Items come and go under the field; the field keeps its text.
    view->SetCurSel(kCombo, 0);
    EXPECT_EQ(view->InsertString(kCombo, 0, "COM0"), 0);
    EXPECT_EQ(view->GetCurSel(kCombo), 1);
    EXPECT_EQ(view->DeleteString(kCombo, 1), 2);
    EXPECT_EQ(view->GetText(kCombo), "COM1");
    EXPECT_EQ(view->InsertString(kCombo, 9, "x"), CB_ERR);
    EXPECT_EQ(view->DeleteString(kCombo, 2), CB_ERR);
    view->SetCurSel(kCombo, 5);
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->GetText(kCombo), "");
}

// What the tool tip window is given to show over part (the box or its field).
std::wstring ToolTipOver(HWND dialog, HWND part) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(part);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText != nullptr ? info.lpszText : L"(none)";
}

TEST_F(Win32DialogViewTest, TheChosenItemsToolTipShowsOverTheBoxAndMovesWithItsItem) {
    view->SetItemToolTip(kCombo, 1, "USB-SERIAL CH340 (COM3)");
    view->SetCurSel(kCombo, 1);
    EXPECT_EQ(ToolTipOver(view->Handle(), Item(kCombo)), L"USB-SERIAL CH340 (COM3)");
    EXPECT_EQ(ToolTipOver(view->Handle(), ComboField()), L"USB-SERIAL CH340 (COM3)");
    view->InsertString(kCombo, 0, "COM0");
    view->SetCurSel(kCombo, 2);
    EXPECT_EQ(ToolTipOver(view->Handle(), Item(kCombo)), L"USB-SERIAL CH340 (COM3)");
    // An item without one, or none chosen: nothing to show.
    view->SetCurSel(kCombo, 1);
    EXPECT_EQ(ToolTipOver(view->Handle(), Item(kCombo)), L"");
    view->SetText(kCombo, "typed");
    EXPECT_EQ(ToolTipOver(view->Handle(), Item(kCombo)), L"");
    view->SetItemToolTip(kCombo, 7, "out of range");  // ignored
}

TEST_F(Win32DialogViewTest, ChecksToggleOnlyWhenAutomaticAndTypingStopsAtTheLimit) {
    SendMessageW(Item(kAutoCheck), BM_CLICK, 0, 0);
    SendMessageW(Item(kPlainCheck), BM_CLICK, 0, 0);
    EXPECT_EQ(Sent(), (Sends{Command(kAutoCheck), Command(kPlainCheck)}));
    EXPECT_EQ(view->GetCheck(kAutoCheck), BST_CHECKED);
    EXPECT_EQ(view->GetCheck(kPlainCheck), BST_UNCHECKED);

    view->LimitText(kEdit, 3);
    EXPECT_EQ(view->GetLimitText(kEdit), 3);
    view->SetText(kEdit, "program text is not cut");
    EXPECT_EQ(view->GetText(kEdit), "program text is not cut");
    view->SetText(kEdit, "");
    view->SetFocus(kEdit);
    Type(Item(kEdit), L"12345");
    EXPECT_EQ(view->GetText(kEdit), "123");
}

TEST_F(Win32DialogViewTest, TheWheelTurnsOnlyTheFocusedBox) {
    view->Show();
    view->SetCurSel(kCombo, 0);
    view->SetFocus(kEdit);
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));
    PostMessageW(Item(kCombo), WM_MOUSEWHEEL, down, 0);
    Pump();
    EXPECT_EQ(view->GetCurSel(kCombo), 0);
    // With the focus the box takes the wheel: the test above would see a turn.
    view->SetFocus(kCombo);
    PostMessageW(Item(kCombo), WM_MOUSEWHEEL, down, 0);
    Pump();
    EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETCURSEL, 0, 0), 1);
}

TEST_F(Win32DialogViewTest, SystemMenuEntriesArePostedToTheDialog) {
    view->AppendSystemMenuItem({false, 0x10, "&About"});
    SendMessageW(view->Handle(), WM_SYSCOMMAND, 0x10, 0);
    EXPECT_EQ(Sent(), Sends{});  // posted: the box it opens runs modally
    Pump();
    EXPECT_EQ(Sent(), (Sends{{WM_SYSCOMMAND, 0x10}}));
    HMENU menu = GetSystemMenu(view->Handle(), FALSE);
    wchar_t text[32] = {};
    GetMenuStringW(menu, 0x10, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"&About");
}

// The colour of the dialog's surface on the outermost ring of a mark's frame around control,
// left of it, halfway down, once the dialog has painted.
COLORREF FrameColourAt(HWND dialog, HWND control) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    HDC dc = GetDC(dialog);
    const COLORREF colour = GetPixel(dc, rect.left - 2, (rect.top + rect.bottom) / 2);
    ReleaseDC(dialog, dc);
    return colour;
}

struct TipSearch {
    HWND dialog;
    HWND part;
    std::wstring text;
};

BOOL CALLBACK AskToolTip(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<TipSearch*>(lParam);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, TOOLTIPS_CLASSW) != 0) return TRUE;
    wchar_t text[256] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = search->dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(search->part);
    tool.lpszText = text;
    SendMessageW(window, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    if (text[0] != L'\0') search->text = text;
    return TRUE;
}

// The text a tool tip window of the dialog's thread holds for part; empty when none does.
std::wstring MarkToolTipOf(HWND dialog, HWND part) {
    TipSearch search{dialog, part, {}};
    EnumThreadWindows(GetCurrentThreadId(), &AskToolTip, reinterpret_cast<LPARAM>(&search));
    return search.text;
}

// A mark is a frame the dialog paints just around its control, red for a fault, amber for a
// doubt, green when done, with its text as the control's tool tip (a combo box's field too);
// it stays while the program sets the control and goes when the user changes it.
TEST_F(Win32DialogViewTest, MarksFrameTheirControlsUntilTheUserChangesThem) {
    using platform::ControlMark;
    view->Show();
    const COLORREF surface = FrameColourAt(view->Handle(), Item(kEdit));
    const struct {
        ControlMark mark;
        COLORREF colour;
    } colours[] = {{ControlMark::Fault, RGB(0xd3, 0x2f, 0x2f)},
                   {ControlMark::Doubt, RGB(0xe6, 0x8a, 0x00)},
                   {ControlMark::Done, RGB(0x3a, 0x8f, 0x3e)}};
    for (const int id : {kEdit, kCombo, kAutoCheck}) {
        SCOPED_TRACE(id);
        RECT before{}, after{};
        GetWindowRect(Item(id), &before);
        for (const auto& [mark, colour] : colours) {
            view->SetMark(id, mark, "Not saved: refused");
            EXPECT_EQ(view->GetMark(id), mark);
            EXPECT_EQ(FrameColourAt(view->Handle(), Item(id)), colour);
        }
        GetWindowRect(Item(id), &after);
        EXPECT_TRUE(EqualRect(&before, &after));  // nothing moves
        EXPECT_EQ(MarkToolTipOf(view->Handle(), Item(id)), L"Not saved: refused");
        if (id == kCombo) {
            EXPECT_EQ(MarkToolTipOf(view->Handle(), ComboField()), L"Not saved: refused");
        }

        if (id == kAutoCheck) {
            view->SetCheck(id, BST_CHECKED);
        } else {
            view->SetText(id, "5");
        }
        EXPECT_EQ(view->GetMark(id), ControlMark::Done);
    }
    view->SetFocus(kEdit);
    Type(Item(kEdit), L"6");
    view->SetFocus(kCombo);
    Type(ComboField(), L"7");
    SendMessageW(Item(kAutoCheck), BM_CLICK, 0, 0);
    Pump();
    for (const int id : {kEdit, kCombo, kAutoCheck}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(view->GetMark(id), ControlMark::None);
        EXPECT_EQ(FrameColourAt(view->Handle(), Item(id)), surface);
        EXPECT_EQ(MarkToolTipOf(view->Handle(), Item(id)), L"");
    }
    Sent();  // the user's changes reached the dialog: not what this test is about
}

}  // namespace
