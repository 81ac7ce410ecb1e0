#include "protocol/RxCollector.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kOk[] = "OK";
constexpr char kReportMarker[] = "Access Point Name:";

// The marker a state awaits besides (or instead of) "OK"; null for the states that await "OK"
// alone and for the idle state.
const char* StateMarker(ExpectState state) {
    switch (state) {
        case EXPECT_AT_LIST:
            return "AT+LIST";
        case EXPECT_REPORT:
            return kReportMarker;
        case EXPECT_IPR:
            return "+IPR:";
        case EXPECT_MODE:
            return "+MODE:";
        case EXPECT_ACTI:
            return "+ACTI:";
        case EXPECT_CPIN:
            return "+CPIN:";
        case EXPECT_CSQ:
            return "+CSQ:";
        case EXPECT_CONFIG_PROMPT:
            return "configure program.";
        default:
            return nullptr;
    }
}

}  // namespace

RxCollector::RxCollector(platform::Event& respEvent) : m_respEvent(respEvent) {}

void RxCollector::Append(size_t count, const char* data) {
    if (count == 0 || data == nullptr) return;
    // More than the window in one piece: only its newest characters can stay.
    if (count > kCapacity) {
        data += count - kCapacity;
        count = kCapacity;
    }
    std::lock_guard lock(m_mutex);
    if (m_length + count > kCapacity) {
        const size_t drop = m_length + count - kCapacity;
        std::memmove(m_text, m_text + drop, m_length - drop);
        m_length -= drop;
    }
    char* tail = m_text + m_length;
    std::memcpy(tail, data, count);
    // Earlier characters hold no NUL already; only the new ones need the blank.
    std::replace(tail, tail + count, '\0', ' ');
    m_length += count;
    m_text[m_length] = '\0';
}

bool RxCollector::Match() {
    std::lock_guard lock(m_mutex);
    const ExpectState state = m_expect.load();
    if (!CompleteLocked(state)) return false;
    // Signalled first: a job that sees EXPECT_NONE may rely on the event being set.
    m_respEvent.Set();
    m_expect.store(EXPECT_NONE);
    return true;
}

bool RxCollector::CompleteLocked(ExpectState state) const {
    switch (state) {
        case EXPECT_AT_LIST:
        case EXPECT_CONFIG_PROMPT:
            return HasLocked(StateMarker(state));
        case EXPECT_OK:
        case EXPECT_OK_2:
        case EXPECT_NOECHO_OK:
            return HasLocked(kOk);
        case EXPECT_REPORT:
            return HasLocked(kReportMarker) && HasLocked(kOk) && m_length > kReportMinLength;
        case EXPECT_IPR:
        case EXPECT_MODE:
        case EXPECT_ACTI:
        case EXPECT_CPIN:
        case EXPECT_CSQ:
            return HasLocked(StateMarker(state)) && HasLocked(kOk);
        default:
            return false;
    }
}

bool RxCollector::HasLocked(const char* marker) const {
    return std::strstr(m_text, marker) != nullptr;
}

void RxCollector::SetExpect(ExpectState state) {
    std::lock_guard lock(m_mutex);
    m_expect.store(state);
}

bool RxCollector::IsIdle() const {
    return m_expect.load() > EXPECT_CONFIG_PROMPT;
}

void RxCollector::Arm(ExpectState state, bool freshText) {
    std::lock_guard lock(m_mutex);
    m_expect.store(state);
    if (freshText) {
        m_length = 0;
        m_text[0] = '\0';
    }
    m_respEvent.ResetEvent();
}

void RxCollector::ResetLength() {
    std::lock_guard lock(m_mutex);
    m_length = 0;
    m_text[0] = '\0';
}

size_t RxCollector::Length() const {
    std::lock_guard lock(m_mutex);
    return m_length;
}

size_t RxCollector::Copy(char* out, size_t outSize) const {
    if (out == nullptr || outSize == 0) return 0;
    std::lock_guard lock(m_mutex);
    const size_t count = std::min(m_length, outSize - 1);
    std::memcpy(out, m_text, count);
    out[count] = '\0';
    return count;
}

std::string RxCollector::Text() const {
    std::lock_guard lock(m_mutex);
    return std::string(m_text, m_length);
}

bool RxCollector::Contains(const char* marker) const {
    if (marker == nullptr) return false;
    std::lock_guard lock(m_mutex);
    return HasLocked(marker);
}

bool RxCollector::ResetIfIdleAndContains(const char* marker) {
    if (marker == nullptr) return false;
    std::lock_guard lock(m_mutex);
    if (!IsIdle() || !HasLocked(marker)) return false;
    m_length = 0;
    m_text[0] = '\0';
    return true;
}
