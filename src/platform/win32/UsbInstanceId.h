#pragma once
// What the device instance ID of a USB device tells about it. Windows names each device
// "<enumerator>\<hardware>\<instance>": a USB device with a serial number has it as the
// instance ("USB\VID_0403&PID_6001\A10K3Z"); one without gets an instance Windows made up
// ("USB\VID_1A86&PID_7523\5&2D6B1B4&0&2"), which always holds '&'. FTDI's own driver puts the
// serial number with its port's letter into the hardware part
// ("FTDIBUS\VID_0403+PID_6001+A10K3ZA\0000").

#include <string>

namespace platform::win32 {

// The serial number in a device instance ID; empty when it holds none.
std::string UsbSerialNumber(const std::string& instanceId);

// True for one interface of a composite USB device ("USB\VID_2341&PID_8036&MI_00\..."), whose
// serial number is its parent's.
bool IsUsbInterface(const std::string& instanceId);

}  // namespace platform::win32
