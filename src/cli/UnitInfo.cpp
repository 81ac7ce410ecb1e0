/*
 * Turns what is known of a unit, and its answers to commands, into output: aligned rows for
 * reading, or JSON. The JSON functions write a fixed set of keys in a fixed order, with null for a
 * value that is absent, so a reader can tell "not known" from a missing key.
 */
#include "cli/UnitInfo.h"

#include "cli/TextColumns.h"
#include "params/DeviceText.h"
#include "protocol/CommandExchange.h"
#include "trace/Timestamp.h"

namespace cli {

namespace {

// Both branches name the JSON type because the conditional needs one common type; a bare nullptr
// would not match the string.
nlohmann::ordered_json OrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string FormatUnitInfo(const identity::UnitInfo& info, bool chinese) {
    std::vector<std::vector<std::string>> rows;
    for (const identity::InfoRow& row : identity::UnitInfoRows(info, chinese))
        rows.push_back({row.name, row.value});
    // No width is given, so a long value stays on its line instead of being wrapped.
    return FormatColumns(rows);
}

nlohmann::ordered_json UnitInfoToJson(const identity::UnitInfo& info) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["firmware"] = OrNull(info.firmware);
    json["identification"] = OrNull(info.identification);
    json["sim"] = OrNull(info.simState);
    if (info.signal) {
        nlohmann::ordered_json signal = nlohmann::ordered_json::object();
        signal["rssi"] = info.signal->rssi;
        // A signal can be known without its dbm or its word: rssi is then still written, and the
        // others become null one by one.
        signal["dbm"] = info.signal->dbm ? nlohmann::ordered_json(*info.signal->dbm)
                                         : nlohmann::ordered_json(nullptr);
        signal["quality"] = info.signal->word.empty() ? nlohmann::ordered_json(nullptr)
                                                      : nlohmann::ordered_json(info.signal->word);
        json["signal"] = signal;
    } else {
        json["signal"] = nullptr;
    }
    json["activation"] = OrNull(info.activation);
    return json;
}

nlohmann::ordered_json AskAnswerToJson(const AskAnswer& answer) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["command"] = answer.command;
    json["read_only"] = answer.readOnly;
    json["result"] = AskResultName(answer.result);
    // Null when the answer holds no time of sending.
    json["sent"] = answer.sentAt ? nlohmann::ordered_json(trace::FormatTimestamp(*answer.sentAt, 3))
                                 : nlohmann::ordered_json(nullptr);
    // Made an array from the start: a default JSON value is null, and an answer without lines must
    // give [].
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const CommandExchange::HeardLine& line : answer.lines) {
        nlohmann::ordered_json heard = nlohmann::ordered_json::object();
        heard["at"] = trace::FormatTimestamp(line.at, 3);
        heard["text"] = DecodeDeviceLines(line.text);
        lines.push_back(heard);
    }
    json["lines"] = lines;
    return json;
}

}  // namespace cli
