#pragma once
// A command being put together in a fixed buffer of 255 characters and a terminator. A piece
// that does not fit, or a text value that is too long or holds a control character, spoils the
// command: it is then refused whole rather than sent cut short.

#include <cstddef>
#include <string>
#include <string_view>

class CommandText {
public:
    static constexpr size_t kMaxLength = 255;
    static constexpr size_t kMaxValueLength = 100;

    // A fixed part of the command, taken as it stands.
    CommandText& Literal(std::string_view text);
    // A text value from the user: at most 100 characters, no control characters and no ";"
    // (which would end the command and start another on many units).
    CommandText& Value(std::string_view text);
    // A signed decimal number.
    CommandText& Number(long value);

    bool Valid() const { return m_valid; }
    const char* Data() const { return m_text; }
    size_t Length() const { return m_length; }

    // True when text holds no byte below 0x20 and no DEL; 8-bit characters are allowed.
    static bool IsPlainText(std::string_view text);
    // True when text may stand as a value inside a command: plain text without ";".
    static bool IsSafeValue(std::string_view text);
    // text for a message: every control byte written as \xHH, so that it cannot act on the
    // terminal that shows it.
    static std::string Escaped(std::string_view text);

private:
    bool m_valid = true;
    size_t m_length = 0;
    char m_text[kMaxLength + 1] = {};
};
