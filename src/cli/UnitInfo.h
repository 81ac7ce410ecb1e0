#pragma once
// What a unit says about itself, from its answers to the read-only queries (ati, at+ver,
// AT+CGMR, at+cpin?, at+csq, AT+ACTI?): identification, firmware, SIM state, signal and
// activation. A query that was refused, not answered or answered with no line of its own is
// "not reported" (nothing here).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "session/AskAnswer.h"

namespace cli {

// The +CSQ signal: rssi 0 to 31 is -113 + 2 * rssi dBm; 99 (or anything else) is not known.
struct Signal {
    int rssi = 99;
    std::optional<int> dbm;  // nothing when not known
    // "none" (rssi 0, -113 dBm or less), "weak" (1 to 9, -111 to -95 dBm), "fair" (10 to 14,
    // -93 to -85 dBm), "good" (15 to 31, -83 dBm or more); empty when not known.
    std::string word;
};

struct UnitInfo {
    std::optional<std::string> identification;  // ati's lines
    std::optional<std::string> firmware;        // at+ver's, else AT+CGMR's
    std::optional<std::string> simState;        // "+CPIN: READY" -> "READY"
    std::optional<Signal> signal;               // "+CSQ: 24,99"
    std::optional<std::string> activation;      // "+ACTI: 1" -> "1"
};

// The commands to ask, in order.
std::vector<std::string> UnitInfoCommands();
// The signal of rssi.
Signal SignalOf(int rssi);
// What the answers to UnitInfoCommands (in any order, each named by its command) tell.
UnitInfo UnitInfoOf(const std::vector<AskAnswer>& answers);
// The identification cut to one line a file name or a table can carry; empty when not reported.
std::string IdentityOf(const UnitInfo& info);

// Aligned lines, one per item, in the run's language: "firmware  V2.3.1", "signal  -65 dBm
// (good)", "not reported" where the unit said nothing.
std::string FormatUnitInfo(const UnitInfo& info, bool chinese);
// The same as JSON with English names; null where not reported.
nlohmann::ordered_json UnitInfoToJson(const UnitInfo& info);

// The console's output for one answer: the command with the time it went out, each line the
// unit sent with its arrival time, then the result named ("AT+APN=CMNET: OK").
std::string FormatAskAnswer(const AskAnswer& answer, bool chinese);
nlohmann::ordered_json AskAnswerToJson(const AskAnswer& answer);
// The result's name in the run's language.
const char* AskResultText(AskResult result, bool chinese);

}  // namespace cli
