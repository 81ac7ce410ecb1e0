// The main form in its Qt window: every control of the template with its kind, text and place,
// the two languages, the tab order, the key value's limit, the log pane and the About box.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <string>
#include <vector>

#include "QtFormFixture.h"
#include "res/ControlIds.h"
#include "platform/dialog/DialogConstants.h"
#include "res/Resources.h"

namespace qttest {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

class QtMainFormTest : public QtFormFixture {};

// qobject_cast gives null for a null pointer as well as for a wrong class, so a missing widget
// counts as a mismatch.
bool IsWidgetOfKind(QWidget* w, const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::PushButton:
            return qobject_cast<QPushButton*>(w) != nullptr;
        case ControlKind::CheckBox:
            return qobject_cast<QCheckBox*>(w) != nullptr;
        case ControlKind::Static:
        case ControlKind::Icon:
            return qobject_cast<QLabel*>(w) != nullptr;
        case ControlKind::GroupBox:
            return qobject_cast<QGroupBox*>(w) != nullptr;
        case ControlKind::ComboBox: {
            auto* combo = qobject_cast<QComboBox*>(w);
            return combo != nullptr && combo->isEditable();
        }
        case ControlKind::Edit:
            // One template kind maps to two Qt classes: the multi-line style bit asks for a
            // QPlainTextEdit, its absence for a QLineEdit.
            return (c.style & platform::kStyleMultiLine) != 0
                       ? qobject_cast<QPlainTextEdit*>(w) != nullptr
                       : qobject_cast<QLineEdit*>(w) != nullptr;
    }
    return false;
}

// The text a control shows, whatever its kind.
std::string ShownText(QWidget* w) {
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdString();
    // QAbstractButton covers push buttons and check boxes alike; a group box does not derive from
    // it and needs its own branch.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    // Other widgets, among them the multi-line log pane, and a null pointer give an empty string.
    return {};
}

std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

TEST_F(QtMainFormTest, EveryControlHasItsKindStyleAndPlaceInDialogUnits) {
    ASSERT_TRUE(StartDialog());
    const platform::DialogTemplate& form = *res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    QWidget* window = view().Window();
    EXPECT_EQ(window->windowTitle().toStdString(), "QuenloV1.2.1");

    // The classic rule, worked out here from the window's font.
    const QFontMetrics metrics(window->font());
    // Average width of the 52 letters, rounded to the nearest pixel: dividing by 26 gives twice
    // the average, and adding 1 before halving rounds up. An advance of 390 gives 15, then 16 / 2
    // = 8; an advance of 364 gives 14, then 15 / 2 = 7.
    const int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int baseY = metrics.height();
    // Horizontal units are quarters of baseX and vertical ones eighths of baseY. With baseX 7, the
    // form's width of 363 units is 2541 / 4 = 635.25, so 635 pixels.
    const auto px = [](int du, int base, int div) {
        return static_cast<int>(std::lround(du * base / static_cast<double>(div)));
    };
    EXPECT_EQ(window->size(), QSize(px(363, baseX, 4), px(294, baseY, 8)));

    for (const ControlTemplate& c : form.controls) {
        // IDC_STATIC does not tell one control from another, so these cannot be checked by ID; the
        // "ms" label among them is searched for by its text below.
        if (c.id == IDC_STATIC) continue;
        SCOPED_TRACE(c.id);
        QWidget* w = widget(c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsWidgetOfKind(w, c));
        EXPECT_TRUE(w->isVisible());
        // Width and height are differences of rounded edges, not rounded sizes, so controls that
        // touch in dialog units also touch in pixels. With baseX 7, x 3 and width 3 the edges are
        // 5.25 and 10.5, rounded to 5 and 11: the width is 6, while rounding 5.25 directly would
        // give 5.
        const QRect expected(px(c.x, baseX, 4), px(c.y, baseY, 8),
                             px(c.x + c.width, baseX, 4) - px(c.x, baseX, 4),
                             px(c.y + c.height, baseY, 8) - px(c.y, baseY, 8));
        EXPECT_EQ(w->pos(), expected.topLeft());
        EXPECT_EQ(w->width(), expected.width());
        if (c.kind == ControlKind::ComboBox) {
            // The template's height is the open list's; closed it is one row of a combo box.
            EXPECT_LT(w->height(), expected.height());
            // The key-read list must hold two entries whatever its template lists; the other combo
            // boxes hold exactly the template's items.
            EXPECT_EQ(Items(qobject_cast<QComboBox*>(w)).size(),
                      c.id == IDC_COMBO_KEYREAD ? 2u : c.items.size());
            // Filling the list must not select an entry: a new form shows empty combo boxes.
            EXPECT_EQ(qobject_cast<QComboBox*>(w)->currentText(), "");
        } else if (c.kind == ControlKind::Static) {
            // Labels may grow downwards to show a taller mixed-script line whole.
            EXPECT_GE(w->height(), expected.height());
        } else {
            EXPECT_EQ(w->height(), expected.height());
        }
        // Qt::TabFocus is one bit of the policy, so the mask also accepts policies that add click
        // focus. The comparison works both ways: a control without the style must not be reachable
        // by Tab.
        const bool tabStop = (c.style & platform::kStyleTabStop) != 0;
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, tabStop);
    }
    // The unnamed "ms" label is there too.
    bool unitShown = false;
    for (QLabel* label : window->findChildren<QLabel*>())
        unitShown |= label->text() == "ms";
    EXPECT_TRUE(unitShown);

    EXPECT_TRUE(widget<QPushButton>(IDOK)->isDefault());
    EXPECT_FALSE(widget<QPushButton>(IDCANCEL)->isDefault());
    auto* log = widget<QPlainTextEdit>(IDC_EDIT_LOG);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(widget<QComboBox>(IDC_COMBO_PORT)->lineEdit()->text(), "");
}

