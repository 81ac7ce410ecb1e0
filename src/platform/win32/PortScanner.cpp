// The serial ports of a Windows machine: every COM port the serial drivers have registered
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), each with the device manager's friendly name where it
// has one, such as "USB-SERIAL CH340 (COM3)", its maker and, for a USB adapter that has one,
// its serial number.

#include "ports/PortScanner.h"

#include <windows.h>
// After windows.h, which it needs.
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/win32/UsbInstanceId.h"
#include "platform/win32/WideText.h"

namespace ports {

namespace {

// A registry string value, without the terminating zeros the registry may hold.
std::wstring StringValue(const wchar_t* data, DWORD bytes) {
    // The registry counts bytes and wstring counts characters: "COM3" stored with its zero is 10
    // bytes, so 5 characters, of which the loop below leaves 4.
    std::wstring value(data, bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

// COM port names of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<std::string> RegisteredPorts() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        // In characters, while dataBytes is in bytes. The call overwrites both with the lengths it
        // stored, so they must be set afresh in each round or a short entry would shrink the room
        // for the next.
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // A value that is not text, or whose name or data does not fit the buffers, is passed over
        // and the enumeration goes on with the next index.
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        names.push_back(platform::Narrow(StringValue(data, dataBytes)));
    }
    RegCloseKey(key);
    return names;
}

struct DeviceName {
    std::string friendlyName;
    std::string manufacturer;
    std::string serialNumber;
    bool onUsb = false;
};

// Empty when the device lacks the property, when it is not plain text or when it does not fit the
// buffer, so a caller cannot tell these cases apart.
std::wstring DeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t buffer[512];
    DWORD type = 0;
    DWORD bytes = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer, &bytes) ||
        type != REG_SZ) {
        return {};
    }
    return StringValue(buffer, bytes);
}

// A device's instance ID, such as "USB\VID_0403&PID_6001\A10K3Z"; empty when unknown.
std::string InstanceId(DEVINST device) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1];
    if (CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN + 1, 0) != CR_SUCCESS) return {};
    return platform::Narrow(id);
}

// The USB serial number of a port's device: in its own instance ID, or in its parent's when
// the port is one interface of a composite device.
std::string SerialNumberOf(DEVINST device) {
    const std::string id = InstanceId(device);
    DEVINST parent = 0;
    if (platform::win32::IsUsbInterface(id) && CM_Get_Parent(&parent, device, 0) == CR_SUCCESS)
        return platform::win32::UsbSerialNumber(InstanceId(parent));
    return platform::win32::UsbSerialNumber(id);
}

// The device manager's names of the present ports, by COM name.
std::map<std::string, DeviceName> DeviceNames() {
    std::map<std::string, DeviceName> names;
    const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t portName[64];
        DWORD bytes = sizeof portName;
        DWORD type = 0;
        const LONG result = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                             reinterpret_cast<BYTE*>(portName), &bytes);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        DeviceName& name = names[platform::Narrow(StringValue(portName, bytes))];
        name.friendlyName = platform::Narrow(DeviceProperty(devices, device, SPDRP_FRIENDLYNAME));
        name.manufacturer = platform::Narrow(DeviceProperty(devices, device, SPDRP_MFG));
        name.serialNumber = SerialNumberOf(device.DevInst);
        const std::wstring enumerator = DeviceProperty(devices, device, SPDRP_ENUMERATOR_NAME);
        name.onUsb = enumerator == L"USB" || enumerator == L"FTDIBUS";
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

// The first run of digits as a number: "COM12" gives 12, and a name without digits gives 0, which
// sorts first within its kind.
unsigned long PortNumber(const std::string& name) {
    const size_t digits = name.find_first_of("0123456789");
    return digits == std::string::npos ? 0 : std::stoul(name.substr(digits));
}

}  // namespace

PortScanner::PortScanner(PortRoots roots) : m_roots(std::move(roots)) {}

std::vector<PortInfo> PortScanner::Scan() const {
    const std::map<std::string, DeviceName> names = DeviceNames();
    std::vector<PortInfo> ports;
    for (const std::string& com : RegisteredPorts()) {
        PortInfo port;
        port.path = com;
        port.kind = PortInfo::Kind::Uart;
        const auto found = names.find(com);
        if (found != names.end()) {
            port.description = found->second.friendlyName;
            port.manufacturer = found->second.manufacturer;
            port.serialNumber = found->second.serialNumber;
            if (found->second.onUsb) port.kind = PortInfo::Kind::Usb;
        }
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return PortNumber(a.path) < PortNumber(b.path);
    });
    return ports;
}

std::vector<PortInfo> ListPorts(const PortRoots& roots) {
    return PortScanner(roots).Scan();
}

}  // namespace ports
