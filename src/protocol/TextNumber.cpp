/*
 * Reads a number from the start of a text in one pass, checking the limit before each digit is
 * added; the pointer overload only handles null and forwards.
 */
#include "protocol/TextNumber.h"

#include <climits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

long NumberOfText(const char* text) {
    if (text == nullptr) return 0;
    return NumberOfText(std::string_view(text));
}

long NumberOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated towards the sign's side so that LONG_MIN is reachable without overflow.
    long number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            if (number < (LONG_MIN + digit) / 10) return LONG_MIN;
            number = number * 10 - digit;
        } else {
            // With a 32-bit long, 214748364 followed by 7 gives 2147483647, while 8 lowers the
            // bound to 214748363 and returns LONG_MAX.
            if (number > (LONG_MAX - digit) / 10) return LONG_MAX;
            number = number * 10 + digit;
        }
    }
    return number;
}
