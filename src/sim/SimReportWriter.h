#pragma once
// The unit's configuration report, its answer to "at+show": one CR LF line per setting, the
// label, blanks up to a common column, then the value; "OK" at the end.

#include <cstddef>
#include <string>

#include "sim/SimParameters.h"

struct SimReportOptions {
    size_t size = 0;             // > 0: the whole answer is exactly this many bytes
    bool withApn = true;         // the "Access Point Name:" line
    std::string longValueLabel;  // the line with this label carries a 101-character value
};

class SimReportWriter {
public:
    static std::string Write(const SimParameters& parameters, const SimReportOptions& options);

    // The texts the report shows for a work mode ("SMSCLI" -> "SMS Client") and a serial mode
    // ("8N1" -> "8,N,1").
    static std::string WorkModeText(const std::string& mode);
    static std::string SerialModeText(const std::string& mode);
};
