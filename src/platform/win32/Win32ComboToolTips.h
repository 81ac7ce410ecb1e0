#pragma once
// Tool tips of combo box items on a Win32 dialog: the tip of the item chosen in a box shows
// when the pointer rests on the box or its edit field, and the tip of each item of the open
// list when the pointer rests on that item. Each item holds the address of its tip as item
// data, so a tip moves with its item as items come and go. Window thread only.

#include <deque>
#include <map>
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

    // Shows tips over combo (its field and its list's items) from now on.
    void Watch(HWND combo);
    // The tip of item index of combo (empty: none).
    void SetItemTip(HWND combo, int index, const std::string& tip);
    // Answers the tool tip window's TTN_GETDISPINFOW (lParam of the dialog's WM_NOTIFY) with
    // the tip of the list's item under the pointer, or of the item chosen in the box it asks
    // about: chosen(combo) gives that item's index or CB_ERR. False when the notice is not
    // that question.
    template <typename Chosen>
    bool Answer(LPARAM notice, Chosen chosen);

private:
    // The box a tool belongs to: the box itself or its edit field.
    static HWND BoxOf(HWND part);
    bool IsQuestion(LPARAM notice) const;
    // Answers for an item of an open list; false when part is no box's list.
    bool AnswerForList(LPARAM notice, HWND part) const;
    static void Reply(LPARAM notice, const wchar_t* text);
    static const wchar_t* TipOf(HWND combo, LRESULT index);
    // The index of list's item at point (list's client coordinates), or CB_ERR.
    static LRESULT ItemAt(HWND list, POINT point);
    // Takes the tip away when the pointer goes from one item of a list to another, so that the
    // next item's comes up.
    static LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);

    const HWND m_dialog;
    HWND m_window = nullptr;       // the tool tip window
    std::deque<std::wstring> m_tips;  // kept for the view's life: few, short, still pointed at
    std::map<HWND, HWND> m_lists;     // the boxes' drop-down lists, and their boxes
    LRESULT m_pointedItem = CB_ERR;   // the item of an open list under the pointer
};

template <typename Chosen>
bool Win32ComboToolTips::Answer(LPARAM notice, Chosen chosen) {
    if (!IsQuestion(notice)) return false;
    const auto part = reinterpret_cast<HWND>(reinterpret_cast<NMHDR*>(notice)->idFrom);
    if (AnswerForList(notice, part)) return true;
    const HWND combo = BoxOf(part);
    Reply(notice, TipOf(combo, combo != nullptr ? chosen(combo) : CB_ERR));
    return true;
}

}  // namespace platform
