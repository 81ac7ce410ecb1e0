#pragma once
// Control IDs of the main form (dialog template 102).

#include <cstdint>

inline constexpr int IDC_BUTTON_FACTORY = 1026;
inline constexpr int IDC_BUTTON_LOAD = 4;
inline constexpr int IDC_BUTTON_CLEAR = 3;
inline constexpr int IDC_BUTTON_OPEN = 1001;
inline constexpr int IDC_COMBO_PORT = 1000;
inline constexpr int IDC_COMBO_BAUD = 1002;
inline constexpr int IDC_COMBO_SERMODE = 1003;
inline constexpr int IDC_COMBO_WORKMODE = 1004;
inline constexpr int IDC_CHECK_HEXSMS = 1005;
inline constexpr int IDC_EDIT_PEERPHONE = 1006;
inline constexpr int IDC_EDIT_SMSCENTER = 1007;
inline constexpr int IDC_COMBO_DEBUGLEVEL = 1008;
inline constexpr int IDC_EDIT_LOG = 1011;
inline constexpr int IDC_EDIT_RETRY = 1012;
inline constexpr int IDC_EDIT_BYTEINTERVAL = 1013;
inline constexpr int IDC_CHECK_ENCODEHEX = 1027;
inline constexpr int IDC_CHECK_SHOWPHONE = 1028;
inline constexpr int IDC_COMBO_KEYREAD = 1029;
inline constexpr int IDC_EDIT_KEYVALUE = 1030;

// The system-menu command of the About box (the low four bits are the system's).
inline constexpr uint32_t IDM_ABOUTBOX = 0x0010;
// The timer that sends the boot key while the device is awaited.
inline constexpr uintptr_t kBootKeyTimerId = 100;
// The timer that counts the seconds of that wait in the window's title.
inline constexpr uintptr_t kWaitStatusTimerId = 101;
inline constexpr uint32_t kWaitStatusPeriodMs = 1000;
