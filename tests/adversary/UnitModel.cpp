/*
 * Models the unit's text side: which parameters exist, what they hold after a factory reset and
 * how the report prints them. One table ties each parameter's index to its name, report label and
 * set command, and the same index addresses UnitValues, so lookups, values and report lines meet
 * through it. ReportBody takes the stored values, rewords those the unit prints in its own shape
 * and joins them with fixed lines and filler. Nothing here changes shared state, so the calls may
 * come in any order.
 */
#include "adversary/UnitModel.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace adversary {

namespace {

// Indexes of the parameters the report prints in a shape of its own.
constexpr int kWorkMode = 2;
constexpr int kSerialMode = 3;
constexpr int kHexSms = 6;
constexpr int kByteInterval = 7;

// A row's position is its parameter index. UnitValues::Factory, IsPhoneParam, the constants above
// and the 8 to 25 alarm range in ReportBody all rely on it, so moving a row means changing them
// too.
const ParamInfo kParams[kParamCount] = {
    {"sms-center", "Sms Center's No.:", "AT+CSCA", false},
    {"peer-phone", "Sms Peer Phone Number:", "AT+PEERPHONE", false},
    {"work-mode", "Work Mode:", "AT+MODE", false},
    {"serial-mode", "Serial port commu mode", "AT+SERMODE", false},
    {"debug-level", "Debug Level", "AT+DEBUG", true},
    {"baud", "Serial Baudrate", "AT+IPR", false},
    {"hex-sms", "If Hex Sms Send:", "AT+HEXSMS", true},
    {"byte-interval", "Bytes Finish Interval(ms):", "AT+BYTEINT", true},
    {"alarm-phone-1", "AlarmPhone Phone Number 1:", nullptr, false},
    {"alarm-phone-2", "AlarmPhone Phone Number 2:", nullptr, false},
    {"alarm-phone-3", "AlarmPhone Phone Number 3:", nullptr, false},
    {"alarm-phone-4", "AlarmPhone Phone Number 4:", nullptr, false},
    {"alarm-phone-5", "AlarmPhone Phone Number 5:", nullptr, false},
    {"alarm-phone-6", "AlarmPhone Phone Number 6:", nullptr, false},
    {"alarm-message-1", "Set AlarmPhone Message 1:", nullptr, false},
    {"alarm-message-2", "Set AlarmPhone Message 2:", nullptr, false},
    {"alarm-message-3", "Set AlarmPhone Message 3:", nullptr, false},
    {"alarm-message-4", "Set AlarmPhone Message 4:", nullptr, false},
    {"alarm-message-5", "Set AlarmPhone Message 5:", nullptr, false},
    {"alarm-message-6", "Set AlarmPhone Message 6:", nullptr, false},
    {"alarm-enable-1", "Alarm Function Enabled 1:", nullptr, false},
    {"alarm-enable-2", "Alarm Function Enabled 2:", nullptr, false},
    {"alarm-enable-3", "Alarm Function Enabled 3:", nullptr, false},
    {"alarm-enable-4", "Alarm Function Enabled 4:", nullptr, false},
    {"alarm-enable-5", "Alarm Function Enabled 5:", nullptr, false},
    {"alarm-enable-6", "Alarm Function Enabled 6:", nullptr, false},
    {"retry", "Retry Times:", "AT+RETRY", true},
    {"encode-hex", "Encode Hex SMS:", "AT+ENCODEHEXSMS", true},
    {"show-phone", "Show Phone NO:", "AT+PHONENOSHOW", true},
    {"key-enable", "Set Key Value enable:", "AT+KEYEN", true},
    {"key-value", "Set Key Value:", "AT+KEYVAL", false},
};

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter since toupper is undefined for negative char values.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The work mode as the unit words it; the tool knows each by one word in it.
std::string WorkModeWords(const std::string& mode) {
    if (mode == "CSD") return "CSD data call";
    if (mode == "SMSCLI") return "SMS Client";
    if (mode == "SMSSER") return "SMS Server";
    if (mode == "TRNS") return "TRANS (transparent)";
    return mode;
}

// "8N1" as "8-N-1": the tool reads the first, third and last character.
std::string SerialModeWords(const std::string& mode) {
    // Any other length, empty included, goes out unchanged, which also keeps the three indexes in
    // range.
    if (mode.size() != 3) return mode;
    return std::string{mode[0], '-', mode[1], '-', mode[2]};
}

// Rewording happens only on the way into the report; the stored values keep the tool's form, so
// UnitValues can still be compared directly.
std::string WireValue(int index, const std::string& value) {
    switch (index) {
        case kWorkMode:
            return WorkModeWords(value);
        case kSerialMode:
            return SerialModeWords(value);
        case kHexSms:
            // Everything but "1" counts as off: "0" prints as "0(N)".
            return value + (value == "1" ? "(Y)" : "(N)");
        case kByteInterval:
            return value + " ms";
        default:
            return value;
    }
}

// The unit's own lines around the parameters; the order is its own, not the table's.
const char* const kOtherLines[][2] = {
    {"Product:", "SMS DTU terminal"},      {"Software Ver:", "3.07.2 (2019-05-14)"},
    {"Hardware Ver:", "B2"},               {"Module IMEI:", "351234567890123"},
    {"SIM ICCID:", "8986001234567890123"}, {"CSQ:", "21,99"},
    {"Net Status:", "registered"},         {"Remote IP:", "198.51.100.7"},
    {"Remote Port:", "9000"},              {"Local Port:", "0"},
    {"Heart Beat(s):", "120"},             {"Link Mode:", "TCP client"},
    {"Register Packet:", "REG0001"},       {"Idle Time(min):", "30"},
    {"Watchdog:", "on"},                   {"Time:", "2019-05-14 08:00:00"},
};

void AddLine(std::string& out, const char* label, const std::string& value, const char* end) {
    out += label;
    // The unit pads labels to a column; at least one space.
    const size_t length = std::string_view(label).size();
    // "Retry Times:" has 12 characters and gets 18 spaces. The length test also keeps the unsigned
    // subtraction from wrapping on a long label.
    out.append(length < 30 ? 30 - length : 1, ' ');
    out += value;
    out += end;
}

}  // namespace

