// The tips of a combo box's items under wine: over the open list, the tip of the item under the
// pointer; over the box, the tip of the item chosen.

#include "platform/win32/Win32ComboToolTips.h"

// After windows.h (through the header).
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Win32ComboToolTips;

class Win32ComboToolTipsTest : public testing::Test {
protected:
    Win32ComboToolTipsTest() {
        for (const wchar_t* port : {L"COM1", L"COM3", L"COM4"}) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
        }
        tips.Watch(combo);
        tips.SetItemTip(combo, 0, "Communications Port (COM1)");
        tips.SetItemTip(combo, 1, "USB-SERIAL CH340 (COM3)");
        // COM4 has none.
    }
    ~Win32ComboToolTipsTest() override { ::DestroyWindow(parent); }

    HWND List() const {
        COMBOBOXINFO parts{};
        parts.cbSize = sizeof(parts);
        return GetComboBoxInfo(combo, &parts) ? parts.hwndList : nullptr;
    }
    // Puts the pointer on the middle of item index of the open list.
    void PointAtItem(int index) const {
        RECT item{};
        SendMessageW(List(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(List(), &middle);
        SetCursorPos(middle.x, middle.y);
    }
    // What the tool tip window is given to show over part; the box's chosen item is item 1.
    std::wstring TipOver(HWND part) {
        NMTTDISPINFOW info{};
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(part);
        info.hdr.code = TTN_GETDISPINFOW;
        const bool answered = tips.Answer(reinterpret_cast<LPARAM>(&info), [](HWND) { return 1; });
        if (!answered) return L"(not answered)";
        return info.lpszText != nullptr ? info.lpszText : L"(none)";
    }

    const HWND parent = CreateWindowExW(0, L"STATIC", L"tips", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        100, 100, 300, 300, nullptr, nullptr, nullptr, nullptr);
    const HWND combo = CreateWindowExW(0, WC_COMBOBOXW, L"",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, 10, 10,
                                       200, 200, parent, nullptr, nullptr, nullptr);
    Win32ComboToolTips tips{parent};
};

TEST_F(Win32ComboToolTipsTest, TheOpenListShowsTheTipOfTheItemUnderThePointer) {
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_NE(List(), nullptr);
    ASSERT_TRUE(IsWindowVisible(List()));
    const struct {
        int item;
        const wchar_t* tip;
    } cases[] = {{1, L"USB-SERIAL CH340 (COM3)"}, {0, L"Communications Port (COM1)"}, {2, L""}};
    for (const auto& pointed : cases) {
        SCOPED_TRACE(pointed.item);
        PointAtItem(pointed.item);
        EXPECT_EQ(TipOver(List()), pointed.tip);
    }
    // The pointer off the list: no item's.
    SetCursorPos(0, 0);
    EXPECT_EQ(TipOver(List()), L"");
    // The box itself still shows the chosen item's, wherever the pointer is.
    PointAtItem(0);
    EXPECT_EQ(TipOver(combo), L"USB-SERIAL CH340 (COM3)");
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace
