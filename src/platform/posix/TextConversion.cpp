#include "platform/TextConversion.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

// One conversion descriptor for one call; closed on every path.
class Converter {
public:
    Converter(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

}  // namespace

std::optional<std::string> ConvertText(std::string_view text, const char* from, const char* to) {
    Converter converter(from, to);
    if (!converter.Valid()) return std::nullopt;
    std::string in(text);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    std::string out;
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(converter.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        // E2BIG only asks for another round; anything else is text that does not convert.
        if (done == static_cast<size_t>(-1) && errno != E2BIG) return std::nullopt;
    }
    // Flushes a stateful encoder's closing sequence (none for the sets used here).
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(converter.Get(), nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

}  // namespace platform
