#pragma once
// The adversary's own model of a unit: its 31 parameters as the tool names and stores them,
// the report it prints, and the set commands it takes. Written from the unit's side alone, so
// that it can judge the tool: it shares nothing with the tool's parser or its simulator.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace adversary {

constexpr int kParamCount = 31;

// One parameter as the tool's command line knows it.
struct ParamInfo {
    const char* name;   // the command line's name ("retry")
    const char* label;  // the report's label ("Retry Times:")
    // The set command's word on the wire ("AT+RETRY"), or null for a parameter the tool
    // never writes. The unit takes it in any letter case.
    const char* command;
    bool number;  // the tool sends the number of the entry, not its text
};

const ParamInfo& Param(int index);
// The index of a parameter named as the command line names it; nothing when unknown.
std::optional<int> ParamByName(std::string_view name);
// The index of the parameter a set command word writes; nothing when no command.
std::optional<int> ParamByCommand(std::string_view word);
// The phone-number parameters: phone characters only.
bool IsPhoneParam(int index);

// The unit's parameters, each in the form the tool shows and stores it ("SMSSER", "8N1", "0").
struct UnitValues {
    std::array<std::string, kParamCount> value;

    static UnitValues Factory();
    bool operator==(const UnitValues&) const = default;
};

struct ReportShape {
    const char* lineEnd = "\r\n";
    bool withApn = true;
    size_t padTo = 2400;  // filler lines until the report has at least this many bytes
};

// The body of the report to "at+show", without its closing "OK" line.
std::string ReportBody(const UnitValues& values, const ReportShape& shape);

}  // namespace adversary
