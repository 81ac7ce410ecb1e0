// The configuration-report parser: CAtCommand::ParseReport and ExtractParam, and CopyAfterLabel.
#include "params/ReportParser.h"

#include <algorithm>
#include <cstring>

#include "protocol/CAtCommand.h"

namespace {

constexpr int32_t kResetTag = 31;
// Indexes 6 and 7 carry three characters after the value that are not part of it.
constexpr int kUnitSuffixLength = 3;

void ResetTable(ParamEntry (&table)[PARAM_SLOTS]) {
    for (ParamEntry& entry : table) {
        std::strcpy(entry.value, kParamMissing);
        entry.tag = kResetTag;
    }
}

void SetLabel(ParamEntry& entry, const char* label) {
    std::strncpy(entry.label, label, sizeof entry.label - 1);
    entry.label[sizeof entry.label - 1] = '\0';
}

// The first of "CSD", "Client", "Server", "TRANS" in the device's text decides the short word.
void MapWorkMode(char (&value)[PARAM_VALUE_CHARS + 1]) {
    static constexpr struct {
        const char* word;
        const char* shortWord;
    } kWords[] = {{"CSD", "CSD"}, {"Client", "SMSCLI"}, {"Server", "SMSSER"}, {"TRANS", "TRNS"}};
    for (const auto& mapping : kWords) {
        if (std::strstr(value, mapping.word) != nullptr) std::strcpy(value, mapping.shortWord);
    }
}

// Data bits, parity and stop bits: the first, third and last character. A text of fewer than
// three characters has no third character and is kept as sent.
void CondenseSerialMode(char (&value)[PARAM_VALUE_CHARS + 1]) {
    const size_t length = std::strlen(value);
    if (length < 3) return;
    const char condensed[4] = {value[0], value[2], value[length - 1], '\0'};
    std::memcpy(value, condensed, sizeof condensed);
}

}  // namespace

void CopyAfterLabel(const char* labelPos, int span, const char* label, char* out, int* length) {
    int i = static_cast<int>(std::strlen(label));
    while (i < span && labelPos[i] == ' ')
        ++i;
    *length = span - i;
    const int count = std::clamp(*length, 0, PARAM_VALUE_CHARS);
    if (count > 0) std::memcpy(out, labelPos + i, static_cast<size_t>(count));
}

bool CAtCommand::ExtractParam(const char* labelPos, int span, char* out, int* length,
                              ParamIndex index) {
    const char* label = ParamLabel(index);
    if (label == nullptr) return true;
    CopyAfterLabel(labelPos, span, label, out, length);
    if (index == PARAM_HEX_SMS || index == PARAM_BYTE_INTERVAL) *length -= kUnitSuffixLength;
    return true;
}

bool CAtCommand::ParseReport(const char* report, ParamEntry (&table)[PARAM_SLOTS]) {
    ResetTable(table);
    if (report == nullptr) report = "";
    for (int k = 0; k < PARAM_COUNT; ++k) {
        const char* label = ParamLabel(k);
        ParamEntry& entry = table[k];
        SetLabel(entry, label);
        const char* found = std::strstr(report, label);
        if (found == nullptr) continue;
        const char* lineEnd = std::strstr(found, "\r\n");
        if (lineEnd == nullptr) continue;

        char buffer[PARAM_VALUE_CHARS + 1] = {};
        int length = 0;
        ExtractParam(found, static_cast<int>(lineEnd - found), buffer, &length,
                     static_cast<ParamIndex>(k));
        if (length < 1) length = 0;
        if (length > PARAM_VALUE_CHARS) return false;
        std::memcpy(entry.value, buffer, static_cast<size_t>(length));
        entry.value[length] = '\0';

        if (k == PARAM_WORK_MODE) MapWorkMode(entry.value);
        if (k == PARAM_SERIAL_MODE) CondenseSerialMode(entry.value);
    }
    return true;
}

std::string ReportWithCrLf(std::string_view report) {
    std::string out;
    out.reserve(report.size() + report.size() / 16);
    for (size_t i = 0; i < report.size(); ++i) {
        const char c = report[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        // A pair of different line-end characters is one line end.
        const char other = c == '\r' ? '\n' : '\r';
        if (i + 1 < report.size() && report[i + 1] == other) ++i;
        out += "\r\n";
    }
    return out;
}
