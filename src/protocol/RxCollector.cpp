#include "protocol/RxCollector.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char kOk[] = "OK";
constexpr char kReportMarker[] = "Access Point Name:";

bool Has(std::string_view text, const char* marker) {
    return text.find(marker) != std::string_view::npos;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The report's closing "OK": a line of its own after the line of "Access Point Name:", so that
// neither an earlier "OK" nor an "OK" inside a value ends the report early.
bool HasReportEnd(std::string_view text) {
    const size_t marker = text.find(kReportMarker);
    if (marker == std::string_view::npos) return false;
    const size_t lineEnd = text.find_first_of("\r\n", marker);
    if (lineEnd == std::string_view::npos) return false;
    for (size_t ok = text.find(kOk, lineEnd); ok != std::string_view::npos;
         ok = text.find(kOk, ok + 1)) {
        const size_t after = ok + std::strlen(kOk);
        if (IsLineEnd(text[ok - 1]) && after < text.size() && IsLineEnd(text[after])) return true;
    }
    return false;
}

// Blanks [at, at + count) of text with NUL bytes.
void Blank(std::string& text, size_t at, size_t count) {
    std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), count, '\0');
}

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
    if (state > EXPECT_CONFIG_PROMPT) return false;
    const std::string answer = AnswerTextLocked();
    switch (state) {
        case EXPECT_AT_LIST:
        case EXPECT_CONFIG_PROMPT:
            return Has(answer, StateMarker(state));
        case EXPECT_OK:
        case EXPECT_OK_2:
        case EXPECT_NOECHO_OK:
            return Has(answer, kOk);
        case EXPECT_REPORT:
            return m_length > kReportMinLength && HasReportEnd(answer);
        case EXPECT_IPR:
        case EXPECT_MODE:
        case EXPECT_ACTI:
        case EXPECT_CPIN:
        case EXPECT_CSQ:
            return Has(answer, StateMarker(state)) && Has(answer, kOk);
        default:
            return false;
    }
}

std::string RxCollector::AnswerTextLocked() const {
    std::string text(m_text, m_length);
    std::string_view echo(m_sent);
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
    return m_expect.load() > EXPECT_CONFIG_PROMPT;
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
