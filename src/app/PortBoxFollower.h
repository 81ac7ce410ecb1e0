#pragma once
// Keeps the port box's own entries (the machine's ports, after the box's fixed "COM" items)
// equal to the machine's port list while the dialog runs, without touching what the user
// typed or picked: the edit field keeps its text, and a port that went away while the box
// shows it stays in the list until the box shows something else. A device that one of the
// fixed items already names (COM1 is /dev/ttyS0 on Linux, the COM1 the system registered on
// Windows) is listed once: as that item, whose tool tip gives the device's path and details.
// Where the program offers the built-in demo unit, its entry ends the box, after the machine's
// ports.

#include <string>
#include <vector>

#include "platform/dialog/CComboBox.h"
#include "ports/PortInfo.h"

class PortBoxFollower {
public:
    // box: the port box, its fixed items already added. Window thread only.
    explicit PortBoxFollower(CComboBox& box);

    // Makes the box's own entries the given ports, in their order, with their tool tips.
    void Show(const std::vector<ports::PortInfo>& ports);

    // The lines of a port's tool tip: its description, then what is known of its device or
    // its simulator, in the dialog's language.
    static std::string ToolTip(const ports::PortInfo& port);

private:
    // Index in the box of the own entry at position.
    int BoxIndex(size_t position) const { return m_firstIndex + static_cast<int>(position); }
    void RemoveGone(const std::vector<ports::PortInfo>& ports, const std::string& shown);
    void AddNew(const std::vector<ports::PortInfo>& ports);
    // Index of the fixed item that names the device at path; -1 when none does.
    int FixedItemOf(const std::string& path) const;

    CComboBox& m_box;
    int m_firstIndex;
    std::vector<std::string> m_entries;  // the own entries' texts, in box order
};
