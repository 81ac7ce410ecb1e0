#pragma once
// Conversion of text between character sets by the C library (iconv), so that no table of
// characters lives in the program.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// text, read in character set from, written in character set to (iconv's names: "UTF-8",
// "GB18030", "ISO-8859-1"). Nothing when a set is unknown, when text holds a sequence that is
// not valid or not complete in from, or a character that to cannot hold.
std::optional<std::string> ConvertText(std::string_view text, const char* from, const char* to);

}  // namespace platform
