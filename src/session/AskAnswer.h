#pragma once
// What the unit answered to one command sent from the console (the ask job): the command, the
// lines it heard with their arrival times, and the framed result.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "protocol/CommandExchange.h"

enum class AskResult {
    Ok,        // the unit answered "OK"
    Refused,   // the unit answered with an error line
    NoAnswer,  // sent, and no result of the unit's own to it in time
    NotSent,   // never put on the line (the line could not be brought into step, the port
               // closed, the unit restarted)
};

// The name the command line gives each result.
inline const char* AskResultName(AskResult result) {
    switch (result) {
        case AskResult::Ok:
            return "OK";
        case AskResult::Refused:
            return "refused";
        case AskResult::NoAnswer:
            return "no answer";
        case AskResult::NotSent:
            return "not sent";
    }
    return "not sent";
}

struct AskAnswer {
    std::string command;  // as given, without its line end
    // A known read-only query: sent as it is, on any line. Anything else may change the unit:
    // sent only on a line in sync, and the form no longer counts as the unit's reading.
    bool readOnly = false;
    AskResult result = AskResult::NotSent;
    // When the command went to the port (after the line was brought into step); unset when it
    // never did.
    std::optional<std::chrono::system_clock::time_point> sentAt;
    std::vector<CommandExchange::HeardLine> lines;  // the echo, information lines and result
};
