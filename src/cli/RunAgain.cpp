/*
 * Rebuilds a run's words around a new set of ports and turns a list of words into one shell line.
 * RunAgainArgs walks the words once: PortOptionOf tells which to drop, ValueFollows which carry a
 * value that must be copied unread, and the rest pass through. ShellCommand works on any such list
 * and shares no state with it.
 */
#include "cli/RunAgain.h"

#include <algorithm>
#include <array>

#include "platform/ShellQuoting.h"

namespace cli {

namespace {

// The options that choose the ports, and whether each takes a value.
struct PortOption {
    std::string_view name;
    bool takesValue;
};
constexpr std::array<PortOption, 4> kPortOptions = {{{"--port", true},
                                                      {"--all", false},
                                                      {"--wait-ports", true},
                                                      {"--wait-timeout", true}}};
// The other options that take a value: their value is copied whatever it reads like.
constexpr std::array<std::string_view, 4> kValueOptions = {"--log-dir", "--trace", "--lang",
                                                           "--timeout"};

// Null means the word is no port option. The '=' test keeps a longer option with the same
// beginning apart: "--portable" does not match "--port".
const PortOption* PortOptionOf(std::string_view word) {
    for (const PortOption& option : kPortOptions) {
        if (word == option.name) return &option;
        // "--port=/dev/pts/3" holds its value.
        if (option.takesValue && word.size() > option.name.size() && word.starts_with(option.name) &&
            word[option.name.size()] == '=')
            return &option;
    }
    return nullptr;
}

bool ValueFollows(std::string_view word) {
    return std::find(kValueOptions.begin(), kValueOptions.end(), word) != kValueOptions.end();
}

}  // namespace

std::vector<std::string> RunAgainArgs(const std::vector<std::string>& args,
                                      const std::vector<std::string>& ports) {
    std::vector<std::string> again;
    for (const std::string& port : ports) {
        again.emplace_back("--port");
        again.push_back(port);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (const PortOption* option = PortOptionOf(args[i])) {
            // In "--port A --all", i steps onto A here and the loop then moves on to "--all".
            // "--port=A" differs from the bare name, so no further word is skipped.
            if (option->takesValue && args[i] == option->name) ++i;  // and its value
            continue;
        }
        again.push_back(args[i]);
        // In "--log-dir --all" the second word is a folder name; copied here, it is not dropped as
        // a port option.
        if (ValueFollows(args[i]) && i + 1 < args.size()) again.push_back(args[++i]);
    }
    return again;
}

std::string ShellCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += platform::QuoteForShell(word);
    }
    return line;
}

}  // namespace cli
