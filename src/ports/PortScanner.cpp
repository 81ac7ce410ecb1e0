#include "ports/PortScanner.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ports/SimulatorRegistry.h"
#include "ports/TtySysfs.h"

namespace fs = std::filesystem;

namespace ports {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::optional<PortInfo::Kind> KindOfName(const std::string& name) {
    if (StartsWith(name, "ttyUSB")) return PortInfo::Kind::Usb;
    if (StartsWith(name, "ttyACM")) return PortInfo::Kind::Acm;
    if (StartsWith(name, "ttyS")) return PortInfo::Kind::Uart;
    return std::nullopt;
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
    const TtySysfs sysfs(m_roots.sys);
    std::vector<PortInfo> ports;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_roots.dev, error)) {
        const std::string name = entry.path().filename().string();
        std::optional<PortInfo::Kind> kind = KindOfName(name);
        if (!kind) continue;
        if (*kind == PortInfo::Kind::Uart && !sysfs.HasUart(name)) continue;
        PortInfo port;
        port.path = entry.path().string();
        port.kind = *kind;
        if (*kind != PortInfo::Kind::Uart) port.description = sysfs.UsbDescription(name);
        ports.push_back(std::move(port));
    }
    return ports;
}

void PortScanner::ApplyStableNames(std::vector<PortInfo>& ports) const {
    const TtySysfs sysfs(m_roots.sys);
    std::error_code error;
    const fs::path byId = fs::path(m_roots.dev) / "serial/by-id";
    for (const fs::directory_entry& entry : fs::directory_iterator(byId, error)) {
        std::error_code linkError;
        // A link whose device has gone is left out, like the device itself.
        const fs::path target = fs::canonical(entry.path(), linkError);
        if (linkError) continue;
        PortInfo port;
        port.path = entry.path().string();
        port.kind = PortInfo::Kind::ById;
        port.target = target.string();
        auto known = std::find_if(ports.begin(), ports.end(), [&](const PortInfo& p) {
            std::error_code sameError;
            return p.kind != PortInfo::Kind::ById && fs::equivalent(p.path, target, sameError);
        });
        if (known != ports.end()) {
            port.target = known->path;
            port.description = known->description;
            ports.erase(known);
        } else {
            port.description = sysfs.UsbDescription(target.filename().string());
        }
        ports.push_back(std::move(port));
    }
}

std::vector<PortInfo> ListPorts(const PortRoots& roots) {
    return PortScanner(roots).Scan();
}

}  // namespace ports
