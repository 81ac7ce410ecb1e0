#pragma once
// The unit's texts are bytes in whatever character set the system that configured it used:
// units set up on Chinese systems hold GBK (alarm messages, for instance). The program shows
// text as UTF-8, so every text from the unit is decoded before it reaches the form, the log or
// the command line's output, and a text written back is encoded again, without loss either
// way: valid UTF-8 stays as it is; other bytes are read as GB18030 (which contains GBK) when
// that decodes them, else byte for byte as Latin-1, which decodes anything.

#include <optional>
#include <string>
#include <string_view>

#include "params/ParamTable.h"

enum class DeviceEncoding { Utf8, Gb18030, Latin1 };

struct DeviceText {
    std::string text;  // UTF-8
    DeviceEncoding encoding = DeviceEncoding::Utf8;
};

DeviceText DecodeDeviceText(std::string_view bytes);
// The character set of one unit, decided from all its texts at once (slots 0 to 30 of its
// parameter table): GB18030 when any of them is not valid UTF-8 and decodes as GB18030 (one
// such text tells that the unit was set up in GBK, so that a text that happens to be valid
// UTF-8 in it, "水" as CB AE, is GBK as well); Latin-1 when one decodes as neither; else UTF-8.
DeviceEncoding UnitEncoding(const ParamEntry (&table)[PARAM_SLOTS]);
// bytes decoded in encoding; when they are not valid in it, as DecodeDeviceText decodes them.
DeviceText DecodeDeviceText(std::string_view bytes, DeviceEncoding encoding);
// Decodes each line (up to and including its LF) on its own, so one line's odd bytes do not
// change how the others read.
std::string DecodeDeviceLines(std::string_view bytes);
// The bytes that decode to text in encoding; nothing when encoding cannot hold one of its
// characters (or text is not UTF-8).
std::optional<std::string> EncodeDeviceText(std::string_view text, DeviceEncoding encoding);
// True when bytes are 7-bit: the same in every encoding.
bool IsPlainAscii(std::string_view bytes);

// The encoding's name as iconv and the command line's JSON spell it, and back.
const char* DeviceEncodingName(DeviceEncoding encoding);
std::optional<DeviceEncoding> DeviceEncodingFromName(std::string_view name);
