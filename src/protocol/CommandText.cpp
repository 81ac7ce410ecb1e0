#include "protocol/CommandText.h"

#include <charconv>
#include <cstring>

CommandText& CommandText::Literal(std::string_view text) {
    if (!m_valid) return *this;
    // Compared with the room left, so a huge size cannot wrap a sum: with 250 characters held, 5
    // more fit and 6 do not.
    if (text.size() > kMaxLength - m_length) {
        m_valid = false;
        return *this;
    }
    std::memcpy(m_text + m_length, text.data(), text.size());
    m_length += text.size();
    m_text[m_length] = '\0';
    return *this;
}

CommandText& CommandText::Value(std::string_view text) {
    if (text.size() > kMaxValueLength || !IsSafeValue(text)) m_valid = false;
    return Literal(text);
}

CommandText& CommandText::Number(long value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error != std::errc{}) {
        m_valid = false;
        return *this;
    }
    return Literal(std::string_view(digits, static_cast<size_t>(end - digits)));
}

bool CommandText::IsSafeValue(std::string_view text) {
    return IsPlainText(text) && text.find(';') == std::string_view::npos;
}

std::string CommandText::Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

bool CommandText::IsPlainText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}
