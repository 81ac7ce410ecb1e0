#pragma once
// Tool tips of combo box items on a Win32 dialog: the tip of the item chosen in a box shows
// when the pointer rests on the box or its edit field. Each item holds the address of its tip
// as item data, so a tip moves with its item as items come and go. Window thread only.

#include <deque>
#include <string>

#include "platform/win32/Win32Api.h"

namespace platform {

class Win32ComboToolTips {
public:
    // dialog: the window that gets the tool tip window's questions (WM_NOTIFY).
    explicit Win32ComboToolTips(HWND dialog);
    ~Win32ComboToolTips();
    Win32ComboToolTips(const Win32ComboToolTips&) = delete;
    Win32ComboToolTips& operator=(const Win32ComboToolTips&) = delete;

    // Shows tips over combo (and its field) from now on.
    void Watch(HWND combo);
    // The tip of item index of combo (empty: none).
    void SetItemTip(HWND combo, int index, const std::string& tip);
    // Answers the tool tip window's TTN_GETDISPINFOW (lParam of the dialog's WM_NOTIFY) with
    // the tip of the item chosen in the box it asks about; chosen(combo) gives that item's
    // index or CB_ERR. False when the notice is not that question.
    template <typename Chosen>
    bool Answer(LPARAM notice, Chosen chosen);

private:
    // The box a tool belongs to: the box itself or its edit field.
    static HWND BoxOf(HWND part);
    bool IsQuestion(LPARAM notice) const;
    static void Reply(LPARAM notice, const wchar_t* text);
    static const wchar_t* TipOf(HWND combo, LRESULT index);

    const HWND m_dialog;
    HWND m_window = nullptr;       // the tool tip window
    std::deque<std::wstring> m_tips;  // kept for the view's life: few, short, still pointed at
};

template <typename Chosen>
bool Win32ComboToolTips::Answer(LPARAM notice, Chosen chosen) {
    if (!IsQuestion(notice)) return false;
    const HWND combo = BoxOf(reinterpret_cast<HWND>(reinterpret_cast<NMHDR*>(notice)->idFrom));
    Reply(notice, TipOf(combo, combo != nullptr ? chosen(combo) : CB_ERR));
    return true;
}

}  // namespace platform
