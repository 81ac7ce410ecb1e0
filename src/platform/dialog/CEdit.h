#pragma once
// An edit control. Threads: as CWnd.

#include "platform/dialog/CWnd.h"

class CEdit : public CWnd {
public:
    // Selects characters start..end-1 (end -1: to the end of the text) and scrolls the caret
    // into view; start == end places the caret there.
    void SetSel(int start, int end);
    // The most characters the user may type; 0 removes the limit. Text set by the program is
    // not cut.
    void LimitText(int maxChars);
    int GetLimitText() const;
};
