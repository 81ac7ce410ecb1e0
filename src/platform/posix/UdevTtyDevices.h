#pragma once
// The tty devices the device manager (udev) knows, with what it knows of the hardware behind
// each: the USB device above an adapter, the UART type of a built-in port.

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TtyDeviceRecord {
    std::string sysName;       // "ttyUSB0"
    std::string devNode;       // "/dev/ttyUSB0"; empty when the device has no node
    bool hasParentDevice = false;  // false for virtual terminals, the console, ptmx
    bool hasUartType = false;      // the port is a UART of the serial core...
    std::string uartType;          // ...and this is its "type" ("0": no UART behind the name)

    // The USB device above the tty; all empty when it is not on USB.
    bool onUsb = false;
    std::string usbPath;  // the device's place on the bus, "1-1.4"
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string vendorId;   // "0403"
    std::string productId;  // "6001"
};

// Every device of the tty subsystem; empty when udev cannot be asked.
std::vector<TtyDeviceRecord> ListTtyDevices();
// The tty device that path (a node, or a link to one) stands for; nothing when it names no
// character device that udev knows.
std::optional<TtyDeviceRecord> TtyDeviceOf(const std::string& path);

}  // namespace platform
