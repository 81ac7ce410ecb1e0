// The serial number of a USB serial adapter, as its device instance ID tells it.

#include <gtest/gtest.h>

#include "platform/win32/UsbInstanceId.h"

namespace {

using platform::win32::IsUsbInterface;
using platform::win32::UsbSerialNumber;

TEST(UsbInstanceIdTest, TheSerialNumberIsTheInstanceUnlessWindowsMadeItUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB\\VID_0403&PID_6001\\A10K3Z", "A10K3Z"},
        {"usb\\vid_2341&pid_0043\\75833353035351D0F1A1", "75833353035351D0F1A1"},
        {"USB\\VID_1A86&PID_7523\\5&2D6B1B4&0&2", ""},        // made up by Windows
        {"USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C&0&0000", ""},  // an interface: its parent's
        {"FTDIBUS\\VID_0403+PID_6001+A10K3ZA\\0000", "A10K3Z"},  // with the port's letter
        {"FTDIBUS\\VID_0403+PID_6010+FT4ABCDB\\0000", "FT4ABCD"},
        {"FTDIBUS\\VID_0403+PID_6001+A\\0000", ""},
        {"ACPI\\PNP0501\\1", ""},  // a built-in port
        {"USB\\VID_0403&PID_6001\\", ""},
        {"USB\\VID_0403&PID_6001", ""},
        {"", ""},
    };
    for (const auto& [id, serial] : cases) EXPECT_EQ(UsbSerialNumber(id), serial) << id;
}

TEST(UsbInstanceIdTest, AnInterfaceOfACompositeDeviceIsKnownByItsMiPart) {
    EXPECT_TRUE(IsUsbInterface("USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C&0&0000"));
    EXPECT_FALSE(IsUsbInterface("USB\\VID_2341&PID_8036\\75833353035351D0F1A1"));
    EXPECT_FALSE(IsUsbInterface("FTDIBUS\\VID_0403+PID_6001+A10K3ZA\\0000"));
}

}  // namespace
