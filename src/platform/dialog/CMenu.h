#pragma once
// The system menu of a dialog, to which a program appends its own entries. Choosing an
// appended entry sends WM_SYSCOMMAND with its command ID to the dialog. Threads: as CWnd.

#include <cstdint>
#include <string>

class CDialog;

class CMenu {
public:
    explicit CMenu(CDialog& owner) : m_owner(owner) {}
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // flags MF_SEPARATOR (id and text unused) or MF_STRING. False when the window is gone.
    bool AppendMenu(uint32_t flags, uint32_t id = 0, const std::string& text = {});

private:
    CDialog& m_owner;
};
