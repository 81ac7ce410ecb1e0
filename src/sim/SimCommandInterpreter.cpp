/*
 * Turns one command line into a result and, for settings, a change to the caller's SimParameters.
 * Execute takes the name from NameOf; a line with "=" goes through the Setters table, and other
 * lines are matched against the fixed commands and then Query. Each setter checks its value fully
 * before it writes, so a refused value leaves the parameters as they were. The interpreter itself
 * holds only the identity, and the answer's framing is left to the caller.
 */
#include "sim/SimCommandInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>

namespace {

using Kind = SimCommandResult::Kind;
using Setter = std::function<bool(const std::string& value, SimParameters& p)>;

constexpr size_t kMaxPhoneDigits = 20;
constexpr size_t kMinPhoneDigits = 3;
// The key and access point name limits count bytes, so a key of 10 holds only five two-byte GBK
// characters.
constexpr size_t kMaxKeyLength = 10;
constexpr size_t kMaxApnLength = 63;
constexpr std::array kBaudRates = {110,   300,   600,   1200,  2400,  4800,  9600,
                                   14400, 19200, 38400, 56000, 57600, 115200};

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// A whole decimal number, optionally signed; anything else is no number.
std::optional<int> Integer(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and takes a minus but no plus: "-5" gives -5, while "+5", " 5"
    // and "5x" are refused. A number too large for int sets ec, so it never wraps into range.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

Setter IntegerIn(int low, int high, int SimParameters::*field) {
    // Captures by value because the setter lives on in the static table, long after low, high and
    // field are gone.
    return [=](const std::string& value, SimParameters& p) {
        const std::optional<int> number = Integer(value);
        if (!number || *number < low || *number > high) return false;
        p.*field = *number;
        return true;
    };
}

// Empty clears the number; otherwise an optional "+" and 3 to 20 digits.
Setter PhoneNumber(std::string SimParameters::*field) {
    return [=](const std::string& value, SimParameters& p) {
        // Only the digit count leaves out the plus: "+123" has three digits and passes, and is
        // stored with its plus. A lone "+" is not empty and has no digits, so it is refused.
        const std::string_view digits =
            std::string_view(value).substr(!value.empty() && value[0] == '+' ? 1 : 0);
        const bool valid = value.empty() ||
                           (digits.size() >= kMinPhoneDigits && digits.size() <= kMaxPhoneDigits &&
                            std::all_of(digits.begin(), digits.end(),
                                        [](char c) { return c >= '0' && c <= '9'; }));
        if (valid) p.*field = value;
        return valid;
    };
}

bool SetWorkMode(const std::string& value, SimParameters& p) {
    // Comparing and storing the capital form means "trns" is accepted and kept as "TRNS", the
    // spelling that queries and reports then use.
    const std::string mode = Upper(value);
    if (mode != "CSD" && mode != "SMSCLI" && mode != "SMSSER" && mode != "TRNS") return false;
    p.workMode = mode;
    return true;
}

// Data bits 7 or 8, parity N, E or O, stop bits 1 or 2: "8N1".
bool SetSerialMode(const std::string& value, SimParameters& p) {
    const std::string mode = Upper(value);
    // The length test must come first, since the indexing after it relies on three characters.
    // "8n1" passes and is stored as "8N1".
    if (mode.size() != 3 || (mode[0] != '7' && mode[0] != '8') ||
        std::string_view("NEO").find(mode[1]) == std::string_view::npos ||
        (mode[2] != '1' && mode[2] != '2')) {
        return false;
    }
    p.serialMode = mode;
    return true;
}

bool SetBaudRate(const std::string& value, SimParameters& p) {
    const std::optional<int> rate = Integer(value);
    if (!rate || std::find(kBaudRates.begin(), kBaudRates.end(), *rate) == kBaudRates.end()) {
        return false;
    }
    p.baudRate = *rate;
    return true;
}

// No blanks or control characters; 8-bit bytes are text in the configuring system's character
// set (GBK on Chinese systems), which the unit keeps as they come.
bool Printable(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the comparison with
        // a blank; the cast keeps them acceptable.
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte != 0x7f;
    });
}

bool SetKeyValue(const std::string& value, SimParameters& p) {
    // Printable is true for an empty string, so emptiness needs its own test here and in SetApn.
    if (value.empty() || value.size() > kMaxKeyLength || !Printable(value)) return false;
    p.keyValue = value;
    return true;
}

bool SetApn(const std::string& value, SimParameters& p) {
    if (value.empty() || value.size() > kMaxApnLength || !Printable(value)) return false;
    p.accessPointName = value;
    return true;
}

