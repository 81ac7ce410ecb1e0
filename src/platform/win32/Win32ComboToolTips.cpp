/*
 * Hooks a tool tip window onto the parts of each watched combo box and supplies the text when it
 * asks. Watch registers the parts and subclasses the drop-down list; SetItemTip stores a text and
 * leaves its address in the item. A question first goes to the open lists, where the pointer's
 * position picks the item, then to the box and its chosen item. Both paths end in TipOf, which
 * reads the address back from the item.
 */
#include "platform/win32/Win32ComboToolTips.h"

// After windows.h (through the header).
#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace platform {

namespace {

bool RegisterCommonControls() {
    // The static is initialised once, so later dialogs reuse the first result, a failure included.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    return registered;
}

bool IsComboBox(HWND window) {
    // "ComboBox" needs 9 of the 16 places. A longer class name is cut to 15 characters and still
    // cannot match.
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, L"ComboBox") == 0;
}

}  // namespace

Win32ComboToolTips::Win32ComboToolTips(HWND dialog) : m_dialog(dialog) {
    // On failure m_window stays null, and Watch then does nothing.
    if (!RegisterCommonControls()) return;
    m_window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

Win32ComboToolTips::~Win32ComboToolTips() {
    // Each subclass holds this object's address, so it must go before the object does. Lists
    // already destroyed have left the map in ListProcedure.
    for (const auto& [list, combo] : m_lists) {
        RemoveWindowSubclass(list, &Win32ComboToolTips::ListProcedure, 0);
    }
    if (m_window != nullptr) ::DestroyWindow(m_window);
}

void Win32ComboToolTips::Watch(HWND combo) {
    if (m_window == nullptr) return;
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof(parts);
    const HWND list = GetComboBoxInfo(combo, &parts) ? parts.hwndList : nullptr;
    if (list != nullptr &&
        SetWindowSubclass(list, &Win32ComboToolTips::ListProcedure, 0,
                          reinterpret_cast<DWORD_PTR>(this))) {
        m_lists[list] = combo;
    }
    // The box, its edit field and its list: the pointer rests on any.
    for (HWND part : {combo, GetWindow(combo, GW_CHILD), list}) {
        // A box without an edit field has no child window, so its part is null here.
        if (part == nullptr) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // With TTF_IDISHWND the part's handle serves as the tool's id, and Answer gets it back as
        // idFrom. TTF_SUBCLASS lets the tool tip window see the part's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(part);
        tool.lpszText = LPSTR_TEXTCALLBACKW;  // asked for when shown: the chosen item's
        SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void Win32ComboToolTips::SetItemTip(HWND combo, int index, const std::string& tip) {
    // A deque's push_back leaves its elements where they are, so addresses already held by items
    // stay good. A vector could move them.
    m_tips.push_back(Widen(tip));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&m_tips.back()));
}

HWND Win32ComboToolTips::BoxOf(HWND part) {
    if (part == nullptr) return nullptr;
    if (IsComboBox(part)) return part;
    // This finds the box from its edit field. A drop-down list is not a child of its box, which is
    // why AnswerForList uses the map.
    HWND parent = GetParent(part);
    return parent != nullptr && IsComboBox(parent) ? parent : nullptr;
}

bool Win32ComboToolTips::IsQuestion(LPARAM notice) const {
    return reinterpret_cast<NMHDR*>(notice)->code == TTN_GETDISPINFOW;
}

bool Win32ComboToolTips::AnswerForList(LPARAM notice, HWND part) const {
    const auto found = m_lists.find(part);
    if (found == m_lists.end()) return false;
    POINT pointer{};
    GetCursorPos(&pointer);
    ScreenToClient(part, &pointer);
    Reply(notice, TipOf(found->second, ItemAt(part, pointer)));
    return true;
}

LRESULT Win32ComboToolTips::ItemAt(HWND list, POINT point) {
    RECT client{};
    GetClientRect(list, &client);
    // LB_ITEMFROMPOINT names the nearest item even for a point outside, so such points are ruled
    // out first.
    if (!PtInRect(&client, point)) return CB_ERR;
    const LRESULT found = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    // The high word is set when the point is past the last item.
    return HIWORD(found) != 0 ? CB_ERR : LOWORD(found);
}

LRESULT CALLBACK Win32ComboToolTips::ListProcedure(HWND list, UINT message, WPARAM wParam,
                                                   LPARAM lParam, UINT_PTR /*id*/,
                                                   DWORD_PTR self) {
    auto& tips = *reinterpret_cast<Win32ComboToolTips*>(self);
    if (message == WM_MOUSEMOVE) {
        // Signed: a list holding the pointer sees it outside too.
        const POINT pointer{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const LRESULT item = ItemAt(list, pointer);
        if (item != tips.m_pointedItem) {
            tips.m_pointedItem = item;
            SendMessageW(tips.m_window, TTM_POP, 0, 0);
        }
    } else if (message == WM_NCDESTROY) {
        // This is the window's last message: unhooking and forgetting the list here keeps the
        // destructor from using a dead handle.
        RemoveWindowSubclass(list, &Win32ComboToolTips::ListProcedure, 0);
        tips.m_lists.erase(list);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

void Win32ComboToolTips::Reply(LPARAM notice, const wchar_t* text) {
    reinterpret_cast<NMTTDISPINFOW*>(notice)->lpszText = const_cast<wchar_t*>(text);
}

const wchar_t* Win32ComboToolTips::TipOf(HWND combo, LRESULT index) {
    if (combo == nullptr || index == CB_ERR) return L"";
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // Zero is the data of an item that was given no tip; the empty text shows none.
    if (data == CB_ERR || data == 0) return L"";
    return reinterpret_cast<const std::wstring*>(data)->c_str();
}

}  // namespace platform
