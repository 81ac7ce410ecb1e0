#pragma once
// The line view: a window of its own beside the main dialog that shows the wire trace as the
// bytes move (every byte sent and received, stamped, as quenlo-cli --trace writes it), from
// the history a WireRecorder keeps. It may be opened at any time: with the port closed it shows
// what was recorded so far and says that the port is closed.
//
// It pulls the new lines on a short timer while it is shown, never per byte: the recorder's
// writers never wait for the window. Lines the history dropped leave the view too, and a note
// above the lines says how many. Scrolled to its end, the view follows the new lines; scrolled
// up, it stays where the user put it. "Save as…" writes the whole history to a file that only
// this user can read (the trace holds the unit's key value).
//
// GUI thread only.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "desktop-common/LineViewFeed.h"
#include "trace/WireRecorder.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace desktop {

struct Prompts;

class LineViewWindow final : public QWidget {
public:
    // Writes content whole to path, for this user only; false when it could not.
    using Saver = std::function<bool(const QString& path, const std::string& content)>;

    // prompts (the file question, the warning) must outlive the window; parent: the main
    // dialog's window, which the view stays above and goes with.
    LineViewWindow(std::shared_ptr<trace::WireRecorder> recorder, const Prompts& prompts,
                   Saver save, QWidget* parent);

    // Shows the lines recorded since the last look (the timer's work).
    void Refresh();
    // Asks for a file and writes the whole history to it.
    void SaveAs();
    std::string HistoryText() const { return m_feed.HistoryText(); }

    QPlainTextEdit* Lines() const { return m_pText; }
    QLabel* Status() const { return m_pStatus; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Takes count lines out of the top of the view.
    void DropTop(int count);

    LineViewFeed m_feed;
    const Prompts& m_prompts;
    const Saver m_save;
    QPlainTextEdit* m_pText = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pSave = nullptr;
    QTimer m_timer;
};

}  // namespace desktop
