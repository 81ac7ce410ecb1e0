#pragma once
// Numbers of the program's resources.

inline constexpr int IDD_ABOUTBOX = 100;       // dialog template of the About box
inline constexpr int IDS_ABOUTBOX = 101;       // string: the system-menu item of the About box
inline constexpr int IDD_CONFIG_DIALOG = 102;  // dialog template of the main form
inline constexpr int IDR_MAINFRAME = 128;      // the application icon
// The About box's two lines, so that an English window can relabel them.
inline constexpr int IDC_ABOUT_VERSION = 1101;
inline constexpr int IDC_ABOUT_NOTICE = 1102;
