#include "platform/ShellQuoting.h"

#include <algorithm>

namespace platform {

namespace {

// Characters that neither cmd.exe nor a program reading its command line treats specially.
bool IsPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@+=:,./\\-").find(c) != std::string_view::npos;
}

}  // namespace

std::string QuoteForShell(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), IsPlain)) return std::string(word);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes stand for themselves except before a quote, where each is doubled.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace platform
