#pragma once
// The window programs' arguments for the built-in demo unit, taken out of the command line
// before the window framework reads the rest: --demo chooses the unit in the port box, and
// each --demo-option VALUE (or --demo-option=VALUE) is passed to the unit.

#include <string>
#include <string_view>
#include <vector>

#include "sim/SimCommandLine.h"

namespace apps {

struct DemoArguments {
    bool chosen = false;  // --demo
    SimOptions unit;
    std::string error;  // not empty: a usage error
};

// Removes the demo arguments from argv (argc shrinks) and parses the unit's options.
inline DemoArguments TakeDemoArguments(int& argc, char** argv) {
    constexpr std::string_view kOption = "--demo-option";
    DemoArguments taken;
    std::vector<std::string> values;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--demo") {
            taken.chosen = true;
        } else if (arg == kOption) {
            if (i + 1 == argc) {
                taken.error = "--demo-option needs a value";
                return taken;
            }
            values.emplace_back(argv[++i]);
        } else if (arg.starts_with(kOption) && arg[kOption.size()] == '=') {
            values.emplace_back(arg.substr(kOption.size() + 1));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    ParseDemoOptions(values, taken.unit, taken.error);
    return taken;
}

}  // namespace apps
