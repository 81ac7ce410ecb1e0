#pragma once
// A wire trace: every byte sent to the unit and received from it, one line per piece of text
// with the time to the microsecond and the direction, bytes that do not print shown in hex.
//
//   2026-03-14 09:26:53.589793 open /dev/ttyUSB0
//   2026-03-14 09:26:53.791020 TX s
//   2026-03-14 09:26:53.812433 RX Enter configure status\x0D\x0A
//
// A received or sent piece is broken into lines after each line feed, so a report reads as
// lines; the lines of one piece share its time. Record is callable from several threads.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "serial/TracingSerialDriver.h"

namespace cli {

// bytes as trace text: printable ASCII as it is, a backslash doubled, every other byte \xNN.
std::string EscapeWireBytes(std::string_view bytes);

// The trace lines of one event, each ending in a line feed, stamped with timestamp.
std::vector<std::string> WireTraceLines(const std::string& timestamp, WireEvent event,
                                        std::string_view bytes);

class WireTraceFile {
public:
    // Creates (or empties) the file, readable by this user only; nothing, with error set, when
    // it cannot be written.
    static std::unique_ptr<WireTraceFile> Create(const std::string& path, std::string& error);
    ~WireTraceFile();
    WireTraceFile(const WireTraceFile&) = delete;
    WireTraceFile& operator=(const WireTraceFile&) = delete;

    // Appends the event with the present time; each event reaches the file at once.
    void Record(WireEvent event, std::string_view bytes);

private:
    explicit WireTraceFile(std::FILE* file) : m_file(file) {}

    std::mutex m_mutex;  // one event at a time in the file
    std::FILE* const m_file;
};

}  // namespace cli
