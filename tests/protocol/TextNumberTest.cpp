/*
 * Checks that NumberOfText reads the decimal number at the start of a text: leading blanks and one
 * sign are accepted, reading stops at the first other character, no number gives 0, and values out
 * of range end at LONG_MAX or LONG_MIN.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "protocol/TextNumber.h"

namespace {

struct NumberCase {
    const char* text;
    long number;
};

TEST(NumberOfText, LeadingDecimalNumber) {
    const NumberCase cases[] = {
        {"9600", 9600},
        {"  42abc", 42},
        {"\t-7", -7},
        {"+15", 15},
        {"COM3", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"1 2", 1},
        {"007", 7},
        {"3.9", 3},
        {"9223372036854775807", LONG_MAX},
        {"99999999999999999999999", LONG_MAX},
        {"-9223372036854775808", LONG_MIN},
        {"-99999999999999999999999", LONG_MIN},
    };
    static_assert(sizeof(long) == 8, "the saturation cases assume a 64-bit long");
    for (const NumberCase& c : cases) {
        EXPECT_EQ(NumberOfText(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(NumberOfText(std::string_view(c.text)), c.number) << '"' << c.text << '"';
    }
}

TEST(NumberOfText, NullAndUnterminatedViews) {
    EXPECT_EQ(NumberOfText(static_cast<const char*>(nullptr)), 0);
    const std::string digits = "12345";
    // The view covers only "12" of "12345", so reading must stop at the view's length.
    EXPECT_EQ(NumberOfText(std::string_view(digits.data(), 2)), 12);
}

}  // namespace
