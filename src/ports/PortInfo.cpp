#include "ports/PortInfo.h"

namespace ports {

std::string PortInfo::Label() const {
    std::string details = description;
    const auto add = [&details](const std::string& part) {
        if (part.empty()) return;
        if (!details.empty()) details += ", ";
        details += part;
    };
    add(target);
    // Two adapters of one make tell apart only by it.
    if (!serialNumber.empty()) add("serial number " + serialNumber);
    return details.empty() ? path : path + " (" + details + ")";
}

}  // namespace ports
