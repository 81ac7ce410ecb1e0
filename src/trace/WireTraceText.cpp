/*
 * Turns one wire event into the finished lines of a trace. WireTraceLinesNow takes the time and
 * hands over to WireTraceLines, which puts the time and the direction before each line and passes
 * moved bytes through EscapeWireBytes. Nothing is kept between calls, so text that arrives in two
 * events takes at least two lines.
 */
#include "trace/WireTraceText.h"

#include <chrono>

#include "trace/Timestamp.h"

namespace trace {

namespace {

const char* EventWord(WireEvent event) {
    switch (event) {
        case WireEvent::Opened:
            return "open";
        case WireEvent::Closed:
            return "close";
        case WireEvent::Sent:
            return "TX";
        case WireEvent::Received:
            return "RX";
    }
    return "?";
}

}  // namespace

std::string EscapeWireBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // A plain char may be signed: 0xFF would then be -1, and the shift below would index
        // before kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

std::vector<std::string> WireTraceLines(const std::string& timestamp, WireEvent event,
                                        std::string_view bytes) {
    const std::string head = timestamp + " " + EventWord(event);
    if (event == WireEvent::Closed) return {head + "\n"};
    if (event == WireEvent::Opened) return {head + " " + std::string(bytes) + "\n"};
    std::vector<std::string> lines;
    // An empty piece gives no line. The line feed stays with the text it ends: "ab\ncd" gives
    // "ab\x0A" and "cd".
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(head + " " + EscapeWireBytes(bytes.substr(0, length)) + "\n");
        bytes.remove_prefix(length);
    }
    return lines;
}

std::vector<std::string> WireTraceLinesNow(WireEvent event, std::string_view bytes) {
    return WireTraceLines(FormatTimestamp(std::chrono::system_clock::now(), 6), event, bytes);
}

}  // namespace trace
