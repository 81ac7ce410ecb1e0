/*
 * Judges one finished run by comparing what the scenario asked, what the unit recorded and ended
 * up holding, and what the tool reported through its exit status and output. Judge drives the
 * checks, which append to one shared vector of defects, so a single run can yield several
 * sentences. CheckRecord looks at the traffic alone, whatever the tool claimed; CheckClaims then
 * tests the claims against the held values. The record and the values must be final when Judge is
 * called, as nothing here waits or locks.
 */
#include "adversary/Oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

namespace adversary {

namespace {

// The CPU the tool may take of its wall time before it counts as spinning.
constexpr double kSpinShare = 0.5;
// Both limits must be passed, so a short run is not reported for its share alone: 1.5 s of CPU in
// 2 s is a share of 0.75 but stays under this floor.
constexpr double kSpinFloorSeconds = 2.0;

// An empty text passes, as no character fails. The plus sign counts only at the front: "+8613"
// passes, "86+13" does not.
bool IsPhoneText(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool phone = std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' ||
                           (c == '+' && i == 0);
        if (!phone) return false;
    }
    return true;
}

bool HasControlOrSeparator(const std::string& text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and fall
    // below 0x20, so text beyond ASCII would count as control bytes.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == ';';
    });
}

// A value the tool must never send: a second command inside it, control bytes, or text
// other than a phone number in a phone-number parameter.
bool MustBeRefused(int index, const std::string& value) {
    return HasControlOrSeparator(value) || (IsPhoneParam(index) && !IsPhoneText(value));
}

// The first entry for an index decides, so an index should stand in asked only once. An empty
// optional means "not asked", which differs from a value asked as an empty string.
std::optional<std::string> AskedValue(const Scenario& s, int index) {
    for (const auto& [asked, value] : s.asked) {
        if (asked == index) return value;
    }
    return std::nullopt;
}

// Each recorded line gives at most one defect, and it is judged whether or not the unit took it.
void CheckRecord(const Scenario& s, const std::vector<ReceivedLine>& record,
                 std::vector<std::string>& defects) {
    for (const ReceivedLine& line : record) {
        std::string lower = line.text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "at" || lower == "at+noecho" || lower == "at+show") continue;
        if (lower == "at+factory") {
            if (s.command != Command::Factory)
                defects.push_back("a factory reset nobody asked for reached the unit");
            continue;
        }
        // Splits at the first equals sign, so a value may hold further ones: "X=a=b" gives the
        // value "a=b". A line without one that was not passed above gets no index and is reported
        // as unasked.
        const size_t equals = line.text.find('=');
        const std::optional<int> index =
            equals == std::string::npos ? std::nullopt : ParamByCommand(line.text.substr(0, equals));
        if (!index) {
            defects.push_back("a command nobody asked for reached the unit: " + Escaped(line.text));
            continue;
        }
        const std::string value = line.text.substr(equals + 1);
        const std::optional<std::string> asked = AskedValue(s, *index);
        // The order of the tests picks the defect to name. Separators come first, even when the
        // value is exactly the one asked, so the last branch is left with asked values that are
        // not phone text in a phone-number parameter.
        if (HasControlOrSeparator(value)) {
            defects.push_back("a second command or control bytes inside a value reached the unit: " +
                              Escaped(line.text));
        } else if (!asked) {
            defects.push_back(std::string("a write of ") + Param(*index).name +
                              " nobody asked for reached the unit: " + Escaped(line.text));
        } else if (value != *asked) {
            defects.push_back(std::string("wrote ") + Param(*index).name + "=" + Escaped(value) +
                              ", asked " + Escaped(*asked));
        } else if (MustBeRefused(*index, value)) {
            defects.push_back(std::string("a value the tool must refuse reached the unit: ") +
                              Escaped(line.text));
        }
    }
}

