#include "protocol/UnitQueries.h"

#include "protocol/CommandText.h"

namespace {

std::string_view WithoutLineEnd(std::string_view typed) {
    while (!typed.empty() && (typed.back() == '\r' || typed.back() == '\n'))
        typed.remove_suffix(1);
    return typed;
}

}  // namespace

const std::vector<UnitQueryInfo>& IdentityQueries() {
    static const std::vector<UnitQueryInfo> queries = {
        {UnitQuery::Identification, "ati", &CAtCommand::AtIdentify},
        {UnitQuery::Version, "at+ver", &CAtCommand::AtVer},
        {UnitQuery::Firmware, "AT+CGMR", &CAtCommand::AtCgmr},
        {UnitQuery::SimState, "at+cpin?", &CAtCommand::AtCpinQuery},
        {UnitQuery::Signal, "at+csq", &CAtCommand::AtCsq},
        {UnitQuery::Activation, "AT+ACTI?", &CAtCommand::AtActiQuery},
    };
    return queries;
}

std::optional<bool (CAtCommand::*)(CSerial&)> ReadOnlyBuilderFor(std::string_view typed) {
    const std::string_view command = WithoutLineEnd(typed);
    for (const UnitQueryInfo& info : IdentityQueries()) {
        if (command == info.text) return info.send;
    }
    if (command == "at") return &CAtCommand::AtTest;
    if (command == "at+cfun?") return &CAtCommand::AtCfunQuery;
    return std::nullopt;
}

TypedProblem TypedCommandProblem(std::string_view typed) {
    const std::string_view command = WithoutLineEnd(typed);
    if (command.size() < 2 || (command[0] != 'a' && command[0] != 'A') ||
        (command[1] != 't' && command[1] != 'T'))
        return TypedProblem::NotAt;
    if (!CommandText::IsSafeValue(command)) return TypedProblem::Unsafe;
    if (command.size() > CommandText::kMaxValueLength) return TypedProblem::TooLong;
    return TypedProblem::None;
}
