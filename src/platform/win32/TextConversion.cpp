// Text conversion on Windows: through UTF-16 with the system's code pages, so that no table of
// characters lives in the program.

#include "platform/TextConversion.h"

#include <windows.h>

#include <cstring>

namespace platform {

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

struct CodePage {
    const char* name;
    UINT number;
};

// The character sets the program converts between, by their iconv names.
constexpr CodePage kCodePages[] = {
    {"UTF-8", CP_UTF8}, {"GB18030", kGb18030}, {"GBK", kGbk}, {"ISO-8859-1", 28591}};

// GB18030 where the system has it; otherwise GBK, its two-byte part, which holds every
// character a unit's texts use (its four-byte sequences then do not convert, and say so).
UINT Gb18030OrGbk() {
    static const UINT page = IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
    return page;
}

std::optional<UINT> CodePageOf(const char* name) {
    for (const CodePage& page : kCodePages) {
        if (_stricmp(page.name, name) != 0) continue;
        return page.number == kGb18030 ? Gb18030OrGbk() : page.number;
    }
    return std::nullopt;
}

std::optional<std::wstring> ToWide(std::string_view text, UINT page) {
    if (text.empty()) return std::wstring();
    // Invalid input fails instead of turning into replacement characters. Latin-1 maps every
    // byte and takes no such flag.
    const DWORD flags = page == 28591 ? 0 : MB_ERR_INVALID_CHARS;
    const int size = MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::optional<std::string> FromWide(const std::wstring& wide, UINT page) {
    if (wide.empty()) return std::string();
    // UTF-8 and GB18030 hold every character; for the others a character without a place
    // must fail, not become '?'.
    const bool complete = page == CP_UTF8 || page == kGb18030;
    const DWORD flags = page == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, complete ? nullptr : &lost);
    if (size <= 0 || lost) return std::nullopt;
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<std::string> ConvertText(std::string_view text, const char* from, const char* to) {
    const std::optional<UINT> fromPage = CodePageOf(from);
    const std::optional<UINT> toPage = CodePageOf(to);
    if (!fromPage || !toPage) return std::nullopt;
    const std::optional<std::wstring> wide = ToWide(text, *fromPage);
    if (!wide) return std::nullopt;
    return FromWide(*wide, *toPage);
}

}  // namespace platform
