#pragma once
// Pieces of the configuration-report parser. ParseReport and ExtractParam are members of
// CAtCommand (protocol/CAtCommand.h) and are defined in ReportParser.cpp.

// Copies the value that follows a label: skips the label's characters, then spaces while still
// inside span (the characters from the label to the CR LF ending its line). Sets *length to the
// full count of characters left, which may exceed 100 or be 0 or below, and copies at most 100
// of them to out (no terminator is added).
void CopyAfterLabel(const char* labelPos, int span, const char* label, char* out, int* length);

#include <string>
#include <string_view>

// The report with every line end (CR LF, CR, LF or LF CR) written as CR LF, the form the parser
// reads.
std::string ReportWithCrLf(std::string_view report);
