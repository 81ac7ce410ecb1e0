#pragma once
// The language the user picked for the window, remembered between runs: the system's, or one
// of the two the program speaks.

#include <cstdint>
#include <optional>

namespace platform {

enum class LanguageChoice { System, English, Chinese };

// The language ID the dialog is to use; nothing: the system's.
std::optional<uint16_t> LangIdOf(LanguageChoice choice);

}  // namespace platform
