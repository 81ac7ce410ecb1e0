#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"

#include <memory>
#include <optional>

#include "res/ControlIds.h"
#include "platform/win32/Win32DialogView.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "support/MessageRecorder.h"

using platform::FitPoint;
using platform::FitRect;

namespace {

// The main dialog, placed on work areas given by the test rather than the monitor's.
class Win32FormFitTest : public ::testing::Test {
protected:
    Win32FormFitTest() {
        platform::InstallWindowSystem(&ui);
        const platform::DialogTemplate* config = res::FindDialogTemplate(IDD_CONFIG_DIALOG);
        if (config != nullptr)
            view = std::make_unique<platform::Win32DialogView>(*config, ui.CreateWindow(&handler), ui);
        if (view != nullptr) {
            dialog = view->Handle();
            form = ClientRect();
        }
    }
    ~Win32FormFitTest() override {
        view.reset();
        platform::InstallWindowSystem(nullptr);
    }

    RECT ClientRect() const {
        RECT rect{};
        GetClientRect(dialog, &rect);
        return rect;
    }
    RECT WindowRect() const {
        RECT rect{};
        GetWindowRect(dialog, &rect);
        return rect;
    }
    // Where the control stands in the dialog's inside.
    RECT ItemRect(int id) const {
        RECT rect{};
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    bool HasStyle(LONG_PTR style) const {
        return (GetWindowLongPtrW(dialog, GWL_STYLE) & style) != 0;
    }
    void Key(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000000));
        Pump();
    }
    // A notch of the wheel with the pointer at where (in the dialog's inside), sent as the
    // system sends it: to the window with the focus.
    void Wheel(POINT where, int notches) {
        ClientToScreen(dialog, &where);
        PostMessageW(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)),
                     MAKELPARAM(where.x, where.y));
        Pump();
    }
    void Pump() { ui.WaitPumping([] { return false; }, 30); }

    platform::Win32WindowSystem ui;
    apptest::MessageRecorder handler;
    std::unique_ptr<platform::Win32DialogView> view;
    HWND dialog = nullptr;
    RECT form{};  // the dialog's inside at the template's size
};

TEST_F(Win32FormFitTest, AWindowThatFitsKeepsItsSizeAndStandsWhereItWasLeft) {
    ASSERT_NE(dialog, nullptr);
    view->FitOnScreen(FitPoint{40, 30}, FitRect{0, 0, 1600, 1200});
    const RECT client = ClientRect();
    EXPECT_EQ(client.right, form.right);
    EXPECT_EQ(client.bottom, form.bottom);
    EXPECT_FALSE(HasStyle(WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(WindowRect().left, 40);
    EXPECT_EQ(WindowRect().top, 30);
}

TEST_F(Win32FormFitTest, OnAPanelTheWindowShrinksOntoItAndItsFormScrolls) {
    ASSERT_NE(dialog, nullptr);
    // A panel PC's screen with a task bar on top, the window remembered half off it.
    const FitRect panel{0, 40, 800, 440};
    view->FitOnScreen(FitPoint{500, 300}, panel);
    const RECT frame = WindowRect();
    EXPECT_GE(frame.left, panel.left);
    EXPECT_EQ(frame.top, panel.top);
    EXPECT_LE(frame.right, panel.left + panel.width);
    EXPECT_LE(frame.bottom, panel.top + panel.height);
    // Shorter, with the scroll bar beside the form: nothing scrolls sideways.
    const RECT client = ClientRect();
    EXPECT_LT(client.bottom, form.bottom);
    EXPECT_EQ(client.right, form.right);
    EXPECT_TRUE(HasStyle(WS_VSCROLL));
    EXPECT_FALSE(HasStyle(WS_HSCROLL));
    ASSERT_GT(ItemRect(IDCANCEL).bottom, client.bottom) << "Quit is below the window's edge";

    // The bar's end and its arrows move the controls, also before the window shows.
    SendMessageW(dialog, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(view->ScrollPosition().y, form.bottom - client.bottom);
    EXPECT_LE(ItemRect(IDCANCEL).bottom, client.bottom);
    SendMessageW(dialog, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_LT(view->ScrollPosition().y, form.bottom - client.bottom);
    SendMessageW(dialog, WM_VSCROLL, SB_TOP, 0);
    EXPECT_GT(ItemRect(IDCANCEL).bottom, client.bottom);
    view->Show();

    // Tab onto Quit scrolls it into view.
    SetFocus(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDCANCEL), TRUE));
    Key(VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    EXPECT_GT(view->ScrollPosition().y, 0);
    EXPECT_GE(ItemRect(IDCANCEL).top, 0);
    EXPECT_LE(ItemRect(IDCANCEL).bottom, client.bottom);

    // The wheel over the log pane scrolls the pane, not the form; over the form's background
    // (its top-left corner, where no control stands) it scrolls the form.
    const int scrolled = view->ScrollPosition().y;
    const RECT log = ItemRect(IDC_EDIT_LOG);
    Wheel({(log.left + log.right) / 2, (log.top + log.bottom) / 2}, 1);
    EXPECT_EQ(view->ScrollPosition().y, scrolled);
    Wheel({1, 1}, 1);
    EXPECT_LT(view->ScrollPosition().y, scrolled);
    Wheel({1, 1}, 100);
    EXPECT_EQ(view->ScrollPosition().y, 0);
    EXPECT_GT(ItemRect(IDCANCEL).bottom, client.bottom);
}

TEST_F(Win32FormFitTest, ARememberedPlaceOnNoMonitorCentresTheWindow) {
    ASSERT_NE(dialog, nullptr);
    RECT before = WindowRect();
    const int width = before.right - before.left, height = before.bottom - before.top;
    view->FitOnScreen(FitPoint{-30000, -30000});
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& work = info.rcWork;
    const RECT after = WindowRect();
    ASSERT_GE(work.right - work.left, width);
    ASSERT_GE(work.bottom - work.top, height);
    // Centred as the middle pixel is counted: a pixel or two nearer the top-left corner.
    EXPECT_NEAR(after.left - work.left, work.right - after.right, 2);
    EXPECT_NEAR(after.top - work.top, work.bottom - after.bottom, 2);
}

}  // namespace
