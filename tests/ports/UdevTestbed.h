#pragma once
// A fake device manager for tests: devices added here are what udev enumerates and monitors
// in this process (sysfs and uevents faked by the umockdev preload library, which the test
// program loads by starting itself again with it). Each testbed starts empty.

#include <string>
#include <utility>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

class UdevTestbed {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    UdevTestbed();
    ~UdevTestbed();
    UdevTestbed(const UdevTestbed&) = delete;
    UdevTestbed& operator=(const UdevTestbed&) = delete;

    // Adds a device and returns its sysfs path. parent: a path returned before, or empty.
    std::string Add(const std::string& subsystem, const std::string& name,
                    const std::string& parent, const Pairs& attributes,
                    const Pairs& properties = {});
    // A USB adapter as the kernel shows it: the USB device, its interface, then the tty
    // below it, announced with an "add" event. Returns the tty's path.
    std::string PlugUsbAdapter(const std::string& ttyName, const std::string& usbPath,
                               const std::string& serialNumber);
    // A tty on the platform bus (a built-in UART); uartType empty: no type attribute.
    std::string AddPlatformTty(const std::string& ttyName, const std::string& uartType);
    // Announces the device's removal and removes it.
    void Unplug(const std::string& sysPath);

private:
    UMockdevTestbed* m_testbed;
    std::string m_messenger;  // the device whose events announce removals
};
