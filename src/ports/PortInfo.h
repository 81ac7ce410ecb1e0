#pragma once
// One serial port the user can choose: what to open and what the system knows about it.

#include <string>

namespace ports {

struct PortInfo {
    // The order of the kinds is the order of the list.
    enum class Kind { ById, Usb, Acm, Uart, Simulator };

    std::string path;         // the device path to open
    std::string description;  // e.g. "FTDI FT232R USB UART (0403:6001)"; empty when unknown
    std::string target;       // ById: the device the stable name points at; otherwise empty
    Kind kind = Kind::Uart;

    // A USB adapter's device; empty when unknown or not on USB.
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string usbPath;  // its place on the bus, "1-1.4"

    // A simulator's registration.
    long processId = 0;
    std::string link;       // the symbolic link it made to its port; empty when none
    std::string stateFile;  // where it writes the unit's parameters; empty when none

    bool operator==(const PortInfo&) const = default;
};

}  // namespace ports
