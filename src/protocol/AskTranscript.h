#pragma once
// A console's text for one answer, the same in the command line and in the windows: the
// command with the time it went out, each line the unit sent with its arrival time, then the
// result named ("AT+APN=CMNET: OK").

#include <string>

#include "protocol/AskAnswer.h"

// The result's name in the language given.
const char* AskResultText(AskResult result, bool chinese);
// "2027-01-02 09:26:53.589  >> at+csq", "... 09:26:53.601  << +CSQ: 24,99", "at+csq: OK", each
// line ended by "\n"; the unit's lines raw, with no control byte that could act on a terminal.
std::string FormatAskAnswer(const AskAnswer& answer, bool chinese);
