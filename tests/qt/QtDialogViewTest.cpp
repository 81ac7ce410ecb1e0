// The Qt view on its own: a small template, its user actions recorded as the messages they
// send to the dialog's window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/dialog/DialogConstants.h"
#include "platform/qt/QtDialogViewFactory.h"
#include "platform/qt/QtWindowSystem.h"
#include "support/MessageRecorder.h"
#include "support/SmallDialogForm.h"

namespace qttest {
namespace {

using platform::BN_CLICKED;
using platform::Message;

using namespace apptest::small_form;

using RecordingHandler = apptest::MessageRecorder;

class QtDialogViewTest : public testing::Test {
protected:
    void SetUp() override {
        platform::InstallWindowSystem(&ui);
        view.reset(static_cast<platform::QtDialogView*>(
            factory.CreateView(form, ui.CreateWindow(&handler)).release()));
        view->Show();
    }
    void TearDown() override {
        view.reset();
        platform::InstallWindowSystem(nullptr);
    }
    // The commands sent since the last call, as (id, code) of WM_COMMAND or the system command.
    std::vector<std::pair<int, uint32_t>> Sent() {
        std::vector<std::pair<int, uint32_t>> sent;
        for (const Message& m : handler.Take()) {
            if (m.msg == platform::WM_COMMAND)
                sent.emplace_back(CommandId(m.wParam), CommandCode(m.wParam));
            if (m.msg == platform::WM_SYSCOMMAND)
                sent.emplace_back(static_cast<int>(m.wParam), 0xFFFF);
        }
        return sent;
    }
    using Sends = std::vector<std::pair<int, uint32_t>>;

    platform::QtWindowSystem ui;
    platform::QtDialogViewFactory factory{&ui};
    const platform::DialogTemplate form = SmallForm();
    RecordingHandler handler;
    std::unique_ptr<platform::QtDialogView> view;
};

TEST_F(QtDialogViewTest, EnterEscAndTheCloseBoxBecomeTheDialogsCommands) {
    QWidget* edit = view->Widget(kEdit);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Sent(), (Sends{{IDOK, BN_CLICKED}}));

    // On a push button Enter presses that button, not the default one.
    view->SetFocus(3);
    QTest::keyClick(view->Widget(3), Qt::Key_Enter);
    EXPECT_EQ(Sent(), (Sends{{3, BN_CLICKED}}));

    // Enter in an editable combo box neither adds its text to the list nor stays there.
    QComboBox* combo = qobject_cast<QComboBox*>(view->Widget(kCombo));
    view->SetFocus(kCombo);
    QTest::keyClicks(combo->lineEdit(), "COM7");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Sent(), (Sends{{IDOK, BN_CLICKED}}));
    EXPECT_EQ(combo->count(), 2);

    QTest::keyClick(edit, Qt::Key_Escape);
    view->Window()->close();
    EXPECT_EQ(Sent(), (Sends{{IDCANCEL, BN_CLICKED}, {static_cast<int>(SC_CLOSE), 0xFFFF}}));
    EXPECT_TRUE(view->IsVisible());

    // Neither key clicks its button while that is disabled; nor does a click. Esc is then
    // refused as the close box is: the dialog gets the close box, which it refuses (and can
    // say why).
    view->Enable(IDOK, false);
    view->Enable(IDCANCEL, false);
    view->SetFocus(kEdit);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::mouseClick(view->Widget(IDOK), Qt::LeftButton);
    EXPECT_EQ(Sent(), (Sends{{static_cast<int>(SC_CLOSE), 0xFFFF}}));
}

TEST_F(QtDialogViewTest, ChecksToggleOnlyWhenAutomatic) {
    QTest::mouseClick(view->Widget(kAutoCheck), Qt::LeftButton);
    QTest::mouseClick(view->Widget(kPlainCheck), Qt::LeftButton);
    EXPECT_EQ(Sent(), (Sends{{kAutoCheck, BN_CLICKED}, {kPlainCheck, BN_CLICKED}}));
    EXPECT_EQ(view->GetCheck(kAutoCheck), BST_CHECKED);
    EXPECT_EQ(view->GetCheck(kPlainCheck), BST_UNCHECKED);
}

TEST_F(QtDialogViewTest, ComboSelectionFollowsChoosingSettingAndTyping) {
    QComboBox* combo = qobject_cast<QComboBox*>(view->Widget(kCombo));
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->GetText(kCombo), "");

    // Choosing from the list with the keyboard.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Sent(), (Sends{{kCombo, CBN_SELCHANGE}}));
    EXPECT_EQ(view->GetCurSel(kCombo), combo->currentIndex());

    view->SetItemToolTip(kCombo, 1, "FT232R USB UART (0403:6001)");
    view->SetText(kCombo, "/dev/ttyUSB0");
    EXPECT_EQ(view->GetCurSel(kCombo), 1);
    EXPECT_EQ(combo->toolTip().toStdString(), "FT232R USB UART (0403:6001)");
    EXPECT_EQ(combo->itemData(1, Qt::ToolTipRole).toString().toStdString(),
              "FT232R USB UART (0403:6001)");

    QTest::keyClicks(combo->lineEdit(), "x");
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->GetText(kCombo), "/dev/ttyUSB0x");

    view->SetText(kCombo, "COM9");
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->GetText(kCombo), "COM9");

    // Adding to an empty box selects nothing (Qt would select the first item).
    combo->clear();
    EXPECT_EQ(view->AddString(kCombo, "A"), 0);
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
}

