#include "cli/WireTraceFile.h"

#include <chrono>

#include "cli/Timestamp.h"
#include "platform/PrivateFiles.h"

namespace cli {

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
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(head + " " + EscapeWireBytes(bytes.substr(0, length)) + "\n");
        bytes.remove_prefix(length);
    }
    return lines;
}

std::unique_ptr<WireTraceFile> WireTraceFile::Create(const std::string& path, std::string& error) {
    std::FILE* file = platform::OpenPrivateFile(path, /*exclusive=*/false, error);
    if (file == nullptr) return nullptr;
    return std::unique_ptr<WireTraceFile>(new WireTraceFile(file));
}

WireTraceFile::~WireTraceFile() {
    std::fclose(m_file);
}

void WireTraceFile::Record(WireEvent event, std::string_view bytes) {
    // The time is taken under the lock, so that the file's lines stay in the order of time.
    std::lock_guard lock(m_mutex);
    const std::string timestamp = FormatTimestamp(std::chrono::system_clock::now(), 6);
    for (const std::string& line : WireTraceLines(timestamp, event, bytes))
        std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

}  // namespace cli
