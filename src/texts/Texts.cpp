#include "texts/Texts.h"

#include <cstdio>

std::atomic<bool> g_bChinese{false};

bool IsChineseLangId(uint16_t langId) {
    // Chinese in the People's Republic, Taiwan and Hong Kong; Singapore and Macau read English.
    return langId == 2052 || langId == 1028 || langId == 3076;
}

std::string FormatWithText(const char* format, const std::string& text) {
    const int length = std::snprintf(nullptr, 0, format, text.c_str());
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, text.c_str());
    out.resize(static_cast<size_t>(length));
    return out;
}
