#include "platform/posix/UdevTtyDevices.h"

#include <libudev.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

namespace {

// One deleter serves all three libudev types; overloading picks the matching unref.
struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevUnref>;

// Makes a missing attribute an empty string and trims trailing blanks and line ends, so "0\n"
// becomes "0".
std::string Text(const char* value) {
    std::string text = value != nullptr ? value : "";
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

void ReadUsbDevice(udev_device* tty, TtyDeviceRecord& record) {
    // Not owned: a parent lives as long as its child.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    // Without a USB ancestor the record keeps its defaults.
    if (usb == nullptr) return;
    record.onUsb = true;
    record.usbPath = Text(udev_device_get_sysname(usb));
    record.manufacturer = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
    record.product = Text(udev_device_get_sysattr_value(usb, "product"));
    record.serialNumber = Text(udev_device_get_sysattr_value(usb, "serial"));
    record.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
    record.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
}

TtyDeviceRecord ReadRecord(udev_device* tty) {
    TtyDeviceRecord record;
    record.sysName = Text(udev_device_get_sysname(tty));
    record.devNode = Text(udev_device_get_devnode(tty));
    record.hasParentDevice = udev_device_get_parent(tty) != nullptr;
    const char* type = udev_device_get_sysattr_value(tty, "type");
    // Kept apart from the text, since Text turns both a missing and an empty attribute into "".
    record.hasUartType = type != nullptr;
    record.uartType = Text(type);
    ReadUsbDevice(tty, record);
    return record;
}

}  // namespace

std::vector<TtyDeviceRecord> ListTtyDevices() {
    std::vector<TtyDeviceRecord> records;
    UdevPtr<udev> context(udev_new());
    if (!context) return records;
    // Declared after context, so it is released before it.
    UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return records;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        UdevPtr<udev_device> tty(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // A device unplugged since the scan can no longer be opened; it is skipped and the rest
        // are still listed.
        if (tty) records.push_back(ReadRecord(tty.get()));
    }
    return records;
}

std::optional<TtyDeviceRecord> TtyDeviceOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
    UdevPtr<udev> context(udev_new());
    if (!context) return std::nullopt;
    UdevPtr<udev_device> tty(udev_device_new_from_devnum(context.get(), 'c', info.st_rdev));
    if (!tty) return std::nullopt;
    return ReadRecord(tty.get());
}

}  // namespace platform
