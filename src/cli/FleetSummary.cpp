#include "cli/FleetSummary.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/TextColumns.h"
#include "profile/SlotNames.h"

namespace cli {

namespace {

// Worst first.
constexpr ExitCode kSeverity[] = {ExitCode::Interrupted,
                                  ExitCode::Failure,
                                  ExitCode::Usage,
                                  ExitCode::PortNotOpened,
                                  ExitCode::NoConfigMode,
                                  ExitCode::LoadFailed,
                                  ExitCode::ProfileRefused,
                                  ExitCode::WriteNotConfirmed,
                                  ExitCode::Ok};

size_t SeverityRank(ExitCode code) {
    const auto* found = std::find(std::begin(kSeverity), std::end(kSeverity), code);
    return static_cast<size_t>(found - std::begin(kSeverity));
}

std::string WrittenText(const UnitOutcome& unit) {
    if (unit.factoryAsked) return unit.factoryConfirmed ? "factory settings" : "-";
    std::string text;
    for (const WriteOutcome& write : unit.writes) {
        if (!text.empty()) text += ", ";
        text += profile::SlotNameOf(write.slot).name;
        if (write.outcome != SlotOutcome::Confirmed)
            text += std::string(" (") + SlotOutcomeName(write.outcome) + ")";
    }
    return text.empty() ? "-" : text;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

std::string ResultWord(const UnitOutcome& unit) {
    if (unit.spare) return "spare";
    switch (unit.code) {
        case ExitCode::Ok:
            return "done";
        case ExitCode::WriteNotConfirmed:
            return "not confirmed";
        case ExitCode::NoConfigMode:
            return "no configuration mode";
        case ExitCode::PortNotOpened:
            return unit.deviceGone ? "gone" : "cannot open";
        case ExitCode::LoadFailed:
            return "not loaded";
        case ExitCode::Interrupted:
            return "interrupted";
        case ExitCode::ProfileRefused:
            return "profile refused";
        case ExitCode::Usage:
        case ExitCode::Failure:
            break;
    }
    return "failed";
}

ExitCode WorstExitCode(const std::vector<UnitOutcome>& units) {
    if (units.empty()) return ExitCode::Failure;
    ExitCode worst = ExitCode::Ok;
    for (const UnitOutcome& unit : units) {
        if (SeverityRank(unit.code) < SeverityRank(worst)) worst = unit.code;
    }
    return worst;
}

std::string FormatSummaryTable(const std::vector<UnitOutcome>& units) {
    std::vector<std::vector<std::string>> rows = {{"PORT", "RESULT", "WRITTEN", "TIME"}};
    for (const UnitOutcome& unit : units)
        rows.push_back({unit.port, ResultWord(unit), WrittenText(unit), SecondsText(unit.seconds)});
    return FormatColumns(rows);
}

nlohmann::ordered_json SummaryToJson(const std::vector<UnitOutcome>& units) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const UnitOutcome& unit : units) {
        nlohmann::ordered_json written = nlohmann::ordered_json::object();
        for (const WriteOutcome& write : unit.writes)
            written[profile::SlotNameOf(write.slot).name] = SlotOutcomeName(write.outcome);
        nlohmann::ordered_json entry = {
            {"port", unit.port},
            {"result", ResultWord(unit)},
            {"exit", ToInt(unit.code)},
            {"seconds", static_cast<double>(static_cast<long>(unit.seconds * 1000)) / 1000},
            {"written", written},
        };
        if (unit.factoryAsked) entry["factory"] = unit.factoryConfirmed;
        entry["parameters"] =
            unit.params ? profile::ParamRowsToJson(*unit.params) : nlohmann::ordered_json(nullptr);
        if (!unit.error.empty()) entry["error"] = unit.error;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace cli
