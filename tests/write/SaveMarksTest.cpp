// Each Save's result at the form: every control whose value was written carries the write's
// outcome as a mark with a tool tip, until the user changes it or the unit is read again; the
// log keeps its lines.

#include <gtest/gtest.h>

#include <string>

#include "texts/Texts.h"
#include "write/WriteJobFixture.h"

namespace {

using apptest::kChinese;
using apptest::kEnglish;
using platform::ControlMark;
using writetest::WriteJobFixture;

class SaveMarksTest : public WriteJobFixture {
protected:
    // A unit that refuses the retry count and never answers the key value's write, and three
    // edits: the peer phone (taken), the retry count and the key value.
    bool SaveThreeEdits(uint16_t langId) {
        SimOptions options = writetest::UnitIgnoring("AT+KEYVAL");
        options.faults.errorOn = {"AT+RETRY"};
        return StartConfigured(langId, writetest::QuickWriteTimings(), options) &&
               user().Retype(IDC_EDIT_PEERPHONE, "+15550100777") &&
               user().Retype(IDC_EDIT_RETRY, "5") && user().Retype(IDC_EDIT_KEYVALUE, "654321") &&
               Save();
    }

    void ExpectMark(int id, ControlMark mark, const TextPair& tip) {
        EXPECT_EQ(user().Mark(id), mark) << id;
        EXPECT_EQ(user().MarkToolTip(id), tip.Pick()) << id;
    }
};

TEST_F(SaveMarksTest, EachWrittenControlCarriesItsOutcomeInTheFormsLanguage) {
    for (const uint16_t langId : {kEnglish, kChinese}) {
        ASSERT_TRUE(SaveThreeEdits(langId));
        ExpectMark(IDC_EDIT_PEERPHONE, ControlMark::Done, txt::kMarkConfirmed);
        ExpectMark(IDC_EDIT_RETRY, ControlMark::Fault, txt::kMarkRefused);
        ExpectMark(IDC_EDIT_KEYVALUE, ControlMark::Doubt, txt::kMarkUnconfirmed);
        // What was not written carries nothing.
        for (const int id : {IDC_EDIT_SMSCENTER, IDC_COMBO_BAUD, IDC_CHECK_SHOWPHONE})
            EXPECT_EQ(user().Mark(id), ControlMark::None) << id;
        // The log keeps the lines it always had.
        const std::string log = Log();
        for (const int slot : {PARAM_PEER_PHONE, PARAM_RETRY, PARAM_KEY_VALUE}) {
            const txt::WriteResultTexts* results = txt::FindWriteResult(slot);
            const TextPair& line = slot == PARAM_PEER_PHONE ? results->success : results->failure;
            EXPECT_NE(log.find(line.Pick()), std::string::npos) << slot;
        }
        DestroyDialog();
    }
}

TEST_F(SaveMarksTest, AMarkStaysUntilTheUserChangesItsControlOrTheUnitIsReadAgain) {
    ASSERT_TRUE(SaveThreeEdits(kEnglish));
    // The program setting a control's text is no change of the user's.
    dialog().m_editRetry.SetWindowText("5");
    EXPECT_EQ(user().Mark(IDC_EDIT_RETRY), ControlMark::Fault);
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "6"));
    EXPECT_EQ(user().Mark(IDC_EDIT_RETRY), ControlMark::None);
    EXPECT_EQ(user().MarkToolTip(IDC_EDIT_RETRY), "");
    EXPECT_EQ(user().Mark(IDC_EDIT_KEYVALUE), ControlMark::Doubt);
    EXPECT_EQ(user().Mark(IDC_EDIT_PEERPHONE), ControlMark::Done);
    ASSERT_TRUE(RunJob(IDC_BUTTON_LOAD));
    for (const int id : {IDC_EDIT_PEERPHONE, IDC_EDIT_RETRY, IDC_EDIT_KEYVALUE})
        EXPECT_EQ(user().Mark(id), ControlMark::None) << id;
    // The next Save marks only what it wrote.
    ASSERT_TRUE(user().Retype(IDC_EDIT_BYTEINTERVAL, "250"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(user().Mark(IDC_EDIT_BYTEINTERVAL), ControlMark::Done);
    EXPECT_EQ(user().Mark(IDC_EDIT_PEERPHONE), ControlMark::None);
}

TEST_F(SaveMarksTest, ValuesASaveCutShortNeverSentAreMarkedSo) {
    JobTimings timings = writetest::QuickWriteTimings();
    timings.writeMs = 60000;
    ASSERT_TRUE(StartConfigured(kEnglish, timings, writetest::UnitIgnoring("AT+RETRY")));
    ASSERT_TRUE(user().Retype(IDC_EDIT_RETRY, "5"));
    ASSERT_TRUE(user().Retype(IDC_EDIT_KEYVALUE, "654321"));
    ASSERT_TRUE(user().Click(IDOK));
    // Sent, and left unanswered.
    ASSERT_TRUE(apptest::WaitUntil(
        [&] { return sim().Received().find("AT+RETRY=5") != std::string::npos; }));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));  // closing the port ends the save
    ASSERT_TRUE(WaitIdle());
    ExpectMark(IDC_EDIT_RETRY, ControlMark::Doubt, txt::kMarkUnconfirmed);
    ExpectMark(IDC_EDIT_KEYVALUE, ControlMark::Doubt, txt::kMarkNotSent);
}

}  // namespace
