#pragma once
// What sysfs tells about a tty device: whether a UART is behind a ttyS name, and the USB
// device a ttyUSB or ttyACM port belongs to.

#include <string>

namespace ports {

class TtySysfs {
public:
    explicit TtySysfs(std::string sysRoot);

    // ttyS names exist for every possible legacy port; only those with a device and a known
    // UART type (not 0, "unknown") are real.
    bool HasUart(const std::string& ttyName) const;

    // "Manufacturer Product (vvvv:pppp)" from the USB device above the tty, any part that is
    // missing left out; empty when the tty is not on USB or sysfs does not know it.
    std::string UsbDescription(const std::string& ttyName) const;

private:
    std::string DeviceDir(const std::string& ttyName) const;
    std::string UsbDeviceDir(const std::string& ttyName) const;

    std::string m_sysRoot;
};

}  // namespace ports
