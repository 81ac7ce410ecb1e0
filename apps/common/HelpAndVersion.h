#pragma once
// The answers every Quenlo program gives to --help and --version, before it starts anything
// else: they work without a display or a port and leave nothing behind.

#include <cstdio>
#include <cstring>
#include <initializer_list>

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

// Prints help on --help or -h, or "program version" and the licence on --version, to
// standard output; true when it did, and the program then ends with success.
inline bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* version,
                                const char* help) {
    if (Asked(argc, argv, {"--help", "-h"})) {
        std::fputs(help, stdout);
        return true;
    }
    if (Asked(argc, argv, {"--version"})) {
        std::printf("%s %s\n%s\n", program, version, kLicenseLine);
        return true;
    }
    return false;
}

}  // namespace apps
