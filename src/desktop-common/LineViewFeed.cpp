#include "desktop-common/LineViewFeed.h"

#include <algorithm>

#include "desktop-common/LineViewTexts.h"

namespace desktop {

namespace {

std::string Replaced(const TextPair& text, const std::string& value) {
    std::string result = text.Pick();
    const size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, value);
    return result;
}

std::string DroppedNote(uint64_t dropped) {
    return Replaced(txt::kLineViewDropped, std::to_string(dropped));
}

}  // namespace

LineViewFeed::Change LineViewFeed::Next() {
    trace::WireRecorder::Lines got = m_recorder->LinesFrom(m_next);
    Change change;
    // Lines the history dropped leave the view too; when it dropped all the view held, the
    // view goes on from the oldest line kept.
    if (got.dropped > m_first) {
        change.dropTop = static_cast<int>(std::min(got.dropped, m_next) - m_first);
        m_first = got.dropped;
    }
    m_next = got.first + got.lines.size();
    change.append.reserve(got.lines.size());
    for (std::string& line : got.lines) {
        line.pop_back();  // the line feed: the view's own line break stands for it
        change.append.push_back(std::move(line));
    }

    if (!got.openPort.empty()) {
        change.status = Replaced(txt::kLineViewPortOpen, got.openPort);
    } else {
        change.status = (m_next == 0 ? txt::kLineViewNothingYet : txt::kLineViewPortClosed).Pick();
    }
    if (got.dropped > 0) {
        change.status += '\n';
        change.status += DroppedNote(got.dropped);
    }
    return change;
}

std::string LineViewFeed::HistoryText() const {
    const trace::WireRecorder::Lines all = m_recorder->LinesFrom(0);
    std::string text;
    if (all.dropped > 0) text = DroppedNote(all.dropped) + "\n";
    for (const std::string& line : all.lines) text += line;
    return text;
}

}  // namespace desktop
