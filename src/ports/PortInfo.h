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

    // One line for a port chooser: the path, then what is known about it in brackets.
    std::string Label() const;
};

}  // namespace ports
