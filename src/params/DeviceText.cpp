/*
 * Converts text between the unit's bytes and UTF-8 through platform::ConvertText. Decoding tries
 * the encodings in a fixed order and reports which one worked; UnitEncoding applies that to the
 * whole parameter table to settle on one encoding, which can then be passed to the two-argument
 * DecodeDeviceText and to EncodeDeviceText. Plain ASCII skips conversion throughout.
 */
#include "params/DeviceText.h"

#include <algorithm>
#include <cstring>

#include "platform/TextConversion.h"

namespace {

// The order matters to DecodeDeviceText: Latin-1 accepts any bytes, so an encoding placed after it
// would never be tried.
constexpr DeviceEncoding kEncodings[] = {DeviceEncoding::Utf8, DeviceEncoding::Gb18030,
                                         DeviceEncoding::Latin1};

}  // namespace

bool IsPlainAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80u) == 0; });
}

DeviceText DecodeDeviceText(std::string_view bytes) {
    if (IsPlainAscii(bytes)) return {std::string(bytes), DeviceEncoding::Utf8};
    // In order of preference; Latin-1 gives every byte a character, so the loop always ends.
    for (const DeviceEncoding encoding : kEncodings) {
        // For the first entry this converts UTF-8 to UTF-8, which serves as the check that the
        // bytes are valid.
        if (auto text = platform::ConvertText(bytes, DeviceEncodingName(encoding), "UTF-8"))
            return {std::move(*text), encoding};
    }
    return {std::string(bytes), DeviceEncoding::Latin1};  // no iconv at all: as it came
}

DeviceEncoding UnitEncoding(const ParamEntry (&table)[PARAM_SLOTS]) {
    DeviceEncoding unit = DeviceEncoding::Utf8;
    for (int slot = 0; slot < PARAM_COUNT; ++slot) {
        const char* value = table[slot].value;
        const DeviceEncoding encoding =
            DecodeDeviceText(std::string_view(value, strnlen(value, sizeof table[slot].value)))
                .encoding;
        // GB18030 settles the matter at once, while Latin-1 is only remembered, since a later slot
        // may still decode as GB18030.
        if (encoding == DeviceEncoding::Gb18030) return encoding;
        if (encoding == DeviceEncoding::Latin1) unit = encoding;
    }
    return unit;
}

DeviceText DecodeDeviceText(std::string_view bytes, DeviceEncoding encoding) {
    // Plain ASCII is reported as Utf8 whatever encoding was asked for, so the result's encoding
    // can differ from the argument.
    if (IsPlainAscii(bytes)) return {std::string(bytes), DeviceEncoding::Utf8};
    if (auto text = platform::ConvertText(bytes, DeviceEncodingName(encoding), "UTF-8"))
        return {std::move(*text), encoding};
    return DecodeDeviceText(bytes);
}

std::string DecodeDeviceLines(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        // Without an LF, find returns npos and min picks the last index, so the rest is taken
        // whole: "ab\ncd" is cut into 3 and 2 bytes. The loop condition keeps size() - 1 from
        // wrapping around. No GB18030 character contains an LF byte, so a cut never splits one.
        const size_t end = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
        text += DecodeDeviceText(bytes.substr(0, end)).text;
        bytes.remove_prefix(end);
    }
    return text;
}

std::optional<std::string> EncodeDeviceText(std::string_view text, DeviceEncoding encoding) {
    if (IsPlainAscii(text)) return std::string(text);
    return platform::ConvertText(text, "UTF-8", DeviceEncodingName(encoding));
}

const char* DeviceEncodingName(DeviceEncoding encoding) {
    switch (encoding) {
        case DeviceEncoding::Gb18030:
            return "GB18030";
        case DeviceEncoding::Latin1:
            return "ISO-8859-1";
        case DeviceEncoding::Utf8:
            break;
    }
    return "UTF-8";
}

// The match is exact: "utf-8" in lower case gives nothing.
std::optional<DeviceEncoding> DeviceEncodingFromName(std::string_view name) {
    for (const DeviceEncoding encoding : kEncodings) {
        if (name == DeviceEncodingName(encoding)) return encoding;
    }
    return std::nullopt;
}
