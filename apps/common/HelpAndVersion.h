#pragma once
// The answers every Quenlo program gives to --help and --version, before it starts anything
// else: they work without a display or a port and leave nothing behind.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace apps {

inline constexpr const char* kLicenseLine =
    "Free software under the MIT License, without any warranty.";

// Whether any argument after the program's name is one of names, as written.
inline bool Asked(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : names) {
            if (std::strcmp(argv[i], name) == 0) return true;
        }
    }
    return false;
}

// The help on --help or -h, or "program version" and the licence on --version; nothing when
// neither was asked.
inline std::optional<std::string> HelpOrVersionText(int argc, char** argv, const char* program,
                                                    const char* version, const char* help) {
    if (Asked(argc, argv, {"--help", "-h"})) return std::string(help);
    if (Asked(argc, argv, {"--version"}))
        return std::string(program) + " " + version + "\n" + kLicenseLine + "\n";
    return std::nullopt;
}

// Prints HelpOrVersionText to standard output; true when it did, and the program then ends
// with success.
inline bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* version,
                                const char* help) {
    const std::optional<std::string> text = HelpOrVersionText(argc, argv, program, version, help);
    if (text) std::fputs(text->c_str(), stdout);
    return text.has_value();
}

}  // namespace apps
