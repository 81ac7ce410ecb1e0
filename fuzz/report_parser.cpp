// Feeds arbitrary text to the configuration-report parser as a NUL-terminated report (the
// collector never holds NUL bytes, so the input is cut at the first one) and checks that every
// slot it fills is a terminated value of at most 100 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/ParamTable.h"
#include "protocol/CAtCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string report(reinterpret_cast<const char*>(data), size);
    static ParamEntry table[PARAM_SLOTS];
    CAtCommand at;
    at.ParseReport(report.c_str(), table);
    for (const ParamEntry& entry : table) {
        if (std::memchr(entry.value, '\0', sizeof entry.value) == nullptr) std::abort();
        if (std::memchr(entry.label, '\0', sizeof entry.label) == nullptr) std::abort();
        if (entry.tag != 31) std::abort();
    }
    return 0;
}
