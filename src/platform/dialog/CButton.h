#pragma once
// A push button or check box. Threads: as CWnd.

#include "platform/dialog/CWnd.h"

class CButton : public CWnd {
public:
    // BST_UNCHECKED for 0, BST_CHECKED for any other value (check boxes have two states).
    void SetCheck(int check);
    int GetCheck() const;
};
