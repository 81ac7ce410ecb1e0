/*
 * Turns the outcomes of a run into a result word, a written count and a reason per unit, one exit
 * code for the whole run, a text table and a JSON list. The table and the JSON take their result
 * from the same mapping, so they agree on it; the table follows the chosen language while the JSON
 * keeps the English word. Slot outcomes are sorted through one small table that serves both the
 * reasons and the single outcome's text. Nothing here changes a unit's outcome.
 */
#include "cli/FleetSummary.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/CliTexts.h"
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

// The position in kSeverity, so a lower rank is worse: Interrupted is 0 and Ok is 8. A code
// missing from the list would rank 9, behind Ok, and WorstExitCode would pass over it; a new exit
// code therefore needs a place in the list.
size_t SeverityRank(ExitCode code) {
    const auto* found = std::find(std::begin(kSeverity), std::end(kSeverity), code);
    return static_cast<size_t>(found - std::begin(kSeverity));
}

// The widest table a classic terminal shows without wrapping.
constexpr size_t kTableWidth = 80;
// Slot names a reason lists of one outcome before it only counts the rest.
constexpr size_t kNamesListed = 3;

// A spare unit is shown as spare whatever its code, so that test comes before the switch.
// PortNotOpened covers two cases, told apart by deviceGone.
const TextPair& ResultPair(const UnitOutcome& unit) {
    if (unit.spare) return ctxt::kSpare;
    switch (unit.code) {
        case ExitCode::Ok:
            return ctxt::kDone;
        case ExitCode::WriteNotConfirmed:
            return ctxt::kNotConfirmed;
        case ExitCode::NoConfigMode:
            return ctxt::kNoConfigMode;
        case ExitCode::PortNotOpened:
            return unit.deviceGone ? ctxt::kGone : ctxt::kCannotOpen;
        case ExitCode::LoadFailed:
            return ctxt::kNotLoaded;
        case ExitCode::ProfileRefused:
            return ctxt::kProfileRefused;
        case ExitCode::Interrupted:
            return ctxt::kInterrupted;
        case ExitCode::Usage:
        case ExitCode::Failure:
            break;
    }
    return ctxt::kFailed;
}

// The outcomes other than confirmed, in the order the table names them.
struct OtherOutcome {
    SlotOutcome outcome;
    // A reference to a constant in ctxt, not a copy; the constexpr table below needs it to have
    // static storage.
    const TextPair& name;
};
// OutcomeText reads an outcome that is not listed here as confirmed, so a new unconfirmed kind
// must be added to this table.
constexpr OtherOutcome kOtherOutcomes[] = {{SlotOutcome::Refused, ctxt::kRefused},
                                           {SlotOutcome::Unconfirmed, ctxt::kUnconfirmed},
                                           {SlotOutcome::NotSent, ctxt::kNotSent}};

// Names keep the order of the unit's writes, so the first ones listed in a reason are the first
// ones written.
std::vector<std::string> SlotsWith(const UnitOutcome& unit, SlotOutcome outcome) {
    std::vector<std::string> names;
    for (const WriteOutcome& write : unit.writes) {
        if (write.outcome == outcome) names.emplace_back(profile::SlotNameOf(write.slot).name);
    }
    return names;
}

// "1 refused: retry; 5 not sent: baud, key-value, peer-phone (+2)".
std::string UnconfirmedSlotsText(const UnitOutcome& unit, bool chinese) {
    // Stays empty when no write had one of the other outcomes; an outcome without slots adds
    // neither text nor separator.
    std::string text;
    for (const OtherOutcome& other : kOtherOutcomes) {
        const std::vector<std::string> names = SlotsWith(unit, other.outcome);
        if (names.empty()) continue;
        const std::string name = InLanguage(other.name, chinese);
        const std::string count = std::to_string(names.size());
        text += text.empty() ? "" : (chinese ? "；" : "; ");
        // Chinese puts the outcome's name before the count, English the count before the name.
        text += chinese ? name + " " + count + "：" : count + " " + name + ": ";
        for (size_t i = 0; i < names.size() && i < kNamesListed; ++i)
            text += (i == 0 ? "" : ", ") + names[i];
        if (names.size() > kNamesListed)
            text += " (+" + std::to_string(names.size() - kNamesListed) + ")";
    }
    return text;
}

// Names what did not come after the stage reached, not the stage itself: a unit that got to
// ConfigMode is reported as giving no "at" answer, and one past that as giving no report.
const TextPair& StageReason(EntryStage stage) {
    switch (stage) {
        case EntryStage::WaitingForUnit:
            return ctxt::kNoBootPrompt;
        case EntryStage::ConfigMode:
            return ctxt::kNoAtAnswer;
        case EntryStage::AtAnswered:
            break;
    }
    return ctxt::kNoReport;
}

}  // namespace

std::string ResultWord(const UnitOutcome& unit) {
    return ResultPair(unit).english;
}

std::string ResultText(const UnitOutcome& unit, bool chinese) {
    return InLanguage(ResultPair(unit), chinese);
}

const char* OutcomeText(SlotOutcome outcome, bool chinese) {
    for (const OtherOutcome& other : kOtherOutcomes) {
        if (other.outcome == outcome) return InLanguage(other.name, chinese);
    }
    // Reached by Confirmed and ConfirmedByReadBack alike; the reader is not told which of the two
    // it was.
    return InLanguage(ctxt::kConfirmed, chinese);
}

