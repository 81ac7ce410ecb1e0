#pragma once
// A wire trace (see trace/WireTraceText.h) written to a file as the bytes move.
// Record is callable from several threads.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "serial/TracingSerialDriver.h"

namespace cli {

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
