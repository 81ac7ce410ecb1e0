#include "cli/TextColumns.h"

#include <algorithm>

namespace cli {

namespace {

constexpr size_t kGap = 2;
// A last column narrower than this would read as a word per line: it is let past the width.
constexpr size_t kNarrowestWrap = 16;

struct Character {
    size_t bytes = 1;
    size_t columns = 1;
};

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// The character text starts with (text not empty).
Character FirstCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        code = lead & 0x1F;
    }
    if (length > text.size()) return {};
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    return {length, IsWide(code) ? 2u : 1u};
}

// Where the line that starts text may end within width columns: at its last space or after
// its last wide character (Chinese text has no spaces), else after the characters that fit
// (at least one).
size_t LineEnd(std::string_view text, size_t width) {
    size_t columns = 0;
    size_t bytes = 0;
    size_t lastBreak = 0;
    while (bytes < text.size()) {
        const Character c = FirstCharacter(text.substr(bytes));
        if (text[bytes] == ' ') lastBreak = bytes;
        if (columns + c.columns > width) break;
        columns += c.columns;
        bytes += c.bytes;
        if (c.columns == 2) lastBreak = bytes;
    }
    if (bytes == text.size()) return bytes;
    if (lastBreak > 0) return lastBreak;
    return bytes > 0 ? bytes : FirstCharacter(text).bytes;
}

// text broken into lines of at most width columns.
std::vector<std::string> Wrap(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    while (DisplayWidth(text) > width) {
        const size_t end = LineEnd(text, width);
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    lines.emplace_back(text);
    return lines;
}

}  // namespace

size_t DisplayWidth(std::string_view text) {
    size_t columns = 0;
    while (!text.empty()) {
        const Character c = FirstCharacter(text);
        columns += c.columns;
        text.remove_prefix(c.bytes);
    }
    return columns;
}

std::string CutToWidth(std::string_view text, size_t width) {
    size_t columns = 0;
    size_t bytes = 0;
    while (bytes < text.size()) {
        const Character c = FirstCharacter(text.substr(bytes));
        if (columns + c.columns > width) break;
        columns += c.columns;
        bytes += c.bytes;
    }
    return std::string(text.substr(0, bytes));
}

std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, size_t maxWidth) {
    std::vector<size_t> widths;
    for (const std::vector<std::string>& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        size_t column = 0;
        for (size_t i = 0; i + 1 < row.size(); ++i) {
            line += row[i] + std::string(widths[i] - DisplayWidth(row[i]) + kGap, ' ');
            column += widths[i] + kGap;
        }
        const std::string last = row.empty() ? std::string() : row.back();
        const bool wraps = maxWidth > column && maxWidth - column >= kNarrowestWrap;
        const std::vector<std::string> pieces =
            wraps ? Wrap(last, maxWidth - column) : std::vector<std::string>{last};
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) line = std::string(column, ' ');
            line += pieces[i];
            // A row whose last cells are empty ends at its last text.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
    }
    return text;
}

}  // namespace cli
