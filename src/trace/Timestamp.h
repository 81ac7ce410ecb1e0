#pragma once
// Local date and time as the command line's log files and the wire traces write them.

#include <chrono>
#include <string>

namespace trace {

// "2026-03-14 09:26:53.589793" with fractionDigits (0 to 6) digits after the seconds.
std::string FormatTimestamp(std::chrono::system_clock::time_point when, int fractionDigits);

}  // namespace trace
