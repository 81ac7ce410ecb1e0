#pragma once
// The number of a text: leading white space, an optional sign, then decimal digits up to the
// first other character. 0 when there are no digits (or text is null). Saturates at the
// limits of long instead of overflowing.

#include <string_view>

long NumberOfText(const char* text);
long NumberOfText(std::string_view text);
