#pragma once
// Helpers shared by the simulator's tests: options for a quick unit, and reading a report's
// value the way the configuration tool does (label, blanks, text up to CR LF).

#include <string>

#include "sim/SimOptions.h"

inline SimOptions QuickOptions() {
    SimOptions options;
    options.pace = false;
    options.latencyMs = 0;
    options.bootWindowMs = 3000;
    return options;
}

inline std::string ReportValue(const std::string& report, const std::string& label) {
    const size_t at = report.find(label);
    if (at == std::string::npos) return "<missing>";
    size_t start = at + label.size();
    while (start < report.size() && report[start] == ' ')
        ++start;
    const size_t end = report.find("\r\n", start);
    return end == std::string::npos ? "<unterminated>" : report.substr(start, end - start);
}
