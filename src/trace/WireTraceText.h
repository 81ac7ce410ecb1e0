#pragma once
// A wire trace: every byte sent to the unit and received from it, one line per piece of text
// with the time to the microsecond and the direction, bytes that do not print shown in hex.
//
//   2026-03-14 09:26:53.589793 open /dev/ttyUSB0
//   2026-03-14 09:26:53.791020 TX s
//   2026-03-14 09:26:53.812433 RX Enter configure status\x0D\x0A
//
// A received or sent piece is broken into lines after each line feed, so a report reads as
// lines; the lines of one piece share its time. The command line writes it to a file, the
// window keeps its latest part in memory for its line view.

#include <string>
#include <string_view>
#include <vector>

#include "serial/TracingSerialDriver.h"

namespace trace {

// bytes as trace text: printable ASCII as it is, a backslash doubled, every other byte \xNN.
std::string EscapeWireBytes(std::string_view bytes);

// The trace lines of one event, each ending in a line feed, stamped with timestamp.
std::vector<std::string> WireTraceLines(const std::string& timestamp, WireEvent event,
                                        std::string_view bytes);

// The same, stamped with the present time. A caller that keeps the lines of several threads in
// order of time calls it under the lock that orders them.
std::vector<std::string> WireTraceLinesNow(WireEvent event, std::string_view bytes);

}  // namespace trace
