#pragma once
// What a unit in configuration mode makes of one command line (the text before its carriage
// return): the thirteen settings, the test, echo-off, report, factory-reset and a few queries.
// Values are checked as the unit's firmware does; a refused value changes nothing.

#include <string>
#include <utility>
#include <string_view>

#include "sim/SimOptions.h"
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
    SimCommandInterpreter() = default;
    explicit SimCommandInterpreter(SimIdentity identity) : m_identity(std::move(identity)) {}

    SimCommandResult Execute(std::string_view line, SimParameters& parameters) const;

    // The command's name in capitals without its argument: "at+retry=5" -> "AT+RETRY",
    // "at+cpin?" -> "AT+CPIN". Also normalises names given for faults ("AT+RETRY=").
    static std::string NameOf(std::string_view line);
    // True for the names of the read-only queries that tell who the unit is and how it fares:
    // ATI, AT+VER, AT+CGMR, AT+CPIN, AT+CSQ, AT+ACTI (as NameOf gives them).
    static bool IsIdentityQuery(const std::string& name);

private:
    SimIdentity m_identity;
};
