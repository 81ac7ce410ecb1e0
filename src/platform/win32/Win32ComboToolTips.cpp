#include "platform/win32/Win32ComboToolTips.h"

// After windows.h (through the header).
#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace platform {

namespace {

bool RegisterCommonControls() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    return registered;
}

bool IsComboBox(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, L"ComboBox") == 0;
}

}  // namespace

Win32ComboToolTips::Win32ComboToolTips(HWND dialog) : m_dialog(dialog) {
    if (!RegisterCommonControls()) return;
    m_window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

Win32ComboToolTips::~Win32ComboToolTips() {
    if (m_window != nullptr) ::DestroyWindow(m_window);
}

void Win32ComboToolTips::Watch(HWND combo) {
    if (m_window == nullptr) return;
    // The box and its edit field: the pointer rests on either.
    for (HWND part : {combo, GetWindow(combo, GW_CHILD)}) {
        if (part == nullptr) continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(part);
        tool.lpszText = LPSTR_TEXTCALLBACKW;  // asked for when shown: the chosen item's
        SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void Win32ComboToolTips::SetItemTip(HWND combo, int index, const std::string& tip) {
    m_tips.push_back(Widen(tip));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&m_tips.back()));
}

HWND Win32ComboToolTips::BoxOf(HWND part) {
    if (part == nullptr) return nullptr;
    if (IsComboBox(part)) return part;
    HWND parent = GetParent(part);
    return parent != nullptr && IsComboBox(parent) ? parent : nullptr;
}

bool Win32ComboToolTips::IsQuestion(LPARAM notice) const {
    return reinterpret_cast<NMHDR*>(notice)->code == TTN_GETDISPINFOW;
}

void Win32ComboToolTips::Reply(LPARAM notice, const wchar_t* text) {
    reinterpret_cast<NMTTDISPINFOW*>(notice)->lpszText = const_cast<wchar_t*>(text);
}

const wchar_t* Win32ComboToolTips::TipOf(HWND combo, LRESULT index) {
    if (combo == nullptr || index == CB_ERR) return L"";
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == CB_ERR || data == 0) return L"";
    return reinterpret_cast<const std::wstring*>(data)->c_str();
}

}  // namespace platform
