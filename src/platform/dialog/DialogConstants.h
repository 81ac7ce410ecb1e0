#pragma once
// Numbers of the dialog framework that dialogs and backends share: command IDs, notification
// codes, check states, combo results, system commands and menu flags, with the helpers that
// pack and unpack a WM_COMMAND's wParam.

#include <cstdint>

// Command IDs of the standard buttons; also the results DoModal returns.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The ID of controls the program never addresses (labels, icons); several may share it.
inline constexpr int IDC_STATIC = -1;

// Notification codes carried in the high word of a WM_COMMAND's wParam.
// (BN_CLICKED = 0 comes from platform/Window.h.)
inline constexpr uint32_t CBN_SELCHANGE = 1;
inline constexpr uint32_t EN_CHANGE = 0x0300;

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Result of combo box operations that fail or find nothing.
inline constexpr int CB_ERR = -1;

// System commands (WM_SYSCOMMAND's wParam). The low four bits are used by the system, so a
// handler compares the command with those bits cleared.
inline constexpr uint32_t SC_CLOSE = 0xF060;

// Flags of CMenu::AppendMenu.
inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;

// WM_COMMAND's wParam: control ID in the low 16 bits, notification code in the high 16 bits.
inline constexpr uintptr_t MakeCommandWParam(int id, uint32_t code) {
    return (static_cast<uintptr_t>(code & 0xFFFFu) << 16) |
           (static_cast<uintptr_t>(static_cast<uint32_t>(id)) & 0xFFFFu);
}
inline constexpr int CommandId(uintptr_t wParam) {
    // IDs are 16-bit; 0xFFFF stands for IDC_STATIC.
    const int id = static_cast<int>(wParam & 0xFFFFu);
    return id == 0xFFFF ? IDC_STATIC : id;
}
inline constexpr uint32_t CommandCode(uintptr_t wParam) {
    return static_cast<uint32_t>((wParam >> 16) & 0xFFFFu);
}
