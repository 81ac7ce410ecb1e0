/*
 * Turns a system-clock time into local calendar text, cut to whole microseconds and then to the
 * number of fraction digits asked for.
 */
#include "trace/Timestamp.h"

#include <cstdio>
#include <ctime>

namespace trace {

std::string FormatTimestamp(std::chrono::system_clock::time_point when, int fractionDigits) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(when.time_since_epoch());
    const std::time_t seconds =
        static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    long fraction = static_cast<long>(sinceEpoch.count() % 1000000);
    if (fraction < 0) fraction += 1000000;
    std::tm local{};
    // Fills the caller's own tm, not a shared static one as localtime may.
    localtime_r(&seconds, &local);
    char text[64];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    if (fractionDigits > 0) {
        const int digits = fractionDigits > 6 ? 6 : fractionDigits;
        long scaled = fraction;
        // Cuts, never rounds: 589793 at 3 digits becomes 589.
        for (int i = digits; i < 6; ++i)
            scaled /= 10;
        // Zero-padding keeps the place value: 4200 microseconds at 3 digits gives ".004".
        std::snprintf(text + length, sizeof text - length, ".%0*ld", digits, scaled);
    }
    return text;
}

}  // namespace trace
