#pragma once
// What a unit in configuration mode makes of one command line (the text before its carriage
// return): the thirteen settings, the test, echo-off, report, factory-reset and a few queries.
// Values are checked as the unit's firmware does; a refused value changes nothing.

#include <string>
#include <string_view>

#include "sim/SimParameters.h"

struct SimCommandResult {
    enum class Kind {
        Ok,       // "OK"
        Error,    // "ERROR"
        Text,     // text, then "OK"
        Report,   // the configuration report
        EchoOff,  // "OK", and echo ends
        None,     // an empty line: no answer
    };
    Kind kind = Kind::None;
    std::string text;
    bool changed = false;  // the stored settings changed
};

class SimCommandInterpreter {
public:
    SimCommandResult Execute(std::string_view line, SimParameters& parameters) const;

    // The command's name in capitals without its argument: "at+retry=5" -> "AT+RETRY",
    // "at+cpin?" -> "AT+CPIN". Also normalises names given for faults ("AT+RETRY=").
    static std::string NameOf(std::string_view line);
};
