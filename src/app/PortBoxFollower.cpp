/*
 * Mirrors a changing port list into a combo box whose leading items are fixed. Show first splits
 * the list: a port that opens the same device as a fixed item only lends that item its tool tip,
 * and the others become entries of their own. Stale entries are then removed, new ones inserted,
 * and the tool tips set last, once the indexes have settled. m_entries repeats the texts of the
 * own entries in box order, so each insertion or deletion must change the box and the vector
 * together.
 */
#include "app/PortBoxFollower.h"

#include <algorithm>

#include "texts/Texts.h"
#include "ports/DemoPort.h"
#include "serial/CSerial.h"
#include "platform/SerialDriver.h"
#include "platform/DeviceIdentity.h"

namespace {

bool Lists(const std::vector<ports::PortInfo>& ports, const std::string& path) {
    return std::any_of(ports.begin(), ports.end(),
                       [&](const ports::PortInfo& port) { return port.path == path; });
}

void AddLine(std::string& tip, const TextPair& label, const std::string& value) {
    if (value.empty()) return;
    if (!tip.empty()) tip += '\n';
    tip += std::string(label.Pick()) + ": " + value;
}

}  // namespace

// The count is taken before the demo entry is added, so that entry is not among the fixed items.
// With 4 fixed items it starts at index 4, and the first port inserted there pushes it to 5.
PortBoxFollower::PortBoxFollower(CComboBox& box) : m_box(box), m_firstIndex(box.GetCount()) {
    // After the machine's ports, which are inserted before it.
    if (ports::DemoPortOffered()) m_box.AddString(std::string(ports::kDemoPortEntry));
}

void PortBoxFollower::Show(const std::vector<ports::PortInfo>& ports) {
    std::vector<ports::PortInfo> own;
    std::vector<std::string> fixedTips(static_cast<size_t>(m_firstIndex));
    for (const ports::PortInfo& port : ports) {
        const int fixed = FixedItemOf(port.path);
        if (fixed < 0) {
            own.push_back(port);
        } else {
            // The item's own text names the port already where the system calls it so (COM3).
            const std::string tip = ToolTip(port);
            std::string& fixedTip = fixedTips[static_cast<size_t>(fixed)];
            if (port.path == m_box.GetLBText(fixed)) {
                fixedTip = tip;
            } else {
                fixedTip = tip.empty() ? port.path : port.path + '\n' + tip;
            }
        }
    }
    RemoveGone(own, m_box.GetWindowText());
    AddNew(own);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        auto port = std::find_if(own.begin(), own.end(),
                                 [&](const ports::PortInfo& p) { return p.path == m_entries[i]; });
        // An entry kept only because the box shows it has no port in the list, so its old details
        // are cleared.
        m_box.SetItemToolTip(BoxIndex(i), port != own.end() ? ToolTip(*port) : std::string());
    }
    for (int i = 0; i < m_firstIndex; ++i) m_box.SetItemToolTip(i, fixedTips[static_cast<size_t>(i)]);
}

int PortBoxFollower::FixedItemOf(const std::string& path) const {
    // A port is compared by the device it opens: "COM3" and "\\.\COM3" on Windows, a link to
    // /dev/ttyS2 and /dev/ttyS2 on Linux.
    const std::string device = platform::DeviceKey(path);
    for (int i = 0; i < m_firstIndex; ++i) {
        const std::string item = m_box.GetLBText(i);
        // Accepts "COM" with one to four digits, so stoul below always gets a number and cannot
        // overflow.
        if (item.size() < 4 || item.size() > 7 || item.compare(0, 3, "COM") != 0 ||
            item.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        const auto number = static_cast<unsigned>(std::stoul(item.substr(3)));
        if (platform::DeviceKey(platform::ComPortDevicePath(number)) == device) return i;
    }
    return -1;
}

void PortBoxFollower::RemoveGone(const std::vector<ports::PortInfo>& ports,
                                 const std::string& shown) {
    // Runs from the back, so that a removal shifts only entries already visited.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (Lists(ports, m_entries[i]) || m_entries[i] == shown) continue;
        m_box.DeleteString(BoxIndex(i));
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void PortBoxFollower::AddNew(const std::vector<ports::PortInfo>& ports) {
    // Each new port goes right after the entry of the port listed before it, so the box keeps
    // the list's order (kind, then name) around the entries it already has.
    size_t position = 0;
    // With entries A, C and the list A, B, C: A sets position to 1, B goes in at 1, and C is then
    // found at 2.
    for (const ports::PortInfo& port : ports) {
        auto known = std::find(m_entries.begin(), m_entries.end(), port.path);
        if (known != m_entries.end()) {
            position = static_cast<size_t>(known - m_entries.begin()) + 1;
            continue;
        }
        m_box.InsertString(BoxIndex(position), port.path);
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), port.path);
        ++position;
    }
}

std::string PortBoxFollower::ToolTip(const ports::PortInfo& port) {
    std::string tip = port.description;
    AddLine(tip, txt::kPortTipDevice, port.target);
    AddLine(tip, txt::kPortTipMaker, port.manufacturer);
    AddLine(tip, txt::kPortTipProduct, port.product);
    AddLine(tip, txt::kPortTipSerialNumber, port.serialNumber);
    AddLine(tip, txt::kPortTipUsbPath, port.usbPath);
    // AddLine skips only empty text, so an id of 0 has to be held back here.
    if (port.processId > 0) AddLine(tip, txt::kPortTipProcess, std::to_string(port.processId));
    AddLine(tip, txt::kPortTipLink, port.link);
    AddLine(tip, txt::kPortTipStateFile, port.stateFile);
    return tip;
}