// A mark lies over its control's edge without moving anything, tells its text as the control's
// tool tip, stays while the program sets the control and goes when the user changes it.
TEST_F(QtDialogViewTest, MarksFrameTheirControlsUntilTheUserChangesThem) {
    using platform::ControlMark;
    for (const int id : {kEdit, kCombo, kAutoCheck}) {
        SCOPED_TRACE(id);
        QWidget* control = view->Widget(id);
        const QRect place = control->geometry();
        view->SetMark(id, ControlMark::Fault, "Not saved: refused");
        EXPECT_EQ(view->GetMark(id), ControlMark::Fault);
        QWidget* frame = view->MarkFrame(id);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), place);
        EXPECT_EQ(control->geometry(), place);
        EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_TRUE(frame->isVisible());

        // The tool tip, asked where the pointer rests (the combo box's field is its child).
        QWidget* under = control->childAt(control->rect().center());
        QWidget* target = under != nullptr ? under : control;
        QHelpEvent help(QEvent::ToolTip, target->rect().center(),
                        target->mapToGlobal(target->rect().center()));
        QApplication::sendEvent(target, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), "Not saved: refused");
        QToolTip::hideText();

        if (id == kAutoCheck) {
            view->SetCheck(id, BST_CHECKED);
        } else {
            view->SetText(id, "5");
        }
        EXPECT_EQ(view->GetMark(id), ControlMark::Fault);
        view->SetMark(id, ControlMark::Done, "Saved");
        EXPECT_EQ(view->MarkFrame(id), frame);  // one frame, drawn anew
    }
    QTest::keyClicks(view->Widget(kEdit), "6");
    QTest::keyClick(view->Widget(kCombo), Qt::Key_Down);
    QTest::mouseClick(view->Widget(kAutoCheck), Qt::LeftButton);
    for (const int id : {kEdit, kCombo, kAutoCheck}) {
        EXPECT_EQ(view->GetMark(id), ControlMark::None) << id;
        EXPECT_EQ(view->MarkFrame(id), nullptr) << id;
    }
}

TEST_F(QtDialogViewTest, ItemsComeAndGoUnderTheEditField) {
    auto* combo = qobject_cast<QComboBox*>(view->Widget(kCombo));
    ASSERT_NE(combo, nullptr);

    // A picked item stays picked while items come and go around it.
    view->SetCurSel(kCombo, 1);  // /dev/ttyUSB0
    EXPECT_EQ(view->InsertString(kCombo, 0, "/dev/pts/3"), 0);
    EXPECT_EQ(view->InsertString(kCombo, 3, "/dev/ttyUSB1"), 3);
    EXPECT_EQ(view->InsertString(kCombo, 5, "beyond"), CB_ERR);
    EXPECT_EQ(view->GetCurSel(kCombo), 2);
    EXPECT_EQ(view->DeleteString(kCombo, 0), 3);
    EXPECT_EQ(view->GetCurSel(kCombo), 1);
    EXPECT_EQ(view->GetText(kCombo), "/dev/ttyUSB0");

    // Text being typed keeps its characters and its cursor, even when the item Qt still holds
    // as current goes (Qt would show another item's text).
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "/dev/ttyAC");
    combo->lineEdit()->setCursorPosition(5);
    EXPECT_EQ(view->DeleteString(kCombo, 1), 2);
    EXPECT_EQ(view->InsertString(kCombo, 0, "/dev/ttyACM0"), 0);
    EXPECT_EQ(combo->lineEdit()->text().toStdString(), "/dev/ttyAC");
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 5);
    EXPECT_EQ(view->GetCurSel(kCombo), -1);

    // The picked item removed: its text stays, nothing is picked.
    view->SetCurSel(kCombo, 2);  // /dev/ttyUSB1
    EXPECT_EQ(view->DeleteString(kCombo, 2), 2);
    EXPECT_EQ(view->GetText(kCombo), "/dev/ttyUSB1");
    EXPECT_EQ(view->GetCurSel(kCombo), -1);
    EXPECT_EQ(view->DeleteString(kCombo, 2), CB_ERR);
}

TEST_F(QtDialogViewTest, TypingStopsAtTheLimitAndPasteKeepsWhatFits) {
    view->LimitText(kEdit, 5);
    auto* edit = qobject_cast<QLineEdit*>(view->Widget(kEdit));
    QTest::keyClicks(edit, "abc");
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, "XYZ");  // room for two more
    EXPECT_EQ(edit->text(), "aXYbc");
    EXPECT_EQ(edit->cursorPosition(), 3);
    // Replacing a selection makes room.
    edit->setSelection(0, 2);
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "12Ybc");
    EXPECT_EQ(view->GetLimitText(kEdit), 5);
}

TEST_F(QtDialogViewTest, LabelsShowAcceleratorsAsPlainText) {
    auto* label = qobject_cast<QLabel*>(view->Widget(kLabel));
    EXPECT_EQ(label->text(), "Name & more");
    EXPECT_EQ(view->GetText(kLabel), "&Name && more");
}

}  // namespace
}  // namespace qttest
