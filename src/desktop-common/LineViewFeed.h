#pragma once
// What a window's line view must change to show a WireRecorder's history as it grows, the same
// in every window: the lines to take out of its top (those the history dropped), the lines to
// add at its end, and the status above them (the port open or closed, how many earlier lines
// were dropped), in the dialog's language. The window's toolkit only applies the change, and
// keeps the user's place while doing so.
//
// Window thread only; the recorder's writers never wait for it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trace/WireRecorder.h"

namespace desktop {

class LineViewFeed {
public:
    explicit LineViewFeed(std::shared_ptr<trace::WireRecorder> recorder)
        : m_recorder(std::move(recorder)) {}

    struct Change {
        int dropTop = 0;                  // lines to take out of the top of the view
        std::vector<std::string> append;  // lines to add at its end, without their line feeds
        std::string status;               // UTF-8
    };
    // What was recorded since the last call, as a change to the view: the first call gives
    // the whole history. dropTop is at most the lines the view holds.
    Change Next();
    // Forgets what the view holds (its window was made again): the next call gives it all.
    void Restart() { m_first = m_next = 0; }

    // The whole history as a saved file holds it: the note of dropped lines first.
    std::string HistoryText() const;

private:
    const std::shared_ptr<trace::WireRecorder> m_recorder;
    uint64_t m_first = 0;  // the number of the view's first line
    uint64_t m_next = 0;   // the number of the line after its last
};

}  // namespace desktop