// Built on the first call and shared by every interpreter. Names must be in capitals without "=",
// as NameOf returns them, or Execute will not find them.
const std::vector<std::pair<std::string, Setter>>& Setters() {
    static const std::vector<std::pair<std::string, Setter>> setters = {
        {"AT+CSCA", PhoneNumber(&SimParameters::smsCenter)},
        {"AT+PEERPHONE", PhoneNumber(&SimParameters::peerPhone)},
        {"AT+MODE", SetWorkMode},
        {"AT+SERMODE", SetSerialMode},
        {"AT+DEBUG", IntegerIn(0, 2, &SimParameters::debugLevel)},
        {"AT+IPR", SetBaudRate},
        {"AT+HEXSMS", IntegerIn(0, 1, &SimParameters::hexSms)},
        {"AT+BYTEINT", IntegerIn(10, 60000, &SimParameters::byteIntervalMs)},
        {"AT+RETRY", IntegerIn(0, 10, &SimParameters::retryTimes)},
        {"AT+ENCODEHEXSMS", IntegerIn(0, 1, &SimParameters::encodeHexSms)},
        {"AT+PHONENOSHOW", IntegerIn(0, 1, &SimParameters::showPhoneNo)},
        {"AT+KEYEN", IntegerIn(0, 1, &SimParameters::keyEnable)},
        {"AT+KEYVAL", SetKeyValue},
        {"AT+APN", SetApn},
    };
    return setters;
}

SimCommandResult Answer(Kind kind, std::string text = {}) {
    return {kind, std::move(text), false};
}

// Returns nothing for a name it does not know, which Execute turns into ERROR.
std::optional<SimCommandResult> Query(const std::string& name, const SimParameters& p,
                                      const SimIdentity& identity) {
    if (name == "ATI") return Answer(Kind::Text, identity.identification);
    if (name == "AT+VER" || name == "AT+CGMR") return Answer(Kind::Text, identity.firmware);
    if (name == "AT+CSQ") return Answer(Kind::Text, "+CSQ: " + std::to_string(identity.rssi) + ",99");
    if (name == "AT+CPIN") return Answer(Kind::Text, "+CPIN: READY");
    if (name == "AT+ACTI") return Answer(Kind::Text, "+ACTI: " + std::to_string(identity.activated));
    if (name == "AT+IPR") return Answer(Kind::Text, "+IPR: " + std::to_string(p.baudRate));
    if (name == "AT+MODE") return Answer(Kind::Text, "+MODE: " + p.workMode);
    return std::nullopt;
}

}  // namespace

std::string SimCommandInterpreter::NameOf(std::string_view line) {
    // Without "=" or "?" the search gives npos and the whole line is the name. Blanks before the
    // sign are trimmed below, so "at+retry =5" gives "AT+RETRY"; leading blanks stay and make the
    // name unknown.
    const size_t end = line.find_first_of("=?");
    std::string name = Upper(line.substr(0, end));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// AT+IPR and AT+MODE also have answers in Query but report settings, so they are left out here;
// SimDevice's refuse and silent modes therefore do not touch them.
bool SimCommandInterpreter::IsIdentityQuery(const std::string& name) {
    return name == "ATI" || name == "AT+VER" || name == "AT+CGMR" || name == "AT+CPIN" ||
           name == "AT+CSQ" || name == "AT+ACTI";
}

SimCommandResult SimCommandInterpreter::Execute(std::string_view line,
                                                SimParameters& parameters) const {
    if (line.empty()) return Answer(Kind::None);
    const std::string name = NameOf(line);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
        for (const auto& [setterName, setter] : Setters()) {
            if (setterName != name) continue;
            // Everything after the first "=" is the value, later signs and blanks included:
            // "AT+APN=a=b" sets "a=b". An accepted value counts as a change even if it equals the
            // old one.
            const bool taken = setter(std::string(line.substr(equals + 1)), parameters);
            return {taken ? Kind::Ok : Kind::Error, {}, taken};
        }
        // A line with "=" never reaches the commands below, so "AT+CSQ=1" is an error and not a
        // query.
        return Answer(Kind::Error);
    }
    if (name == "AT") return Answer(Kind::Ok);
    if (name == "AT+NOECHO") return Answer(Kind::EchoOff);
    if (name == "AT+SHOW") return Answer(Kind::Report);
    if (name == "AT+FACTORY") {
        parameters = SimParameters::Factory();
        return {Kind::Ok, {}, true};
    }
    // Only these four names are answered without a question mark: "AT+CSQ" works bare, but
    // "AT+IPR" needs "AT+IPR?". Reading the last character relies on the empty line having been
    // returned above.
    if (line.back() == '?' || name == "ATI" || name == "AT+VER" || name == "AT+CSQ" ||
        name == "AT+CGMR") {
        if (std::optional<SimCommandResult> answer = Query(name, parameters, m_identity))
            return *answer;
    }
    return Answer(Kind::Error);
}
