/*
 * Turns a unit's answers to the identity queries into a UnitInfo and then into labelled rows for
 * display. UnitInfoCommands lists what to ask; UnitInfoOf picks each item out of the collected
 * answers through Text, which joins whole lines, or Field, which takes the value after a prefix.
 * An item the unit did not give stays an empty optional all the way to UnitInfoRows, which alone
 * puts words in its place.
 */
#include "identity/UnitInfo.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "identity/UnitInfoTexts.h"
#include "params/DeviceText.h"
#include "protocol/CommandExchange.h"
#include "protocol/UnitQueries.h"

namespace identity {

namespace {

// 0 to 31 measure the signal; 99 (and anything else) is the unit's "not known".
constexpr int kRssiMax = 31;
constexpr int kDbmAtZero = -113;
// The rssi from which the signal is weak, fair and good (-111, -93 and -83 dBm): below -111
// dBm a unit barely registers, from -93 dBm data calls go through, from -83 dBm they hold.
constexpr int kWeakFrom = 1;
constexpr int kFairFrom = 10;
constexpr int kGoodFrom = 15;

// The sizes are compared first because std::equal takes b's length on trust and would read past a
// shorter b. The casts keep bytes above 127 from reaching toupper as negative values, which is
// undefined.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The unit's own lines of an answered query: neither its echo nor its result.
std::vector<std::string> OwnLines(const AskAnswer& answer) {
    std::vector<std::string> lines;
    for (const CommandExchange::HeardLine& heard : answer.lines) {
        std::string text = DecodeDeviceLines(heard.text);
        // Trims the line end along with trailing blanks, so a blank line becomes empty here and is
        // dropped by the npos test below.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        const size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        text.erase(0, start);
        // The echo is matched after trimming and without regard to case, since a line end or
        // changed case would otherwise let it pass as the unit's own text.
        if (SameIgnoringCase(text, answer.command)) continue;
        if (CommandExchange::Classify(text) != CommandExchange::Line::Other) continue;
        lines.push_back(text);
    }
    return lines;
}

// Matches the command's spelling exactly, case included, and passes over answers whose result is
// not Ok. The pointer returned points into answers and is valid only as long as that vector is
// unchanged.
const AskAnswer* Find(const std::vector<AskAnswer>& answers, std::string_view command) {
    for (const AskAnswer& answer : answers) {
        if (answer.command == command && answer.result == AskResult::Ok) return &answer;
    }
    return nullptr;
}

// The lines of command's answer joined by "; ", nothing when it told none.
std::optional<std::string> Text(const std::vector<AskAnswer>& answers, std::string_view command) {
    const AskAnswer* answer = Find(answers, command);
    if (answer == nullptr) return std::nullopt;
    std::string joined;
    for (const std::string& line : OwnLines(*answer))
        joined += (joined.empty() ? "" : "; ") + line;
    if (joined.empty()) return std::nullopt;
    return joined;
}

// The value after "<prefix>" in the answer's first line that has it ("+CPIN: READY" ->
// "READY").
std::optional<std::string> Field(const std::vector<AskAnswer>& answers, std::string_view command,
                                 std::string_view prefix) {
    const AskAnswer* answer = Find(answers, command);
    if (answer == nullptr) return std::nullopt;
    for (const std::string& line : OwnLines(*answer)) {
        // A line shorter than the prefix gives a shorter piece, which fails the size comparison,
        // so no separate length check is needed.
        if (!SameIgnoringCase(std::string_view(line).substr(0, prefix.size()), prefix)) continue;
        const size_t start = line.find_first_not_of(' ', prefix.size());
        // A prefix with nothing after it ends the search: later lines are not tried.
        if (start == std::string::npos) return std::nullopt;
        return line.substr(start);
    }
    return std::nullopt;
}

// Reads the number before the comma: "17,99" gives rssi 17. An rssi of 99 still returns a Signal,
// one without dBm, so it is shown as not known, whereas a missing or malformed answer is shown as
// not reported.
std::optional<Signal> SignalField(const std::vector<AskAnswer>& answers) {
    const std::optional<std::string> csq = Field(answers, "at+csq", "+CSQ:");
    if (!csq) return std::nullopt;
    int rssi = 0;
    const char* end = csq->data() + csq->size();
    const auto [ptr, ec] = std::from_chars(csq->data(), end, rssi);
    // The number must end the text or be followed by a comma, so "17x" is refused; a number too
    // large for int is refused through ec.
    if (ec != std::errc() || (ptr != end && *ptr != ',')) return std::nullopt;
    return SignalOf(rssi);
}

const char* SignalWordText(const std::string& word, bool chinese) {
    const TextPair* pair = &txt::kSignalNotKnown;
    if (word == "none") pair = &txt::kSignalNone;
    if (word == "weak") pair = &txt::kSignalWeak;
    if (word == "fair") pair = &txt::kSignalFair;
    if (word == "good") pair = &txt::kSignalGood;
    return pair->Pick(chinese);
}

std::string SignalText(const Signal& signal, bool chinese) {
    if (!signal.dbm) return txt::kSignalNotKnown.Pick(chinese);
    return std::to_string(*signal.dbm) + " dBm (" + SignalWordText(signal.word, chinese) + ")";
}

}  // namespace

std::vector<std::string> UnitInfoCommands() {
    std::vector<std::string> commands;
    for (const UnitQueryInfo& query : IdentityQueries())
        commands.push_back(query.text);
    return commands;
}

// Keeps the raw rssi even when it is out of range, but then sets neither dbm nor word. For rssi
// 17, dbm is -113 + 34 = -79 and the word is "good".
Signal SignalOf(int rssi) {
    Signal signal;
    signal.rssi = rssi;
    if (rssi < 0 || rssi > kRssiMax) return signal;
    signal.dbm = kDbmAtZero + 2 * rssi;
    // Tested from the highest threshold down, so the first match is the strongest word that
    // applies: 12 misses 15, reaches 10 and is "fair". SignalWordText compares these exact words,
    // so a change here needs one there.
    signal.word = rssi >= kGoodFrom   ? "good"
                  : rssi >= kFairFrom ? "fair"
                  : rssi >= kWeakFrom ? "weak"
                                      : "none";
    return signal;
}

UnitInfo UnitInfoOf(const std::vector<AskAnswer>& answers) {
    UnitInfo info;
    info.identification = Text(answers, "ati");
    info.firmware = Text(answers, "at+ver");
    // Also reached when at+ver was answered Ok but told no line of its own.
    if (!info.firmware) info.firmware = Text(answers, "AT+CGMR");
    info.simState = Field(answers, "at+cpin?", "+CPIN:");
    info.signal = SignalField(answers);
    info.activation = Field(answers, "AT+ACTI?", "+ACTI:");
    return info;
}

std::string IdentityOf(const UnitInfo& info) {
    if (!info.identification) return {};
    const std::string& text = *info.identification;
    // Text joins lines with "; ", so this keeps the first line: "AB12; Rev 3" gives "AB12".
    // Without a separator find returns npos and substr keeps the whole text.
    return text.substr(0, text.find("; "));
}

// Every item gets its row, in this fixed order, whether or not the unit reported it.
std::vector<InfoRow> UnitInfoRows(const UnitInfo& info, bool chinese) {
    const auto shown = [chinese](const std::optional<std::string>& text) {
        return text ? *text : std::string(txt::kNotReported.Pick(chinese));
    };
    return {
        {txt::kFirmware.Pick(chinese), shown(info.firmware)},
        {txt::kIdentification.Pick(chinese), shown(info.identification)},
        {txt::kSim.Pick(chinese), shown(info.simState)},
        {txt::kSignal.Pick(chinese),
         info.signal ? SignalText(*info.signal, chinese) : shown(std::nullopt)},
        {txt::kActivation.Pick(chinese), shown(info.activation)},
    };
}

}  // namespace identity
