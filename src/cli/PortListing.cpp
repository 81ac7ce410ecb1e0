/*
 * Describes a port in two forms, a line for people and a JSON object. Both take the description
 * from DescriptionOf, so a built-in port without one is still explained. The line follows the
 * run's language and leaves out empty details; the object's text does not change with the
 * language.
 */
#include "cli/PortListing.h"

#include <nlohmann/json.hpp>

#include "cli/CliTexts.h"

namespace cli {

namespace {

using Kind = ports::PortInfo::Kind;

// The name the JSON gives each kind.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::ById:
            return "by-id";
        case Kind::Usb:
            return "usb";
        case Kind::Acm:
            return "acm";
        case Kind::Uart:
            return "built-in";
        case Kind::Simulator:
            // Simulator shares the return after the switch, which gives every path a value.
            // Without a default, compilers can warn when a new kind is not handled.
            break;
    }
    return "simulator";
}

// What the system told of the port, or for a built-in port without a word of its own, what it is.
std::string DescriptionOf(const ports::PortInfo& port, bool chinese) {
    if (port.description.empty() && port.kind == Kind::Uart)
        return InLanguage(ctxt::kBuiltInPort, chinese);
    return port.description;
}

}  // namespace

std::string PortLine(const ports::PortInfo& port, bool chinese) {
    const char* comma = chinese ? "，" : ", ";
    std::string details = DescriptionOf(port, chinese);
    const auto add = [&](const std::string& detail) {
        // The separator is added only after earlier text, so a port without a description begins
        // with its first detail, not a comma.
        details += (details.empty() ? "" : comma) + detail;
    };
    if (!port.target.empty()) add(port.target);
    if (!port.serialNumber.empty()) add(Fill(ctxt::kSerialNumber, chinese, {port.serialNumber}));
    if (port.kind == Kind::Simulator) {
        if (port.processId > 0)
            add(Fill(ctxt::kProcessId, chinese, {std::to_string(port.processId)}));
        if (!port.link.empty()) add(Fill(ctxt::kLink, chinese, {port.link}));
    }
    return details.empty() ? port.path : port.path + " (" + details + ")";
}

nlohmann::ordered_json PortToJson(const ports::PortInfo& port) {
    nlohmann::ordered_json entry = {{"path", port.path},
                                    {"description", DescriptionOf(port, false)},
                                    {"kind", KindName(port.kind)}};
    if (!port.serialNumber.empty()) entry["serial_number"] = port.serialNumber;
    if (port.kind == Kind::Simulator) {
        // Unlike the line, the object has pid even when it is not positive.
        entry["pid"] = port.processId;
        // Both branches are wrapped because the conditional needs one common type. An empty link
        // becomes null, so a simulator's entry has the key either way.
        entry["link"] = port.link.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(port.link);
    }
    return entry;
}

}  // namespace cli