// The index is not checked: it must lie from 0 to kParamCount - 1.
const ParamInfo& Param(int index) {
    return kParams[index];
}

// The match is exact, letter case included, unlike ParamByCommand.
std::optional<int> ParamByName(std::string_view name) {
    for (int i = 0; i < kParamCount; ++i) {
        if (name == kParams[i].name) return i;
    }
    return std::nullopt;
}

std::optional<int> ParamByCommand(std::string_view word) {
    for (int i = 0; i < kParamCount; ++i) {
        // The alarm rows have no command, and a string_view must not be built from null. The whole
        // word has to match: "at+retry" gives 26, but "AT+RETRY=4" gives nothing, so the caller
        // cuts the value off first.
        if (kParams[i].command != nullptr && SameWord(word, kParams[i].command)) return i;
    }
    return std::nullopt;
}

// The alarm phones, 8 to 13, don't count here; they have no set command.
bool IsPhoneParam(int index) {
    return index == 0 || index == 1;
}

UnitValues UnitValues::Factory() {
    UnitValues values;
    // This fills indexes 0 to 7 and leaves the rest empty for the lines below.
    values.value = {"+8613800000000", "+8613900000000", "TRNS", "8N1", "0", "9600", "0", "50"};
    // Each alarm entry is spread over three blocks of six: n = 2 sets 10 (phone), 16 (message
    // "Alarm 3") and 22 (enabled "0").
    for (int n = 0; n < 6; ++n) {
        values.value[8 + n] = "";
        values.value[14 + n] = "Alarm " + std::to_string(n + 1);
        values.value[20 + n] = "0";
    }
    values.value[26] = "3";
    values.value[27] = "0";
    values.value[28] = "0";
    values.value[29] = "0";
    values.value[30] = "000000";
    return values;
}

// The body starts with a line end and finishes with one, so a closing line can be appended
// directly.
std::string ReportBody(const UnitValues& values, const ReportShape& shape) {
    const char* end = shape.lineEnd;
    std::string out = end;
    const size_t half = std::size(kOtherLines) / 2;
    for (size_t i = 0; i < half; ++i)
        AddLine(out, kOtherLines[i][0], kOtherLines[i][1], end);
    // Alarm entries first, then the rest backwards: the tool must search, not count lines.
    for (int i = 8; i < 26; ++i)
        AddLine(out, kParams[i].label, WireValue(i, values.value[i]), end);
    for (int i = kParamCount - 1; i >= 0; --i) {
        // The alarm entries are already out; without this skip they would appear twice. The order
        // here is 30 to 26, then 7 to 0.
        if (i >= 8 && i < 26) continue;
        AddLine(out, kParams[i].label, WireValue(i, values.value[i]), end);
    }
    if (shape.withApn) AddLine(out, "Access Point Name:", "cmnet", end);
    for (size_t i = half; i < std::size(kOtherLines); ++i)
        AddLine(out, kOtherLines[i][0], kOtherLines[i][1], end);
    // The size is tested before each whole line, so the report may pass padTo by part of a line
    // but is never cut. A padTo already reached adds nothing.
    for (int row = 0; out.size() < shape.padTo; ++row)
        AddLine(out, "Log Record:", "entry " + std::to_string(row) + " ........................", end);
    return out;
}

}  // namespace adversary