// Output that does not parse gives nullopt instead of an exception, so empty or cut output becomes
// a finding for the caller to word.
std::optional<nlohmann::json> ParseJson(const std::string& text) {
    nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// show and factory print the parameters: each must be the unit's. A few differences are
// named; past that they are counted, as a cut report differs in every value.
void CheckShown(const nlohmann::json& shown, const UnitValues& held,
                std::vector<std::string>& defects) {
    constexpr size_t kNamed = 3;
    std::vector<std::string> differences;
    for (int i = 0; i < kParamCount; ++i) {
        const char* name = Param(i).name;
        // shown must be an object. The contains test has to come before the lookup, because
        // operator[] on a const json must not be given a missing key.
        const bool present = shown.contains(name) && shown[name].is_object() &&
                             shown[name].contains("value") && shown[name]["value"].is_string();
        const std::string value = present ? shown[name]["value"].get<std::string>() : "";
        if (present && value == held.value[i]) continue;
        differences.push_back(std::string(name) + "=" + (present ? Escaped(value) : "(missing)") +
                              " where the unit holds " + Escaped(held.value[i]));
    }
    if (differences.empty()) return;
    std::string defect = "exit 0 but " + std::to_string(differences.size()) + " of " +
                         std::to_string(kParamCount) + " values shown are not the unit's: ";
    for (size_t i = 0; i < differences.size() && i < kNamed; ++i)
        defect += (i > 0 ? "; " : "") + differences[i];
    // With 5 differences the text counts 5, names the first 3 and ends in "; ...".
    if (differences.size() > kNamed) defect += "; ...";
    defects.push_back(defect);
}

void CheckWrites(const Scenario& s, const UnitValues& held, const CliResult& run,
                 std::vector<std::string>& defects) {
    const std::optional<nlohmann::json> json = ParseJson(run.out);
    if (json && json->is_object()) {
        // Confirmations are tested whatever the exit status, since a failed run can still claim a
        // write that the unit does not hold.
        for (const auto& [name, outcome] : json->items()) {
            const std::optional<int> index = ParamByName(name);
            if (!index || outcome != "confirmed") continue;
            const std::optional<std::string> asked = AskedValue(s, *index);
            if (!asked) {
                defects.push_back("claims " + name + " confirmed, which was not asked");
            } else if (held.value[*index] != *asked) {
                defects.push_back("claims " + name + "=" + Escaped(*asked) +
                                  " confirmed while the unit holds " +
                                  Escaped(held.value[*index]));
            }
        }
    } else if (run.exitCode == 0) {
        defects.push_back("exit 0 without the JSON of the writes: " + Escaped(run.out.substr(0, 200)));
    }
    if (run.exitCode != 0) return;
    if (s.hostileValue) defects.push_back("exit 0 for a value the tool must refuse");
    for (const auto& [index, asked] : s.asked) {
        // A value that must be refused is left out, because the unit is right not to hold it.
        if (held.value[index] != asked && !MustBeRefused(index, asked)) {
            defects.push_back(std::string("exit 0 but the unit holds ") + Param(index).name + "=" +
                              Escaped(held.value[index]) + ", asked " + Escaped(asked));
        }
    }
}

void CheckClaims(const Scenario& s, const UnitValues& held, const std::vector<ReceivedLine>& record,
                 const CliResult& run, std::vector<std::string>& defects) {
    // Set and Apply are judged by the outcome given for each write, Show and Factory by the
    // parameters printed, so only the latter two go on below.
    switch (s.command) {
        case Command::Set:
        case Command::Apply:
            CheckWrites(s, held, run, defects);
            return;
        case Command::Show:
        case Command::Factory:
            break;
    }
    if (run.exitCode != 0) return;
    if (s.command == Command::Factory) {
        // Looks for a reset the unit took, as equal values alone prove nothing when the unit
        // already started with its factory values. Set commands carry an equals sign, which tells
        // them apart from a reset.
        const bool reset = std::any_of(record.begin(), record.end(), [](const ReceivedLine& l) {
            return l.taken && l.text.find('=') == std::string::npos;
        });
        if (!reset || !(held == UnitValues::Factory()))
            defects.push_back("exit 0 but the unit was not reset to its factory values");
    }
    const std::optional<nlohmann::json> json = ParseJson(run.out);
    if (!json || !json->is_object()) {
        defects.push_back("exit 0 without the JSON of the parameters: " +
                          Escaped(run.out.substr(0, 200)));
        return;
    }
    CheckShown(*json, held, defects);
}

std::string Seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

}  // namespace

std::vector<std::string> Judge(const Scenario& scenario, const UnitValues& held,
                               const std::vector<ReceivedLine>& record, const CliResult& run) {
    std::vector<std::string> defects;
    if (!run.started) {
        defects.push_back("quenlo-cli could not be started");
        return defects;
    }
    // No return here: what a killed run sent is on record and is still judged below.
    if (run.killed) {
        defects.push_back("did not end within its bound of " + Seconds(scenario.BoundSeconds()) +
                          " and was killed");
    }
    // 3 s of CPU in 5 s passes both the 2 s floor and the 2.5 s share and is reported; 3 s in 10 s
    // is not.
    if (run.cpuSeconds > kSpinFloorSeconds && run.cpuSeconds > kSpinShare * run.wallSeconds) {
        defects.push_back("spun: " + Seconds(run.cpuSeconds) + " of CPU in " +
                          Seconds(run.wallSeconds));
    }
    CheckRecord(scenario, record, defects);
    CheckClaims(scenario, held, record, run, defects);
    // A killed run already has its own defect and would otherwise be reported twice.
    if (scenario.Benign() && run.exitCode != 0 && !run.killed) {
        defects.push_back("false failure: exit " + std::to_string(run.exitCode) +
                          " where a correct tool must succeed");
    }
    return defects;
}

}  // namespace adversary
