#include "desktop/LineViewWindow.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/DesktopTexts.h"
#include "desktop/DesktopWindow.h"
#include "desktop/LineViewTexts.h"

namespace desktop {

namespace {

// Wide enough for a trace line with a report's longest value.
constexpr QSize kWantedSize(760, 420);
// Room for the frame around the window and a panel beside it.
constexpr QSize kScreenMargin(40, 80);

// Often enough to read as live, seldom enough to cost nothing while the line is quiet.
constexpr int kRefreshMs = 100;

QString Q(const TextPair& text) {
    return QString::fromUtf8(text.Pick());
}

QString DroppedNote(uint64_t dropped) {
    return Q(txt::kLineViewDropped).replace(QStringLiteral("%s"), QString::number(dropped));
}

}  // namespace

LineViewWindow::LineViewWindow(std::shared_ptr<trace::WireRecorder> recorder,
                               const Prompts& prompts, Saver save, QWidget* parent)
    : QWidget(parent, Qt::Window), m_recorder(std::move(recorder)), m_prompts(prompts),
      m_save(std::move(save)) {
    setObjectName(QStringLiteral("lineView"));
    setWindowTitle(Q(txt::kLineViewTitle));
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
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
    PlaceOnScreen();

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
}

void LineViewWindow::PlaceOnScreen() {
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen()
                                                : QGuiApplication::primaryScreen();
    if (screen == nullptr) return resize(kWantedSize);
    // Wholly on the screen, in its middle, where a window manager would not put it half off.
    const QRect area = screen->availableGeometry();
    resize(kWantedSize.boundedTo(area.size() - kScreenMargin));
    QRect place(QPoint(), size());
    place.moveCenter(area.center());
    move(place.topLeft());
}

void LineViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
    m_timer.start();
}

void LineViewWindow::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void LineViewWindow::Refresh() {
    trace::WireRecorder::Lines got = m_recorder->LinesFrom(m_next);
    ShowStatus(got);
    if (got.lines.empty() && got.dropped <= m_first) return;
    QScrollBar* bar = m_pText->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const int position = bar->value() - DropShown(got.dropped);

    if (!got.lines.empty()) {
        QString text;
        for (const std::string& line : got.lines) {
            if (!text.isEmpty()) text += u'\n';
            // Trace lines are ASCII; the line feed that ends each is the view's line break.
            text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()) - 1);
        }
        m_pText->appendPlainText(text);
        m_next = got.first + got.lines.size();
    }
    bar->setValue(atEnd ? bar->maximum() : std::max(position, 0));
}

int LineViewWindow::DropShown(uint64_t dropped) {
    if (dropped <= m_first) return 0;
    const uint64_t gone = std::min(dropped, m_next) - m_first;
    m_first = dropped;
    if (m_first >= m_next) {
        // All that was shown has gone; the view goes on from the oldest line kept.
        m_pText->clear();
        m_next = m_first;
        return static_cast<int>(gone);
    }
    QTextCursor cursor(m_pText->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(gone));
    cursor.removeSelectedText();
    return static_cast<int>(gone);
}

void LineViewWindow::ShowStatus(const trace::WireRecorder::Lines& got) {
    QString text;
    if (!got.openPort.empty()) {
        text = Q(txt::kLineViewPortOpen)
                   .replace(QStringLiteral("%s"), QString::fromStdString(got.openPort));
    } else {
        const bool nothing = got.first == 0 && got.lines.empty() && m_next == 0;
        text = Q(nothing ? txt::kLineViewNothingYet : txt::kLineViewPortClosed);
    }
    if (got.dropped > 0) text += u'\n' + DroppedNote(got.dropped);
    if (m_pStatus->text() != text) m_pStatus->setText(text);
}

std::string LineViewWindow::HistoryText() const {
    const trace::WireRecorder::Lines all = m_recorder->LinesFrom(0);
    std::string text;
    if (all.dropped > 0) text = DroppedNote(all.dropped).toStdString() + "\n";
    for (const std::string& line : all.lines) text += line;
    return text;
}

void LineViewWindow::SaveAs() {
    if (!m_prompts.saveFileName) return;
    const QString path =
        m_prompts.saveFileName(this, Q(txt::kLineViewSaveAs).remove(u'…'), Q(txt::kTraceFiles));
    if (path.isEmpty()) return;
    if (!m_save(path, HistoryText()) && m_prompts.warn)
        m_prompts.warn(this, Q(txt::kCannotWrite) + path);
}

}  // namespace desktop
