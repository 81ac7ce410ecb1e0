#include "ports/DemoPort.h"

#include <atomic>
#include <cctype>

namespace ports {

namespace {

std::atomic<bool> g_offered{false};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

bool NamesDemoPort(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return SameIgnoringCase(text, kDemoPortEntry) || SameIgnoringCase(text, kDemoPortName);
}

bool DemoPortOffered() {
    return g_offered.load();
}

void OfferDemoPort(bool offered) {
    g_offered.store(offered);
}

}  // namespace ports
