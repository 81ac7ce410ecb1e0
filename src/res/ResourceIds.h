#pragma once
// Numbers of the program's resources.

inline constexpr int IDD_ABOUTBOX = 100;       // dialog template of the About box
inline constexpr int IDS_ABOUTBOX = 101;       // string: the system-menu item of the About box
inline constexpr int IDD_CONFIG_DIALOG = 102;  // dialog template of the main form
inline constexpr int IDR_MAINFRAME = 128;      // the application icon
