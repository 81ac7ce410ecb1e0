#pragma once
// The console window of the Qt window: a window of its own beside the main dialog where the
// user types one AT command at a time (Enter or Send) or presses "Check the unit", and reads
// the unit's answers raw with their time stamps, each result named (UnitConsole). Send and
// Check are grey while an ask or another job of the dialog's is under way, and the line above
// the transcript says so; what the dialog refuses is said in the transcript. Up and Down in the
// command line walk the commands entered in this run, as in a terminal (CommandHistory).
//
// GUI thread only.

#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "desktop-common/UnitConsole.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace desktop {

class ConsoleWindow final : public QWidget {
public:
    // console must outlive the window; parent: the main dialog's window, which the console
    // stays above and goes with.
    ConsoleWindow(UnitConsole& console, QWidget* parent);

    // Shows the console's new text and greys the buttons while nothing can be sent (the
    // timer's work too, while the window is shown).
    void Refresh();
    // Sends the typed command; the line is emptied once it went to the dialog.
    void SendTyped();
    void CheckUnit();

    QPlainTextEdit* Transcript() const { return m_pText; }
    QLineEdit* CommandLine() const { return m_pCommand; }
    QPushButton* SendButton() const { return m_pSend; }
    QPushButton* CheckButton() const { return m_pCheck; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The command line's Up and Down.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the history's command into the command line, the cursor at its end.
    void Recall(const std::optional<std::string>& command);

    UnitConsole& m_console;
    QLabel* m_pStatus = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QLineEdit* m_pCommand = nullptr;
    QPushButton* m_pSend = nullptr;
    QPushButton* m_pCheck = nullptr;
    QTimer m_timer;
};

}  // namespace desktop
