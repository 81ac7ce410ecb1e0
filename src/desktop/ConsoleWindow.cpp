#include "desktop/ConsoleWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "desktop/QtText.h"
#include "desktop/ScreenFit.h"
#include "desktop-common/ConsoleTexts.h"

namespace desktop {

namespace {

// Wide enough for a stamped line with a report's longest value.
constexpr QSize kWantedSize(720, 460);
// Soon enough after a job's end that the buttons seem to wake with it.
constexpr int kLookMs = 100;

}  // namespace

ConsoleWindow::ConsoleWindow(UnitConsole& console, QWidget* parent)
    : QWidget(parent, Qt::Window), m_console(console) {
    setObjectName(QStringLiteral("console"));
    setWindowTitle(Q(txt::kConsoleTitle));
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    m_pText->setUndoRedoEnabled(false);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pCommand = new QLineEdit(this);
    m_pCommand->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pCommand->setPlaceholderText(Q(txt::kConsoleCommandHint));
    m_pSend = new QPushButton(Q(txt::kConsoleSend), this);
    m_pCheck = new QPushButton(Q(txt::kConsoleCheck), this);
    m_pCommand->installEventFilter(this);
    connect(m_pCommand, &QLineEdit::returnPressed, this, [this] { SendTyped(); });
    connect(m_pSend, &QPushButton::clicked, this, [this] { SendTyped(); });
    connect(m_pCheck, &QPushButton::clicked, this, [this] { CheckUnit(); });

    auto* line = new QHBoxLayout;
    line->addWidget(m_pCommand, 1);
    line->addWidget(m_pSend);
    line->addWidget(m_pCheck);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pText, 1);
    layout->addLayout(line);
    setTabOrder(m_pCommand, m_pSend);
    setTabOrder(m_pSend, m_pCheck);
    m_pCommand->setFocus();
    CentreOnScreen(this, kWantedSize);
    m_timer.setInterval(kLookMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    Refresh();
}

void ConsoleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
    m_timer.start();
}

void ConsoleWindow::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pCommand || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    CommandHistory& history = m_console.History();
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
            Recall(history.Older(m_pCommand->text().toStdString()));
            return true;
        case Qt::Key_Down:
            Recall(history.Newer());
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ConsoleWindow::Recall(const std::optional<std::string>& command) {
    // At either end of the history the line stays as it is.
    if (command) m_pCommand->setText(QString::fromStdString(*command));
}

void ConsoleWindow::Refresh() {
    const UnitConsole::State state = m_console.CurrentState();
    const QString status = Q(state == UnitConsole::State::Asking       ? txt::kConsoleAsking
                             : state == UnitConsole::State::JobRunning ? txt::kConsoleJobRunning
                                                                       : txt::kConsoleHelp);
    if (m_pStatus->text() != status) m_pStatus->setText(status);
    m_pSend->setEnabled(state == UnitConsole::State::Ready);
    m_pCheck->setEnabled(state == UnitConsole::State::Ready);
    const std::string text = m_console.TakeText();
    if (text.empty()) return;
    // Each piece ends its line; the view's last line is its last piece's.
    QString added = QString::fromStdString(text);
    if (added.endsWith(u'\n')) added.chop(1);
    m_pText->appendPlainText(added);
    m_pText->moveCursor(QTextCursor::End);
    m_pText->ensureCursorVisible();
}

void ConsoleWindow::SendTyped() {
    const QString typed = m_pCommand->text().trimmed();
    if (typed.isEmpty() || m_console.Busy()) return;
    if (m_console.Send(typed.toStdString())) m_pCommand->clear();
    Refresh();
}

void ConsoleWindow::CheckUnit() {
    if (m_console.Busy()) return;
    m_console.Check();
    Refresh();
}

}  // namespace desktop
