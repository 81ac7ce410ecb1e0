#include "desktop-win32/Win32FormHands.h"

#include <iterator>

#include "platform/win32/WideText.h"

namespace desktop {

namespace {

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t found[32] = {};
    GetClassNameW(window, found, static_cast<int>(std::size(found)));
    return lstrcmpiW(found, name) == 0;
}

}  // namespace

HWND Win32FormHands::Enabled(int id) const {
    HWND control = GetDlgItem(m_dialog, id);
    return control != nullptr && IsWindowEnabled(control) ? control : nullptr;
}

bool Win32FormHands::Retype(int id, const std::string& text) {
    HWND edit = Enabled(id);
    if (edit == nullptr) return false;
    if (IsClass(edit, L"ComboBox")) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        // A drop-down list has no field to type into.
        if (!GetComboBoxInfo(edit, &info) || info.hwndItem == nullptr || info.hwndItem == info.hwndList)
            return false;
        edit = info.hwndItem;
    } else if (!IsClass(edit, L"Edit")) {
        return false;
    }
    // Typed over the whole text: the field's change notices reach the dialog as from typing.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(platform::Widen(text).c_str()));
    return true;
}

bool Win32FormHands::SelectItem(int id, int index) {
    HWND combo = Enabled(id);
    if (combo == nullptr || !IsClass(combo, L"ComboBox") || index < 0 ||
        index >= static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)))
        return false;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // What the box tells its dialog when the user picks an item in its closed list.
    SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
}

bool Win32FormHands::Click(int id) {
    HWND button = Enabled(id);
    if (button == nullptr || !IsClass(button, L"Button")) return false;
    // An automatic check box turns over on a click, then tells its dialog, as the system's
    // own click does.
    if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageW(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

}  // namespace desktop
