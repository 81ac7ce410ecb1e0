/*
 * Answers questions about a tty from its entry under class/tty in a sysfs tree. DeviceDir resolves
 * the entry's device link to a real folder; HasUart needs that folder before it looks at the type,
 * and UsbDescription has UsbDeviceDir climb from it to the USB device whose texts it reads.
 * Nothing is cached, so each call sees the tree as it is then.
 */
#include "ports/TtySysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace ports {

namespace {

// The first line of a small sysfs attribute, without the trailing blanks; empty when absent.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// Compares whole path components, so /sys holds /sys/devices but not /system. A path counts as
// inside itself.
bool IsInside(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

}  // namespace

TtySysfs::TtySysfs(std::string sysRoot) : m_sysRoot(std::move(sysRoot)) {}

std::string TtySysfs::DeviceDir(const std::string& ttyName) const {
    std::error_code error;
    fs::path device = fs::canonical(fs::path(m_sysRoot) / "class/tty" / ttyName / "device", error);
    return error ? std::string() : device.string();
}

bool TtySysfs::HasUart(const std::string& ttyName) const {
    if (DeviceDir(ttyName).empty()) return false;
    std::string type = ReadAttribute(fs::path(m_sysRoot) / "class/tty" / ttyName / "type");
    // A missing type attribute reads as empty and counts as a UART.
    return type != "0" && type != "unknown";
}

std::string TtySysfs::UsbDeviceDir(const std::string& ttyName) const {
    std::string device = DeviceDir(ttyName);
    if (device.empty()) return {};
    std::error_code error;
    // DeviceDir returns a path with its links resolved, so the root must be resolved too, or a
    // root reached through a link would never match.
    const fs::path root = fs::canonical(m_sysRoot, error);
    if (error) return {};
    // The tty hangs below a USB interface; the device that owns the ids is an ancestor.
    for (fs::path dir = device; IsInside(dir, root) && dir != root; dir = dir.parent_path()) {
        // From .../1-1.4/1-1.4:1.0/ttyUSB0 the climb passes the interface 1-1.4:1.0 and stops at
        // 1-1.4.
        if (fs::exists(dir / "idVendor", error)) return dir.string();
    }
    return {};
}

std::string TtySysfs::UsbDescription(const std::string& ttyName) const {
    const std::string usb = UsbDeviceDir(ttyName);
    if (usb.empty()) return {};
    const fs::path dir(usb);
    std::string text = ReadAttribute(dir / "manufacturer");
    const std::string product = ReadAttribute(dir / "product");
    if (!product.empty()) text += (text.empty() ? "" : " ") + product;
    const std::string vendorId = ReadAttribute(dir / "idVendor");
    const std::string productId = ReadAttribute(dir / "idProduct");
    if (!vendorId.empty() && !productId.empty()) {
        text += (text.empty() ? "(" : " (") + vendorId + ":" + productId + ")";
    }
    return text;
}

}  // namespace ports
