#pragma once
// An editable drop-down combo box: a list of items and an edit field. The edit field's text is
// read and set with GetWindowText/SetWindowText; setting it selects the first item equal to
// it, or no item, and typing into it clears the selection. Threads: as CWnd.

#include <string>

#include "platform/dialog/CWnd.h"

class CComboBox : public CWnd {
public:
    // Appends an item; returns its index, CB_ERR when the box does not exist.
    int AddString(const std::string& text);
    // Selects item index and shows its text in the edit field. -1 or an index outside the
    // items selects nothing and empties the edit field. Returns the index, or CB_ERR.
    int SetCurSel(int index);
    // The selected item, CB_ERR (-1) when none is.
    int GetCurSel() const;
    int GetCount() const;
    // The text of item index; empty when there is no such item.
    std::string GetLBText(int index) const;
    // Inserts an item before index (0 to the count); returns its index, or CB_ERR. The edit
    // field keeps its text, and a selected item stays selected.
    int InsertString(int index, const std::string& text);
    // Removes item index; returns the number of items left, or CB_ERR. The edit field keeps its
    // text, also when the selected item is removed (nothing is selected then).
    int DeleteString(int index);
    // The tool tip of item index (a device's details); empty for none.
    void SetItemToolTip(int index, const std::string& toolTip);
};
