#include "trace/WireRecorder.h"

#include <algorithm>

#include "trace/WireTraceText.h"

namespace trace {

WireRecorder::WireRecorder(size_t limitBytes) : m_limitBytes(limitBytes) {}

void WireRecorder::Record(WireEvent event, std::string_view bytes) {
    // The time is taken under the lock, so that the lines of several threads stay in order.
    std::lock_guard lock(m_mutex);
    for (std::string& line : WireTraceLinesNow(event, bytes)) {
        m_bytes += line.size();
        m_lines.push_back(std::move(line));
    }
    // The newest line stays, however long: a view with nothing in it would say less.
    while (m_bytes > m_limitBytes && m_lines.size() > 1) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
        ++m_dropped;
    }
    if (event == WireEvent::Opened) m_openPort = bytes;
    if (event == WireEvent::Closed) m_openPort.clear();
}

WireRecorder::Lines WireRecorder::LinesFrom(uint64_t from) const {
    std::lock_guard lock(m_mutex);
    Lines result;
    result.dropped = m_dropped;
    result.first = std::max(from, m_dropped);
    result.openPort = m_openPort;
    const uint64_t end = m_dropped + m_lines.size();
    if (result.first < end) {
        const auto begin = m_lines.begin() + static_cast<std::ptrdiff_t>(result.first - m_dropped);
        result.lines.assign(begin, m_lines.end());
    }
    return result;
}

std::shared_ptr<platform::SerialDriver> RecordedDriver(std::shared_ptr<platform::SerialDriver> inner,
                                                       std::shared_ptr<WireRecorder> recorder) {
    return std::make_shared<TracingSerialDriver>(
        std::move(inner), [recorder = std::move(recorder)](WireEvent event, std::string_view bytes) {
            recorder->Record(event, bytes);
        });
}

}  // namespace trace
