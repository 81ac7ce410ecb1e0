// The console job's gate: nothing goes to the unit with the port closed or while another job
// runs.

#include <gtest/gtest.h>

#include <string>

#include "platform/Window.h"
#include "res/ControlIds.h"
#include "support/DialogFixture.h"

namespace {

class AskJobTest : public apptest::DialogFixture {
protected:
    // StartAsk as the window thread runs it.
    bool Ask(const std::string& command) {
        bool started = false;
        platform::Ui().Invoke([&] { started = dialog().StartAsk({command}); });
        return started;
    }
};

TEST_F(AskJobTest, NothingIsSentWithThePortClosedOrWhileAnotherJobRuns) {
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(StartDialog());
    EXPECT_FALSE(Ask("ati"));
    EXPECT_TRUE(WaitForLog("The port is not open")) << Log();

    ASSERT_TRUE(OpenPortAndEnterConfig());
    // The Load job holds the gate: the console sends nothing meanwhile.
    ASSERT_TRUE(user().Click(IDC_BUTTON_LOAD));
    EXPECT_FALSE(Ask("AT+RETRY=4"));
    EXPECT_TRUE(WaitIdle());
    EXPECT_NE(Log().find("Another job is running: nothing was sent"), std::string::npos) << Log();
    EXPECT_EQ(sim().Received().find("AT+RETRY=4"), std::string::npos);
    EXPECT_EQ(dialog().ParamsStaleCause(), CConfigDlg::StaleCause::None);

    EXPECT_TRUE(Ask("AT+RETRY=4"));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(sim().Parameters().retryTimes, 4);
    EXPECT_EQ(dialog().ParamsStaleCause(), CConfigDlg::StaleCause::CommandSent);
}

}  // namespace
