#include "protocol/RxCollector.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char kAnnouncement[] = "AT+LIST";

// Blanks [at, at + count) of text with NUL bytes.
void Blank(std::string& text, size_t at, size_t count) {
    std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), count, '\0');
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
    if (m_expect.load() != EXPECT_AT_LIST) return false;
    if (AnswerTextLocked().find(kAnnouncement) == std::string::npos) return false;
    // Signalled first: a job that sees EXPECT_NONE may rely on the event being set.
    m_respEvent.Set();
    m_expect.store(EXPECT_NONE);
    return true;
}

std::string RxCollector::AnswerTextLocked() const {
    std::string text(m_text, m_length);
    std::string_view echo(m_sent);
    // Compared without its line end, so the echo is found whatever line end follows it in the
    // received text.
    while (!echo.empty() && (echo.back() == '\r' || echo.back() == '\n'))
        echo.remove_suffix(1);
    if (echo.empty()) return text;
    for (size_t at = text.find(echo); at != std::string::npos;
         at = text.find(echo, at + echo.size())) {
        Blank(text, at, echo.size());
    }
    // The echo's beginning at the very end: the rest of it is still on its way.
    for (size_t part = std::min(echo.size() - 1, text.size()); part > 0; --part) {
        if (std::string_view(text).substr(text.size() - part) == echo.substr(0, part)) {
            Blank(text, text.size() - part, part);
            break;
        }
    }
    return text;
}

void RxCollector::SetExpect(ExpectState state) {
    std::lock_guard lock(m_mutex);
    m_expect.store(state);
}

bool RxCollector::IsIdle() const {
    return m_expect.load() != EXPECT_AT_LIST;
}

void RxCollector::Arm(ExpectState state, bool freshText) {
    std::lock_guard lock(m_mutex);
    m_expect.store(state);
    if (freshText) EmptyLocked();
    m_sent.clear();
    m_respEvent.ResetEvent();
}

void RxCollector::NoteSent(const char* data, size_t count) {
    if (data == nullptr) return;
    std::lock_guard lock(m_mutex);
    // With 500 bytes noted and 40 offered, 12 are taken. The inner min keeps the unsigned
    // subtraction from wrapping.
    m_sent.append(data, std::min(count, kSentCapacity - std::min(m_sent.size(), kSentCapacity)));
}

void RxCollector::EmptyLocked() {
    m_length = 0;
    m_text[0] = '\0';
}

void RxCollector::ResetLength() {
    std::lock_guard lock(m_mutex);
    EmptyLocked();
}
