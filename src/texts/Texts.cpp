#include "texts/Texts.h"

std::atomic<bool> g_bChinese{false};

bool IsChineseLangId(uint16_t langId) {
    // Chinese in the People's Republic, Taiwan and Hong Kong; Singapore and Macau read English.
    return langId == 2052 || langId == 1028 || langId == 3076;
}
