#pragma once
// A word as this system's command shell reads it back unchanged, for a command line the user
// pastes: on POSIX systems for sh and its kin, on Windows for cmd.exe and the programs' own
// reading of their command line. One file per system, chosen by the build.

#include <string>
#include <string_view>

namespace platform {

// word as it is when it holds only characters the shell treats as plain, otherwise quoted.
// POSIX: in single quotes, a quote inside as '\''. Windows: in double quotes, a quote inside
// as \" and the backslashes before a quote (or the closing one) doubled; "%" is left as it
// is, as cmd.exe leaves a name it does not know.
std::string QuoteForShell(std::string_view word);

}  // namespace platform
