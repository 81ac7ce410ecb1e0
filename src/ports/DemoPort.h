#pragma once
// The built-in demo unit's names: the port box's entry, the name typed on a command line, and
// the device path the serial driver knows it by. Whether this program offers the unit is set
// once by its main function, before the dialog exists.

#include <string>
#include <string_view>

namespace ports {

inline constexpr std::string_view kDemoPortEntry = "Demo unit";
inline constexpr std::string_view kDemoPortName = "demo";
inline constexpr std::string_view kDemoDevicePath = "demo";

// Whether a port text (the port box's, a --port) names the demo unit: its entry or its name,
// in any case, blanks around it ignored.
bool NamesDemoPort(std::string_view text);

// Whether the port box ends with the demo unit's entry.
bool DemoPortOffered();
void OfferDemoPort(bool offered);

}  // namespace ports
