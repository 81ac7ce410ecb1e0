#pragma once
// The latest part of a wire trace (see WireTraceText.h), kept in memory for a window that shows
// the line as it goes: Record takes each event of a TracingSerialDriver, a viewer pulls the
// lines it has not seen yet. The history is bounded: once its lines hold more than limitBytes
// of text, the oldest lines are dropped, and the count of those dropped says so.
//
// Lines are numbered from 0 since the recorder was made; a viewer keeps the number of the next
// line it wants and asks for the lines from there.
//
// Threads: Record is called on the port's event thread and on the jobs' threads, several at
// once; it takes one short lock and never waits for a reader. Readers (the window thread) take
// the same lock only to copy lines out.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SerialDriver.h"
#include "serial/TracingSerialDriver.h"

namespace trace {

class WireRecorder {
public:
    static constexpr size_t kDefaultLimitBytes = size_t{1} << 20;

    explicit WireRecorder(size_t limitBytes = kDefaultLimitBytes);
    WireRecorder(const WireRecorder&) = delete;
    WireRecorder& operator=(const WireRecorder&) = delete;

    // Adds the event's trace lines, stamped with the present time.
    void Record(WireEvent event, std::string_view bytes);

    struct Lines {
        uint64_t first = 0;    // the number of lines[0]
        uint64_t dropped = 0;  // lines dropped for the bound so far: the number of the oldest kept
        std::vector<std::string> lines;  // each ending in a line feed
        std::string openPort;  // the device path of the port now open; empty: it is closed
    };
    // The lines kept whose numbers are from on (from 0: the whole history).
    Lines LinesFrom(uint64_t from) const;

private:
    const size_t m_limitBytes;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;  // guarded by m_mutex, the oldest first
    size_t m_bytes = 0;               // guarded: the text in m_lines
    uint64_t m_dropped = 0;           // guarded
    std::string m_openPort;           // guarded
};

// A driver that passes every call to inner and records the bytes it moves into recorder, which
// lives as long as the driver.
std::shared_ptr<platform::SerialDriver> RecordedDriver(std::shared_ptr<platform::SerialDriver> inner,
                                                       std::shared_ptr<WireRecorder> recorder);

}  // namespace trace
