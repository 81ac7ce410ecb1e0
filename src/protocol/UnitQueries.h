#pragma once
// The read-only queries of the command set that tell who a unit is and how it fares, and the
// test of a command typed by a user (the console): a known read-only query changes nothing on
// the unit; anything else may, and is treated as a write.

#include <optional>
#include <string_view>
#include <vector>

#include "protocol/CAtCommand.h"

class CSerial;

// What a query asks.
enum class UnitQuery { Identification, Version, Firmware, SimState, Signal, Activation };

struct UnitQueryInfo {
    UnitQuery query;
    const char* text;  // as typed and as the builder sends it, without its line end
    bool (CAtCommand::*send)(CSerial& port);
};

// The queries in the order a check of the unit asks them: ati, at+ver, AT+CGMR, at+cpin?,
// at+csq, AT+ACTI?.
const std::vector<UnitQueryInfo>& IdentityQueries();

// The known query or probe typed exactly as the command set spells it (letter case is part of a
// command), with an optional line end; nothing for any other text. "at" and "at+cfun?" are read
// only as well.
std::optional<bool (CAtCommand::*)(CSerial&)> ReadOnlyBuilderFor(std::string_view typed);

// Why typed cannot go to the unit as one command line; None when it can: it begins with "AT"
// (either case), holds no control character and no ";", and is at most 100 characters long.
enum class TypedProblem { None, NotAt, Unsafe, TooLong };
TypedProblem TypedCommandProblem(std::string_view typed);