TEST_F(QtMainFormTest, TabOrderIsTemplateOrder) {
    ASSERT_TRUE(StartDialog());
    const platform::DialogTemplate& form = *res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    std::vector<QWidget*> expected;
    for (const ControlTemplate& c : form.controls) {
        if ((c.style & platform::kStyleTabStop) != 0) expected.push_back(widget(c.id));
    }
    // Walk Qt's focus chain from the first tab stop, keeping the controls' own widgets.
    std::vector<QWidget*> chain;
    QWidget* w = expected.front();
    // The chain is a ring, so the walk ends on returning to the first stop. The size bound ends it
    // early once more widgets are collected than expected, which is already enough to fail the
    // comparison.
    do {
        // The ring also passes through widgets that are not template controls, such as the line
        // edits inside editable combo boxes; these are skipped.
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != expected.front() && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

// The texts are compared with toStdString(), which gives UTF-8, so the literals must be UTF-8 too.
struct LabelCase {
    int id;
    std::string english;
    std::string chinese;
};

TEST_F(QtMainFormTest, FormIsRelabelledInEnglishAndKeepsChineseOnAChineseSystem) {
    const LabelCase cases[] = {
        {1014, "Serial Operation", "串口操作"},
        {1015, "COM:", "串口号："},
        {1022, "SMS Center(if empty set value as the SIM's center number)",
         "短信中心号码(若为空则用SIM卡中心号码)："},
        {1005, "HEX SMS:", "HEX短信方式"},
        {1001, "Open", "打开串口"},
        {IDOK, "Save", "保存配置"},
        {1026, "Factory", "恢复出厂配值"},
        {1032, "Key Value:", "Key值："},
    };
    for (const uint16_t langId : {kEnglish, kChinese}) {
        SCOPED_TRACE(langId);
        ASSERT_TRUE(StartDialog(langId));
        const bool zh = langId == kChinese;
        for (const LabelCase& c : cases) {
            EXPECT_EQ(ShownText(widget(c.id)), zh ? c.chinese : c.english) << c.id;
        }
        const std::vector<std::string> keyRead = zh ? std::vector<std::string>{"不允许", "允许"}
                                                    : std::vector<std::string>{"Disable", "Enable"};
        EXPECT_EQ(Items(widget<QComboBox>(IDC_COMBO_KEYREAD)), keyRead);
        EXPECT_EQ(view().Window()->windowTitle().toStdString(), "QuenloV1.2.1");
        // Without this, the next StartDialog would construct the new dialog while the old one
        // still exists, because the old one is released only on assignment.
        DestroyDialog();
    }
}

TEST_F(QtMainFormTest, KeyValueTakesTenTypedCharactersButKeepsALongerValueSet) {
    ASSERT_TRUE(StartDialog());
    auto* key = widget<QLineEdit>(IDC_EDIT_KEYVALUE);
    // Twelve characters are typed; the last two must be dropped at the limit of ten.
    Retype(IDC_EDIT_KEYVALUE, "0123456789AB");
    EXPECT_EQ(key->text(), "0123456789");
    QTest::keyClick(key, Qt::Key_Z);
    EXPECT_EQ(key->text(), "0123456789");

    // A value the program sets (the device's) is shown whole, and the user can shorten it.
    m_dialog->m_editKeyValue.SetWindowText("ABCDEFGHIJKL");
    EXPECT_EQ(key->text(), "ABCDEFGHIJKL");
    key->setFocus();
    // Moves the caret to the end without selecting, so Backspace removes just the final L.
    key->end(false);
    QTest::keyClick(key, Qt::Key_Backspace);
    EXPECT_EQ(key->text(), "ABCDEFGHIJK");
    // Eleven characters are left, still over the limit, so typing stays refused although one was
    // deleted.
    QTest::keyClick(key, Qt::Key_Z);
    EXPECT_EQ(key->text(), "ABCDEFGHIJK");
}

TEST_F(QtMainFormTest, LogPaneScrollsToItsEndAndTakesTheFocus) {
    ASSERT_TRUE(StartDialog());
    EXPECT_EQ(widget(IDC_EDIT_LOG), view().Window()->focusWidget());
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    // Takes the focus off the log pane, where it starts, so that the last check proves AddLog
    // brought it back.
    widget(IDC_EDIT_KEYVALUE)->setFocus();
    m_dialog->AddLog(lines);
    auto* log = widget<QPlainTextEdit>(IDC_EDIT_LOG);
    // Equality also shows that the pane was empty before, and that the text reads back with its CR
    // LF line ends.
    EXPECT_EQ(m_dialog->m_editLog.GetWindowText(), lines);
    // The caret is behind the last character, and the pane has scrolled it into view.
    EXPECT_GT(log->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(log->textCursor().atEnd());
    // cursorRect() is in viewport coordinates, so the viewport's own rect is the right one to
    // compare with.
    EXPECT_TRUE(log->viewport()->rect().contains(log->cursorRect()));
    EXPECT_EQ(widget(IDC_EDIT_LOG), view().Window()->focusWidget());
}

TEST_F(QtMainFormTest, ContextMenuOpensTheAboutBox) {
    ASSERT_TRUE(StartDialog(kChinese));
    platform::QtDialogWindow* window = view().Window();
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->windowIcon().availableSizes().size(), 2);

    // A right click on the form's background offers the system menu's entry.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 window->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event before it returns and does not take ownership, so an event on
    // the stack is fine here.
    QCoreApplication::sendEvent(window, &rightClick);
    QMenu& menu = window->SystemMenu();
    ASSERT_TRUE(PumpUntil([&] { return menu.isVisible(); }, 5000));
    // Keeps the last entry that is not a separator.
    QAction* about = nullptr;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) about = action;
    }
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text().toStdString(), "关于 Quenlo(&A)...");
    menu.hide();

    // The About box runs modally inside the handler: look at it and close it from a timer.
    std::string caption;
    bool iconShown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        CDialog* box = CDialog::FindCreated(IDD_ABOUTBOX);
        // Ticks may come before the box exists or is shown, and again after it has closed; those
        // do nothing.
        if (box == nullptr || !box->GetView()->IsVisible()) return;
        auto& boxView = dynamic_cast<platform::QtDialogView&>(*box->GetView());
        caption = boxView.Window()->windowTitle().toStdString();
        for (QLabel* label : boxView.Window()->findChildren<QLabel*>()) {
            iconShown |= !label->pixmap().isNull();
        }
        QTest::mouseClick(boxView.Widget(IDOK), Qt::LeftButton);
    });
    // The timer must run before trigger(), which does not return while the handler is inside the
    // modal box. The box's own event loop delivers the ticks.
    closer.start(20);
    about->trigger();
    // The caption is filled only once the box has been seen, so this cannot pass merely because no
    // box has opened yet.
    ASSERT_TRUE(PumpUntil(
        [&] { return !caption.empty() && CDialog::FindCreated(IDD_ABOUTBOX) == nullptr; }));
    EXPECT_EQ(caption, "关于 Quenlo");
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(QtMainFormTest, KeysOfAnOpenListStayWithTheList) {
    ASSERT_TRUE(StartDialog());
    auto* baud = widget<QComboBox>(IDC_COMBO_BAUD);
    // Compared after Enter: a Save that was wrongly pressed would show as a running job or as new
    // log text.
    const std::string logBefore = Log();
    auto openList = [&] {
        baud->setFocus();
        baud->showPopup();
        return PumpUntil([&] { return baud->view()->isVisible(); }, 5000);
    };

    // Enter picks the item under the cursor and closes the list; it does not press Save.
    ASSERT_TRUE(openList());
    // Only a change of index is required, so the test does not depend on which row the list starts
    // at.
    const int before = baud->currentIndex();
    QTest::keyClick(baud->view(), Qt::Key_Down);
    QTest::keyClick(baud->view(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !baud->view()->isVisible(); }, 5000));
    EXPECT_NE(baud->currentIndex(), before);
    // Gives a wrongly triggered Save time to show itself before the two checks that nothing
    // happened.
    Pump(100);
    EXPECT_FALSE(m_dialog->IsJobRunning());
    EXPECT_EQ(Log(), logBefore);

    // Esc closes the list and leaves the dialog running.
    ASSERT_TRUE(openList());
    // The key goes to the list's view, as it would for a user with the list open; the dialog
    // itself must not take it as its own Esc, which would end it.
    QTest::keyClick(baud->view(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return !baud->view()->isVisible(); }, 5000));
    EXPECT_FALSE(m_dialog->IsEnded());
    EXPECT_TRUE(view().IsVisible());
}

}  // namespace
}  // namespace qttest
