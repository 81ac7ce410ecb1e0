// The simulated unit's system lines on Windows: none. Windows has no pseudo-terminals, and a
// unit served on a COM port is left to a Linux machine; inside the program the unit runs on an
// in-memory line (the demo unit), which needs nothing of the system.

#include "sim/SimLine.h"

std::unique_ptr<SimLine> OpenSimPty(std::string& error) {
    error = "pseudo-terminals are not available on Windows";
    return nullptr;
}

std::unique_ptr<SimLine> OpenSimSerialDevice(const std::string& path, std::string& error) {
    error = path + ": serving a unit on a serial device is not available on Windows";
    return nullptr;
}
