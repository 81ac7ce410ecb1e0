#include "cli/WireTraceFile.h"

#include "platform/PrivateFiles.h"
#include "trace/WireTraceText.h"

namespace cli {

std::unique_ptr<WireTraceFile> WireTraceFile::Create(const std::string& path, std::string& error) {
    std::FILE* file = platform::OpenPrivateFile(path, /*exclusive=*/false, error);
    if (file == nullptr) return nullptr;
    // The constructor is private, so make_unique could not call it; the file handed over is never
    // null.
    return std::unique_ptr<WireTraceFile>(new WireTraceFile(file));
}

WireTraceFile::~WireTraceFile() {
    std::fclose(m_file);
}

void WireTraceFile::Record(WireEvent event, std::string_view bytes) {
    // The time is taken under the lock, so that the file's lines stay in the order of time.
    std::lock_guard lock(m_mutex);
    for (const std::string& line : trace::WireTraceLinesNow(event, bytes))
        std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

}  // namespace cli
