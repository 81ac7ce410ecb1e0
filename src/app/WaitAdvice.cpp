/*
 * Start records the wait and its start time, and the other methods compare the caller's clock with
 * them. Title can be asked repeatedly and changes nothing, while TakeLogAdvice sets a flag that
 * keeps it silent until the next Start.
 */
#include "app/WaitAdvice.h"

#include <cstdio>

#include "texts/Texts.h"

namespace {

// format with the title (when given) and the seconds in their places.
std::string Format(const char* format, const std::string* title, unsigned seconds) {
    // Longer text is cut to 511 bytes and stays terminated.
    char text[512] = {};
    if (title != nullptr) {
        std::snprintf(text, sizeof text, format, title->c_str(), seconds);
    } else {
        std::snprintf(text, sizeof text, format, seconds);
    }
    return text;
}

}  // namespace

void WaitAdvice::Start(UnitWait what, uint64_t nowMs, uint32_t adviceAfterMs) {
    m_wait = what;
    m_adviceAfterMs = adviceAfterMs;
    m_startMs = nowMs;
    m_bAdvised = false;
}

unsigned WaitAdvice::SecondsWaited(uint64_t nowMs) const {
    // A time before the start counts as 0, and part seconds are dropped: 3999 ms gives 3.
    return static_cast<unsigned>((nowMs > m_startMs ? nowMs - m_startMs : 0) / 1000);
}

bool WaitAdvice::AdviceDue(uint64_t nowMs) const {
    // Inclusive: started at 1000 with 20000 to wait, advice is due from 21000 on.
    return nowMs >= m_startMs + m_adviceAfterMs;
}

std::optional<std::string> WaitAdvice::Title(const std::string& caption, uint64_t nowMs) const {
    if (!m_wait) return std::nullopt;
    const unsigned seconds = SecondsWaited(nowMs);
    const bool prompt = *m_wait == UnitWait::BootPrompt;
    if (AdviceDue(nowMs)) {
        const TextPair& advice = prompt ? txt::kNoPromptTitle : txt::kNoAtAnswerTitle;
        return Format(advice.Pick(), &caption, seconds);
    }
    if (!prompt) return caption;
    return Format(txt::kWaitingForUnit.Pick(), &caption, seconds);
}

std::string WaitAdvice::TakeLogAdvice(uint64_t nowMs, bool ended) {
    // With ended set, the advice comes however short the wait was, unless already given.
    if (!m_wait || m_bAdvised || (!ended && !AdviceDue(nowMs))) return {};
    m_bAdvised = true;
    const TextPair& advice =
        *m_wait == UnitWait::BootPrompt ? txt::kNoPromptAdvice : txt::kNoAtAnswerAdvice;
    return Format(advice.Pick(), nullptr, SecondsWaited(nowMs));
}
