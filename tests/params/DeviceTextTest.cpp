// The unit's texts as the program shows them, and back to the unit's own bytes.

#include "params/DeviceText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    DeviceEncoding encoding;
};

const DecodeCase kDecodeCases[] = {
    {"Ascii", "SMSCLI 8N1", "SMSCLI 8N1", DeviceEncoding::Utf8},
    {"Utf8StaysAsItIs", "\xE4\xB8\xAD\xE6\x96\x87 alarm", "中文 alarm", DeviceEncoding::Utf8},
    {"GbkIsReadAsGb18030", "\xD6\xD0\xCE\xC4 alarm", "中文 alarm", DeviceEncoding::Gb18030},
    {"FourByteGb18030", "\x81\x30\x81\x30", "\xC2\x80", DeviceEncoding::Gb18030},
    // A lone 0xFF is neither: every byte becomes the character of the same number.
    {"OtherBytesAreLatin1", "caf\xE9\xFF", "caf\xC3\xA9\xC3\xBF", DeviceEncoding::Latin1},
    {"CutGbkIsLatin1", "ok\xD6", "ok\xC3\x96", DeviceEncoding::Latin1},
};

class DeviceTextDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DeviceTextDecodeTest, DecodesWithoutLossAndEncodesBackToTheSameBytes) {
    const DecodeCase& c = GetParam();
    const DeviceText shown = DecodeDeviceText(c.bytes);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.encoding, c.encoding);
    EXPECT_EQ(EncodeDeviceText(shown.text, shown.encoding), std::optional<std::string>(c.bytes));
    EXPECT_EQ(DeviceEncodingFromName(DeviceEncodingName(c.encoding)), c.encoding);
}

INSTANTIATE_TEST_SUITE_P(DeviceText, DeviceTextDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DeviceTextTest, EachLineOfAReportIsDecodedOnItsOwn) {
    EXPECT_EQ(DecodeDeviceLines("Alarm:\xD6\xD0\r\nName:caf\xE9\r\nOK\r\n"),
              "Alarm:中\r\nName:caf\xC3\xA9\r\nOK\r\n");
    EXPECT_EQ(DecodeDeviceLines("no end \xD6\xD0"), "no end 中");
    EXPECT_EQ(DecodeDeviceLines(""), "");
}

TEST(DeviceTextTest, AnEncodingThatCannotHoldTheTextGivesNothing) {
    EXPECT_EQ(EncodeDeviceText("中", DeviceEncoding::Latin1), std::nullopt);
    EXPECT_EQ(EncodeDeviceText("中", DeviceEncoding::Gb18030), std::optional<std::string>("\xD6\xD0"));
    EXPECT_EQ(EncodeDeviceText("plain", DeviceEncoding::Latin1), std::optional<std::string>("plain"));
    EXPECT_EQ(DeviceEncodingFromName("EBCDIC"), std::nullopt);
}

// One character set per unit: a single text that only GBK reads makes every text GBK, also one
// that happens to be valid UTF-8 ("水" is CB AE in GBK, "ˮ" in UTF-8).
TEST(DeviceTextTest, OneTextInGbkMakesTheWholeUnitGbk) {
    ParamEntry table[PARAM_SLOTS] = {};
    std::strcpy(table[PARAM_KEY_VALUE].value, "\xCB\xAE");
    std::strcpy(table[PARAM_RETRY].value, "3");
    EXPECT_EQ(UnitEncoding(table), DeviceEncoding::Utf8);
    EXPECT_EQ(DecodeDeviceText(table[PARAM_KEY_VALUE].value, UnitEncoding(table)).text, "ˮ");

    std::strcpy(table[PARAM_ALARM_MESSAGE_1].value, "\xD6\xD0\xCE\xC4");  // 中文
    EXPECT_EQ(UnitEncoding(table), DeviceEncoding::Gb18030);
    EXPECT_EQ(DecodeDeviceText(table[PARAM_KEY_VALUE].value, UnitEncoding(table)).text, "水");
    EXPECT_EQ(EncodeDeviceText("水位", UnitEncoding(table)),
              std::optional<std::string>("\xCB\xAE\xCE\xBB"));
}

}  // namespace
