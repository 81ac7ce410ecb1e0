/*
 * Joins description and target with a comma in brackets, or shows the bare path.
 */
#include "ports/PortInfo.h"

namespace ports {

std::string PortInfo::Label() const {
    std::string details = description;
    if (!target.empty()) details += (details.empty() ? "" : ", ") + target;
    return details.empty() ? path : path + " (" + details + ")";
}

}  // namespace ports
