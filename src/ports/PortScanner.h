#pragma once
// Lists the serial ports of this machine as the device manager (udev) knows them: USB serial
// adapters, USB modems (ttyACM), built-in UARTs with hardware behind them, the stable
// /dev/serial/by-id names, which replace the device they point at, and running simulators.

#include <string>
#include <vector>

#include "ports/PortInfo.h"
#include "ports/PortRoots.h"

namespace ports {

class PortScanner {
public:
    explicit PortScanner(PortRoots roots = {});

    // Ordered by kind (PortInfo::Kind), then by name with numbers compared as numbers.
    std::vector<PortInfo> Scan() const;

private:
    std::vector<PortInfo> DeviceNodes() const;
    // Adds the by-id names, each taking the place of the device it points at.
    void ApplyStableNames(std::vector<PortInfo>& ports) const;

    PortRoots m_roots;
};

// Convenience: PortScanner(roots).Scan().
std::vector<PortInfo> ListPorts(const PortRoots& roots = {});

}  // namespace ports
