#include "ports/PortScanner.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ports/SimulatorRegistry.h"
#include "platform/posix/UdevTtyDevices.h"

namespace fs = std::filesystem;

namespace ports {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Which kind of port a tty device is, if it is a serial port at all: virtual terminals, the
// console and pseudo-terminals have no device behind them, and a serial-core name without a
// UART (the legacy ttyS names the kernel always makes) has type 0.
std::optional<PortInfo::Kind> KindOfDevice(const platform::TtyDeviceRecord& device) {
    if (device.devNode.empty() || !device.hasParentDevice) return std::nullopt;
    if (StartsWith(device.sysName, "ttyACM")) return PortInfo::Kind::Acm;
    if (device.onUsb) return PortInfo::Kind::Usb;
    if (device.hasUartType && (device.uartType == "0" || device.uartType == "unknown")) {
        return std::nullopt;
    }
    return PortInfo::Kind::Uart;
}

// "Manufacturer Product (vvvv:pppp)", any part that is missing left out.
std::string UsbDescription(const platform::TtyDeviceRecord& device) {
    std::string text = device.manufacturer;
    if (!device.product.empty()) text += (text.empty() ? "" : " ") + device.product;
    if (!device.vendorId.empty() && !device.productId.empty()) {
        text += (text.empty() ? "(" : " (") + device.vendorId + ":" + device.productId + ")";
    }
    return text;
}

PortInfo PortOfDevice(const platform::TtyDeviceRecord& device, PortInfo::Kind kind) {
    PortInfo port;
    port.path = device.devNode;
    port.kind = kind;
    if (device.onUsb) {
        port.description = UsbDescription(device);
        port.manufacturer = device.manufacturer;
        port.product = device.product;
        port.serialNumber = device.serialNumber;
        port.usbPath = device.usbPath;
    }
    return port;
}

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t iEnd = a.find_first_not_of("0123456789", i);
            size_t jEnd = b.find_first_not_of("0123456789", j);
            iEnd = iEnd == std::string::npos ? a.size() : iEnd;
            jEnd = jEnd == std::string::npos ? b.size() : jEnd;
            std::string x = a.substr(i, iEnd - i);
            std::string y = b.substr(j, jEnd - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

PortScanner::PortScanner(PortRoots roots) : m_roots(std::move(roots)) {}

std::vector<PortInfo> PortScanner::Scan() const {
    std::vector<PortInfo> ports = DeviceNodes();
    ApplyStableNames(ports);
    std::vector<PortInfo> simulators = SimulatorRegistry(m_roots).List();
    ports.insert(ports.end(), simulators.begin(), simulators.end());
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return NaturalLess(a.path, b.path);
    });
    return ports;
}

std::vector<PortInfo> PortScanner::DeviceNodes() const {
    std::vector<PortInfo> ports;
    for (const platform::TtyDeviceRecord& device : platform::ListTtyDevices()) {
        if (std::optional<PortInfo::Kind> kind = KindOfDevice(device)) {
            ports.push_back(PortOfDevice(device, *kind));
        }
    }
    return ports;
}

void PortScanner::ApplyStableNames(std::vector<PortInfo>& ports) const {
    std::error_code error;
    const fs::path byId = fs::path(m_roots.dev) / "serial/by-id";
    for (const fs::directory_entry& entry : fs::directory_iterator(byId, error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        if (linkError) continue;
        // The device manager links a stable name to /dev/<device name>. A link whose device
        // is not listed (it has gone) is left out, like the device itself.
        auto known = std::find_if(ports.begin(), ports.end(), [&](const PortInfo& p) {
            return p.kind != PortInfo::Kind::ById &&
                   fs::path(p.path).filename() == target.filename();
        });
        if (known == ports.end()) continue;
        PortInfo port = *known;
        port.path = entry.path().string();
        port.kind = PortInfo::Kind::ById;
        port.target = known->path;
        *known = std::move(port);
    }
}

std::vector<PortInfo> ListPorts(const PortRoots& roots) {
    return PortScanner(roots).Scan();
}

}  // namespace ports
