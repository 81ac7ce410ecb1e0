// Closing the port whatever the line and the jobs are doing, reopening at once, and a device
// that goes away while a job waits for it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace apptest {
namespace {

class PortClosingTest : public DialogFixture {
protected:
    // Timings whose pauses and waits outlast any test: only a closing can end them.
    static JobTimings EndlessPauses() {
        JobTimings timings = ShortTimings();
        timings.pauseMs = 600000;
        return timings;
    }
};

TEST_F(PortClosingTest, CloseOnAStalledLineReturnsAtOnceAndWakesTheJobsWrite) {
    auto driver = std::make_shared<FakeSerialDriver>();
    ASSERT_TRUE(StartDialogOn(driver));
    // A wedged adapter: nothing goes out, every write waits out its time-out. The boot key
    // timer is not held up by it.
    driver->BlockWrites(true);
    ASSERT_TRUE(ClickOpen("COM3"));
    ASSERT_TRUE(driver->WaitForInputWaits(1));  // the port's event thread watches the line
    driver->Arrive("AT+LIST\r\n");
    ASSERT_TRUE(driver->WaitForWriteWaits(1));  // the job's "at" waits for room

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    const auto took = std::chrono::steady_clock::now() - start;
    // The closing woke the write instead of waiting for its time-out.
    EXPECT_EQ(driver->WriteWaitsTimedOut(), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(driver->WriteWaitsTimedOut(), 0);
    EXPECT_NE(Log().find(">>> COM Closed \r\n"), std::string::npos);
    EXPECT_EQ(Log().find("Test AT"), Log().rfind("Test AT"));  // no other line of the job
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    RecordProperty("close_ms", std::to_string(ms));
    std::printf("close on a stalled line took %.2f ms\n", ms);
}

TEST_F(PortClosingTest, ReopeningDuringSavesPauseBringsTheUnitIntoConfigurationModeAgain) {
    ASSERT_TRUE(StartDialog(kEnglish, EndlessPauses()));
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    user().Retype(IDC_EDIT_RETRY, "7");
    ASSERT_TRUE(user().Click(IDOK));
    // The unit answered: the save job pauses before it logs the write as confirmed.
    ASSERT_TRUE(WaitUntil([&] {
        return sim().Parameters().retryTimes == 7 && dialog().m_exchange.OwedCount() == 0;
    }));
    // Close and Open at once while the save job pauses: the unit restarts, and the new
    // opening's job must not wait for the old one nor drop what the unit sent meanwhile.
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Access Point Name:") == 2; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(user().Text(IDC_EDIT_RETRY), "7");
}

TEST_F(PortClosingTest, ClosingDuringFactorysPauseLogsWhatAClosingDuringItsLoadLogs) {
    ASSERT_TRUE(StartDialog(kEnglish, EndlessPauses()));
    ASSERT_TRUE(StartSimulator());
    ASSERT_TRUE(OpenPortAndEnterConfig());
    user().Click(IDC_BUTTON_CLEAR);
    ASSERT_TRUE(user().Click(IDC_BUTTON_FACTORY));
    // The unit confirmed the reset: the factory job pauses before it says so and reloads.
    ASSERT_TRUE(WaitUntil([&] {
        return sim().Parameters() == SimParameters::Factory() &&
               sim().Received().find("at+factory\r") != std::string::npos &&
               dialog().m_exchange.OwedCount() == 0;
    }));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log();
    const size_t loading = log.find("Now Loading");
    ASSERT_NE(loading, std::string::npos) << log;
    EXPECT_NE(log.find(">>> COM Closed \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("loading failed\r\n", loading), std::string::npos) << log;
    EXPECT_EQ(dialog().m_pEnterThread.load(), 0u);  // as after a failed Load
}

TEST_F(PortClosingTest, ADeviceGoneDuringSaveFailsEveryRemainingValueAtOnce) {
    JobTimings timings = ShortTimings();
    timings.writeMs = 600000;
    SimOptions options = QuickSimOptions();
    options.faults.ignore = {"AT+RETRY"};
    ASSERT_TRUE(StartDialog(kEnglish, timings));
    ASSERT_TRUE(StartSimulator(options));
    ASSERT_TRUE(OpenPortAndEnterConfig());
    user().Retype(IDC_EDIT_RETRY, "7");
    user().Retype(IDC_EDIT_KEYVALUE, "K9");
    user().Click(IDC_CHECK_SHOWPHONE);
    ASSERT_TRUE(user().Click(IDOK));
    ASSERT_TRUE(WaitUntil([&] { return sim().Received().find("AT+RETRY=7") != std::string::npos; }));
    sim().Stop();  // the adapter is pulled while the retry write waits for its answer
    ASSERT_TRUE(WaitIdle());
    const std::string log = Log();
    const size_t gone = log.find("Device disconnected");
    ASSERT_NE(gone, std::string::npos) << log;
    // The write in flight was sent and not confirmed; the others were never sent.
    EXPECT_NE(log.find("set retry times failed", gone), std::string::npos) << log;
    EXPECT_NE(log.find("2 value(s) not sent: AT+PHONENOSHOW, AT+KEYVAL\r\n", gone),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("set key value failed", gone), std::string::npos) << log;
    EXPECT_EQ(log.find("sucessfully", gone), std::string::npos) << log;
}

// Where the port's return cannot be followed (no list of the machine's ports), a device that
// goes away during the wait for the boot prompt is gone, as it is later.
TEST_F(PortClosingTest, ADeviceGoneEndsTheWaitForConfigurationModeWhenItsReturnCannotBeFollowed) {
    UsePortReturnSource([] { return std::unique_ptr<ports::PortListSource>(); });
    auto driver = std::make_shared<FakeSerialDriver>();
    ASSERT_TRUE(StartDialogOn(driver));
    ASSERT_TRUE(ClickOpen("COM3"));
    ASSERT_TRUE(driver->WaitForInputWaits(1));
    driver->Vanish();
    ASSERT_TRUE(WaitIdle());  // that wait has no time-out of its own
    EXPECT_NE(Log().find("Device disconnected"), std::string::npos);
    EXPECT_EQ(Log().find("went away"), std::string::npos) << Log();
    // The wake-up was not taken for the unit's announcement.
    EXPECT_EQ(Log().find("Enter configure status"), std::string::npos) << Log();
}

}  // namespace
}  // namespace apptest
