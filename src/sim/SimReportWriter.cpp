/*
 * Builds the unit's whole answer as one string from a parameter set. An ordered table of label,
 * value and suffix is assembled first, mixing current parameters with fixed texts, then each entry
 * is rendered into an aligned line behind a leading CR LF. The OK tail goes on last, either
 * directly or after the body was cut or padded to a requested size. Nothing is kept between calls.
 */
#include "sim/SimReportWriter.h"

#include <utility>
#include <vector>

#include "params/ParamTable.h"

namespace {

constexpr size_t kValueColumn = 28;
constexpr size_t kLongValueLength = 101;
constexpr const char* kTail = "\r\nOK\r\n";

struct ReportLine {
    std::string label;
    std::string value;
    std::string suffix;  // unit shown after the value, e.g. " ms"
};

std::string Line(const ReportLine& line) {
    std::string text = line.label;
    // A label of 28 characters or more still gets one blank, which keeps it apart from its value
    // and the unsigned subtraction from wrapping. "Model:" has 6 characters, so 22 blanks follow.
    text.append(text.size() < kValueColumn ? kValueColumn - text.size() : 1, ' ');
    return text + line.value + line.suffix + "\r\n";
}

std::string LongValue() {
    std::string value;
    // Eleven rounds of ten digits give 110 characters; the resize then cuts them to 101, so the
    // value ends in 0.
    while (value.size() < kLongValueLength)
        value += "0123456789";
    value.resize(kLongValueLength);
    return value;
}

std::string Number(int value) {
    return std::to_string(value);
}

// The labels the tool reads come from its parameter table, so unit and parser print and
// expect the same texts; the order is the unit's own.
std::vector<ReportLine> Lines(const SimParameters& p, bool withApn) {
    // Suffixes follow the value without a separator: a hexSms of 1 prints as "1(Y)", while " ms"
    // brings its own blank.
    std::vector<ReportLine> lines = {
        {"Model:", "GSM SMS DTU", ""},
        {"Firmware Version:", "V2.3.1 build 0412", ""},
        {"IMEI:", "860000000000017", ""},
        {"Signal Quality(CSQ):", "24", ""},
        {ParamLabel(PARAM_WORK_MODE), SimReportWriter::WorkModeText(p.workMode), ""},
        {ParamLabel(PARAM_BAUDRATE), Number(p.baudRate), ""},
        {ParamLabel(PARAM_SERIAL_MODE), SimReportWriter::SerialModeText(p.serialMode), ""},
        {ParamLabel(PARAM_DEBUG_LEVEL), Number(p.debugLevel), ""},
        {ParamLabel(PARAM_BYTE_INTERVAL), Number(p.byteIntervalMs), " ms"},
        {ParamLabel(PARAM_HEX_SMS), Number(p.hexSms), p.hexSms != 0 ? "(Y)" : "(N)"},
        {ParamLabel(PARAM_ENCODE_HEX), Number(p.encodeHexSms), ""},
        {ParamLabel(PARAM_SHOW_PHONE), Number(p.showPhoneNo), ""},
        {ParamLabel(PARAM_RETRY), Number(p.retryTimes), ""},
        {ParamLabel(PARAM_SMS_CENTER), p.smsCenter, ""},
        {ParamLabel(PARAM_PEER_PHONE), p.peerPhone, ""},
        {ParamLabel(PARAM_KEY_ENABLE), Number(p.keyEnable), ""},
        {ParamLabel(PARAM_KEY_VALUE), p.keyValue, ""},
    };
    // Adding i to the first slot of each group requires the phone, message and enable slots to be
    // numbered consecutively within their group.
    for (int i = 0; i < SimParameters::kAlarmCount; ++i) {
        lines.push_back({ParamLabel(PARAM_ALARM_PHONE_1 + i), p.alarmPhones[i], ""});
        lines.push_back({ParamLabel(PARAM_ALARM_MESSAGE_1 + i), p.alarmMessages[i], ""});
        lines.push_back({ParamLabel(PARAM_ALARM_ENABLE_1 + i), Number(p.alarmEnabled[i]), ""});
    }
    if (withApn) lines.push_back({"Access Point Name:", p.accessPointName, ""});
    const std::vector<ReportLine> network = {
        {"APN User Name:", "", ""},
        {"APN Password:", "(not shown)", ""},
        {"Server Address:", "192.0.2.10", ""},
        {"Server Port:", "5001", ""},
        {"Transport Protocol:", "TCP", ""},
        {"Heartbeat Interval(s):", "60", ""},
        {"Reconnect Interval(s):", "30", ""},
        {"Primary DNS:", "192.0.2.53", ""},
        {"Device ID:", "00000001", ""},
        {"Max Packet Length:", "1024", ""},
        {"SIM Status:", "READY", ""},
        {"Network Registration:", "Registered, home network", ""},
        {"Operator:", "Home PLMN 00101", ""},
        {"Secondary DNS:", "192.0.2.54", ""},
        {"Backup Server Address:", "192.0.2.11", ""},
        {"Backup Server Port:", "5002", ""},
        {"Heartbeat Message:", "HB", ""},
        {"Registration Message:", "REG", ""},
        {"Serial Flow Control:", "None", ""},
        {"SMS Storage:", "SIM", ""},
        {"Auto Reset Interval(h):", "0", ""},
        {"Signal Alarm Threshold:", "10", ""},
        {"Time Zone:", "+00:00", ""},
        {"Uptime(s):", "0", ""},
    };
    lines.insert(lines.end(), network.begin(), network.end());
    return lines;
}

// Filler lines that bring the body to exactly count bytes.
std::string Filler(size_t count) {
    std::string filler;
    while (count > 0) {
        // Taking 64 only above 66 leaves at least 3 bytes for the next round, enough for a dash
        // and CR LF. 130 bytes become lines of 64 and 66; 67 become 64 and 3.
        const size_t length = count > 66 ? 64 : count;
        // Reached only when the whole gap is one byte: CR LF does not fit, and length - 2 would
        // wrap.
        if (length == 1) {
            filler += ' ';
        } else {
            filler += std::string(length - 2, '-') + "\r\n";
        }
        count -= length;
    }
    return filler;
}

// Cuts or pads the body so that the answer still ends in the tail. With size 1000 the 6-byte tail
// leaves 994 for the body, and a cut may fall inside a line. Below 6 the body is empty and the
// tail itself is shortened: size 4 gives CR LF and "OK".
std::string FitToSize(std::string body, size_t size) {
    const size_t tail = std::char_traits<char>::length(kTail);
    const size_t bodySize = size > tail ? size - tail : 0;
    if (body.size() > bodySize) {
        body.resize(bodySize);
    } else {
        body += Filler(bodySize - body.size());
    }
    return (body + kTail).substr(0, size);
}

}  // namespace

std::string SimReportWriter::Write(const SimParameters& parameters,
                                   const SimReportOptions& options) {
    std::string body = "\r\n";
    // Each entry is a copy, so its value can be replaced before rendering. The label must match in
    // full, colon included, and the suffix stays behind the long value.
    for (ReportLine line : Lines(parameters, options.withApn)) {
        if (line.label == options.longValueLabel) line.value = LongValue();
        body += Line(line);
    }
    if (options.size > 0) return FitToSize(std::move(body), options.size);
    return body + kTail;
}

// A mode without a display text of its own is shown as it is.
std::string SimReportWriter::WorkModeText(const std::string& mode) {
    if (mode == "CSD") return "CSD";
    if (mode == "SMSCLI") return "SMS Client";
    if (mode == "SMSSER") return "SMS Server";
    if (mode == "TRNS") return "TRANS";
    return mode;
}

std::string SimReportWriter::SerialModeText(const std::string& mode) {
    if (mode.size() != 3) return mode;
    return std::string{mode[0], ',', mode[1], ',', mode[2]};
}
