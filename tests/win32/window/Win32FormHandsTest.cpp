/*
 * Drives the main dialog's real controls through the form hands and checks both what the controls
 * then hold and what the dialog was told. The fixture builds the dialog from its template on a
 * window whose messages go to a recorder, so a test acts through hands, greys controls through
 * view and reads the outcome from either side. The last test goes one level up and lets the
 * profile code put a whole set of values in through the same hands. Its first attempt must fail
 * and leave no trace; the second must succeed.
 */
#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "res/ControlIds.h"
#include "desktop-win32/Win32FormHands.h"
#include "params/ParamTable.h"
#include "platform/win32/Win32DialogView.h"
#include "profile/SlotAssignment.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "support/MessageRecorder.h"

namespace {

// The hands on the main dialog's real Win32 controls; what reaches the dialog is recorded.
class Win32FormHandsTest : public ::testing::Test {
protected:
    Win32FormHandsTest() { platform::InstallWindowSystem(&ui); }
    ~Win32FormHandsTest() override {
        // The dialog has to go while the window system is still installed; left to the members'
        // own destruction it would outlive that.
        view.reset();
        platform::InstallWindowSystem(nullptr);
    }

    // Takes everything recorded so far, so a second question about the same action finds nothing:
    // ask once per action.
    bool Reached(int id, uint32_t code) {
        const std::vector<platform::Message> sent = handler.Take();
        return std::any_of(sent.begin(), sent.end(), [&](const platform::Message& message) {
            return message.msg == WM_COMMAND && message.wParam == MakeCommandWParam(id, code);
        });
    }
    // Edits and combo boxes give "text/selection", check boxes their state, so two snapshots
    // compare as plain vectors.
    std::vector<std::string> FormState() const {
        std::vector<std::string> state;
        for (int id : {IDC_EDIT_RETRY, IDC_COMBO_BAUD, IDC_COMBO_WORKMODE})
            state.push_back(hands.Text(id) + "/" + std::to_string(hands.CurSel(id)));
        for (int id : {IDC_CHECK_HEXSMS, IDC_CHECK_SHOWPHONE, IDC_CHECK_ENCODEHEX})
            state.push_back(std::to_string(hands.Check(id)));
        return state;
    }

    // Order matters: each member's initializer uses those declared above it.
    platform::Win32WindowSystem ui;
    apptest::MessageRecorder handler;
    std::unique_ptr<platform::Win32DialogView> view = std::make_unique<platform::Win32DialogView>(
        *res::FindDialogTemplate(IDD_CONFIG_DIALOG), ui.CreateWindow(&handler), ui);
    desktop::Win32FormHands hands{*view};
};

TEST_F(Win32FormHandsTest, ActionsReachTheDialogAsTheUsersDo) {
    ASSERT_TRUE(hands.Retype(IDC_EDIT_RETRY, "12"));
    EXPECT_EQ(hands.Text(IDC_EDIT_RETRY), "12");

    // A choice in the list is told to the dialog; typing into the box's field unchooses it.
    ASSERT_TRUE(hands.SelectItem(IDC_COMBO_BAUD, 6));
    EXPECT_TRUE(Reached(IDC_COMBO_BAUD, CBN_SELCHANGE));
    EXPECT_EQ(hands.Text(IDC_COMBO_BAUD), "9600");
    EXPECT_EQ(hands.CurSel(IDC_COMBO_BAUD), 6);
    ASSERT_TRUE(hands.Retype(IDC_COMBO_BAUD, "250000"));
    EXPECT_EQ(hands.Text(IDC_COMBO_BAUD), "250000");
    EXPECT_EQ(hands.CurSel(IDC_COMBO_BAUD), -1);

    ASSERT_TRUE(hands.Click(IDC_CHECK_HEXSMS));
    EXPECT_EQ(hands.Check(IDC_CHECK_HEXSMS), 1);
    EXPECT_TRUE(Reached(IDC_CHECK_HEXSMS, BN_CLICKED));
}

TEST_F(Win32FormHandsTest, AGreyOrMissingControlTakesNothing) {
    view->Enable(IDC_CHECK_ENCODEHEX, false);
    view->Enable(IDC_EDIT_RETRY, false);
    view->Enable(IDC_COMBO_WORKMODE, false);
    // Drops what the set-up caused, so the closing check sees only what the hands sent.
    handler.Take();
    EXPECT_FALSE(hands.Click(IDC_CHECK_ENCODEHEX));
    EXPECT_FALSE(hands.Retype(IDC_EDIT_RETRY, "5"));
    EXPECT_FALSE(hands.SelectItem(IDC_COMBO_WORKMODE, 1));
    // This box is not grey: it is the index past the list's end that is refused. The button below
    // is refused because it takes no typing.
    EXPECT_FALSE(hands.SelectItem(IDC_COMBO_BAUD, 99));
    EXPECT_FALSE(hands.Retype(IDC_BUTTON_OPEN, "typed"));
    EXPECT_EQ(hands.Check(IDC_CHECK_ENCODEHEX), 0);
    EXPECT_EQ(hands.Text(IDC_EDIT_RETRY), "");
    EXPECT_EQ(hands.CurSel(IDC_COMBO_WORKMODE), -1);
    EXPECT_TRUE(handler.Take().empty());
}

// A file whose last value the form refuses (encode-hex is grey) leaves the form as it was: the
// values put in before it are taken out again by the same hands.
TEST_F(Win32FormHandsTest, ARefusedValuePutsTheOthersBack) {
    // Values other than the empty start, so that putting back can be told from merely clearing.
    ASSERT_TRUE(hands.Retype(IDC_EDIT_RETRY, "3"));
    ASSERT_TRUE(hands.SelectItem(IDC_COMBO_BAUD, 12));
    view->Enable(IDC_CHECK_ENCODEHEX, false);
    const std::vector<std::string> before = FormState();
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    ASSERT_TRUE(profile::AssignmentsFromJsonText(
        R"({"retry": "8", "baud": "250000", "work-mode": "CSD", "show-phone": "1",
            "encode-hex": "1"})",
        assignments, error))
        << error;
    EXPECT_FALSE(profile::PutAllIntoControls(hands, assignments, error));
    EXPECT_NE(error.find("encode-hex"), std::string::npos) << error;
    EXPECT_EQ(FormState(), before);

    // Without encode-hex, all are taken.
    std::erase_if(assignments, [](const profile::SlotAssignment& assignment) {
        return assignment.slot->slot == PARAM_ENCODE_HEX;
    });
    ASSERT_TRUE(profile::PutAllIntoControls(hands, assignments, error)) << error;
    // An edit has no selection and 250000 is not in the baud list, hence -1 for both; CSD is the
    // list's item 3. Of the checks only show-phone was asked for.
    EXPECT_EQ(FormState(), (std::vector<std::string>{"8/-1", "250000/-1", "CSD/3", "0", "1", "0"}));
}

}  // namespace