std::string WrittenText(const UnitOutcome& unit, bool chinese) {
    // A factory reset is tested before a save, so a unit asked for a reset shows the reset's
    // result and no count.
    if (unit.factoryAsked) return unit.factoryConfirmed ? InLanguage(ctxt::kFactory, chinese) : "-";
    if (!unit.saved) return "-";
    // Both ways of being confirmed count. With 3 Confirmed, 1 ConfirmedByReadBack, 1 Refused and 1
    // NotSent the text is "4/6".
    const size_t confirmed = SlotsWith(unit, SlotOutcome::Confirmed).size() +
                             SlotsWith(unit, SlotOutcome::ConfirmedByReadBack).size();
    return std::to_string(confirmed) + "/" + std::to_string(unit.writes.size());
}

std::string ReasonText(const UnitOutcome& unit, bool chinese) {
    switch (unit.code) {
        case ExitCode::Ok:
        case ExitCode::Interrupted:
            return {};
        case ExitCode::ProfileRefused:
            return unit.error;
        case ExitCode::PortNotOpened:
            return unit.deviceGone ? InLanguage(ctxt::kUnplugged, chinese) : unit.openFailure;
        case ExitCode::NoConfigMode:
            return InLanguage(StageReason(unit.stage), chinese);
        case ExitCode::LoadFailed:
            // The stale case goes first: after a confirmed reset without a report, that explains
            // more than a cut report or the stage reached.
            if (unit.paramsStale) return InLanguage(ctxt::kNotReadAfterReset, chinese);
            if (unit.reportIncomplete) return InLanguage(ctxt::kReportCut, chinese);
            // A failed load never blames a missing boot prompt: WaitingForUnit is raised to
            // ConfigMode, which gives the "at" reason instead.
            return InLanguage(StageReason(unit.stage == EntryStage::WaitingForUnit
                                              ? EntryStage::ConfigMode
                                              : unit.stage),
                              chinese);
        case ExitCode::WriteNotConfirmed:
            // The reset and the differing read-back are tested first, since the slot list below
            // speaks only of writes.
            if (unit.factoryAsked) return InLanguage(ctxt::kResetNotConfirmed, chinese);
            if (unit.verifyDiffers) return InLanguage(ctxt::kDiffersWhenReadAgain, chinese);
            return UnconfirmedSlotsText(unit, chinese);
        case ExitCode::Usage:
        case ExitCode::Failure:
            break;
    }
    return unit.error;
}

ExitCode WorstExitCode(const std::vector<UnitOutcome>& units) {
    // Without this an empty run would fall through the loop and return Ok.
    if (units.empty()) return ExitCode::Failure;
    ExitCode worst = ExitCode::Ok;
    for (const UnitOutcome& unit : units) {
        // Compares ranks, not the numeric codes. For Ok, WriteNotConfirmed (6) and PortNotOpened
        // (3) the ranks are 8, 7 and 3, so PortNotOpened is returned although its number is lower
        // than 6.
        if (SeverityRank(unit.code) < SeverityRank(worst)) worst = unit.code;
    }
    return worst;
}

std::string FormatSummaryTable(const std::vector<UnitOutcome>& units, bool chinese) {
    // The unit's identity comes first once any unit was identified.
    const bool identified = std::any_of(units.begin(), units.end(),
                                        [](const UnitOutcome& unit) { return unit.identity.has_value(); });
    std::vector<std::vector<std::string>> rows = {
        {InLanguage(ctxt::kPort, chinese), InLanguage(ctxt::kResult, chinese),
         InLanguage(ctxt::kWritten, chinese), InLanguage(ctxt::kReason, chinese)}};
    // The heading and each row below gain the unit column under the same condition, which keeps
    // the columns aligned.
    if (identified) rows[0].insert(rows[0].begin(), InLanguage(ctxt::kUnit, chinese));
    for (const UnitOutcome& unit : units) {
        rows.push_back({unit.port, ResultText(unit, chinese), WrittenText(unit, chinese),
                        ReasonText(unit, chinese)});
        if (!identified) continue;
        const std::string identity = unit.identity.value_or("");
        // A missing identity and an empty one both show as "-".
        rows.back().insert(rows.back().begin(), identity.empty() ? "-" : identity);
    }
    return FormatColumns(rows, kTableWidth);
}

nlohmann::ordered_json SummaryToJson(const std::vector<UnitOutcome>& units) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const UnitOutcome& unit : units) {
        nlohmann::ordered_json written = nlohmann::ordered_json::object();
        for (const WriteOutcome& write : unit.writes)
            written[profile::SlotNameOf(write.slot).name] = SlotOutcomeName(write.outcome);
        // These keys are present for every unit, as is "parameters", which is null when none were
        // read; the other keys appear only when they apply. Seconds are cut, not rounded, to
        // milliseconds: 12.3456 becomes 12345 and then 12.345.
        nlohmann::ordered_json entry = {
            {"port", unit.port},
            {"result", ResultWord(unit)},
            {"exit", ToInt(unit.code)},
            {"seconds", static_cast<double>(static_cast<long>(unit.seconds * 1000)) / 1000},
            {"written", written},
        };
        if (unit.identity) entry["identity"] = profile::IdentityValue(*unit.identity);
        if (unit.factoryAsked) entry["factory"] = unit.factoryConfirmed;
        // Each a parameter file of its own, naming the unit it was read from.
        entry["parameters"] = unit.params ? profile::ParamRowsToJson(*unit.params, unit.identity)
                                          : nlohmann::ordered_json(nullptr);
        if (unit.paramsAfter)
            entry["parameters_after"] = profile::ParamRowsToJson(*unit.paramsAfter, unit.identity);
        if (!unit.error.empty()) entry["error"] = unit.error;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace cli
