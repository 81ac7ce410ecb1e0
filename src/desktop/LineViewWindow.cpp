/*
 * Shows a wire trace in a read-only text window and saves its history to a file. Showing the
 * window refreshes it and starts a timer; on each tick Refresh asks the feed what changed, drops
 * old lines from the top, appends new ones and restores the scroll position. Hiding it stops the
 * timer. Saving takes its text from the feed, not from the widget.
 */
#include "desktop/LineViewWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/DesktopTexts.h"
#include "desktop/DesktopWindow.h"
#include "desktop/QtText.h"
#include "desktop/ScreenFit.h"
#include "desktop-common/LineViewTexts.h"

namespace desktop {

namespace {

// Wide enough for a trace line with a report's longest value.
constexpr QSize kWantedSize(760, 420);

// Often enough to read as live, seldom enough to cost nothing while the line is quiet.
constexpr int kRefreshMs = 100;

}  // namespace

LineViewWindow::LineViewWindow(std::shared_ptr<trace::WireRecorder> recorder,
                               const Prompts& prompts, Saver save, QWidget* parent)
    : QWidget(parent, Qt::Window), m_feed(std::move(recorder)), m_prompts(prompts),
      m_save(std::move(save)) {
    setObjectName(QStringLiteral("lineView"));
    setWindowTitle(Q(txt::kLineViewTitle));
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    // An undo stack would hold on to the text this view keeps adding and removing.
    m_pText->setUndoRedoEnabled(false);
    // One trace line, one line of the view: the scroll position counts lines.
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pSave = new QPushButton(Q(txt::kLineViewSaveAs), this);
    connect(m_pSave, &QPushButton::clicked, this, [this] { SaveAs(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pText, 1);
    layout->addLayout(buttons);
    CentreOnScreen(this, kWantedSize);

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
}

void LineViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fills the view at once instead of one timer interval later.
    Refresh();
    m_timer.start();
}

void LineViewWindow::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void LineViewWindow::Refresh() {
    LineViewFeed::Change change = m_feed.Next();
    const QString status = QString::fromStdString(change.status);
    if (m_pStatus->text() != status) m_pStatus->setText(status);
    if (change.dropTop == 0 && change.append.empty()) return;
    QScrollBar* bar = m_pText->verticalScrollBar();
    // Read before the text changes, because dropping and appending move the maximum. Also true
    // when all lines fit.
    const bool atEnd = bar->value() >= bar->maximum();
    // The line the user reads moves up with the lines taken out above it.
    const int position = bar->value() - change.dropTop;
    // Drops before appending: DropTop may clear the whole view, which would take the new lines
    // too.
    DropTop(change.dropTop);
    if (!change.append.empty()) {
        QString text;
        for (const std::string& line : change.append) {
            if (!text.isEmpty()) text += u'\n';
            // Trace lines are ASCII.
            text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        }
        m_pText->appendPlainText(text);
    }
    bar->setValue(atEnd ? bar->maximum() : std::max(position, 0));
}

void LineViewWindow::DropTop(int count) {
    if (count <= 0) return;
    // With 5 blocks and count 5, only four NextBlock steps exist and the last line would stay.
    if (count >= m_pText->blockCount()) return m_pText->clear();
    QTextCursor cursor(m_pText->document());
    cursor.movePosition(QTextCursor::Start);
    // The selection ends at the start of the first kept line, so the line breaks go too.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
    cursor.removeSelectedText();
}

void LineViewWindow::SaveAs() {
    if (!m_prompts.saveFileName) return;
    const QString path =
        m_prompts.saveFileName(this, Q(txt::kLineViewSaveAs).remove(u'…'), Q(txt::kTraceFiles),
                               QString());
    if (path.isEmpty()) return;
    // The history is fetched after the file question is answered; a cancelled one writes nothing.
    if (!m_save(path, HistoryText()) && m_prompts.warn)
        m_prompts.warn(this, Q(txt::kCannotWrite) + path);
}

}  // namespace desktop
