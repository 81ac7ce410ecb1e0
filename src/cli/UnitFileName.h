#pragma once
// The names of a unit's log and wire trace in a run's folder, one scheme on every system and
// valid on each: "<port>-unit" ("COM3-unit.log", "ttyUSB0-unit.trace", "pts-3-unit.log"), or
// "<identity>-<port>" once the unit's identity is known. A name is never one that Windows keeps
// for a device (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, with any extension), and holds
// none of the characters a Windows file name cannot hold.

#include <string>

namespace cli {

// The file name without extension; identity empty while the unit's identity is unknown.
std::string UnitFileStem(const std::string& port, const std::string& identity = {});

}  // namespace cli
