/*
 * Turns the user's language pick into a language ID; an empty result leaves the choice to the
 * caller.
 */
#include "platform/LanguageChoice.h"

namespace platform {

namespace {

constexpr uint16_t kEnglishLangId = 1033;  // en-US
constexpr uint16_t kChineseLangId = 2052;  // zh-CN

}  // namespace

std::optional<uint16_t> LangIdOf(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::English:
            return kEnglishLangId;
        case LanguageChoice::Chinese:
            return kChineseLangId;
        case LanguageChoice::System:
            break;
    }
    // Reached for System, and for a value outside the enum.
    return std::nullopt;
}

}  // namespace platform
