// The console through the driver, against a simulated unit: each command's raw lines and framed
// result, read-only queries that leave the form the unit's reading, and other commands that
// make Save ask for Load first.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "cli/DialogDriver.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "profile/SlotAssignment.h"
#include "sim/DtuSimulator.h"
#include "support/DialogFixture.h"

namespace {

using cli::ExitCode;

// Runs cli::DialogDriver against a DtuSimulator on headless windows and checks each command from
// three sides: the exit code and answers the driver gives, the parameters the unit then holds, and
// the stale cause that decides whether Save may write. SetUp has to install the window system and
// the view factory before a driver is made. Driver() then starts a unit and returns a driver on
// its port, and OpenAndLoad must succeed before Ask. The log comes in through a callback that may
// run on another thread, so it is gathered under a mutex and read through Log().
class AskTest : public testing::Test {
protected:
    void SetUp() override {
        platform::InstallWindowSystem(&m_ui);
        platform::InstallDialogViewFactory(&m_views);
    }
    void TearDown() override {
        // Null when a test never called Driver(). The drivers are locals of the tests, so they are
        // gone by now; the two installed pointers lead to members of this fixture and must be
        // cleared before those are destroyed.
        if (m_unit) m_unit->Stop();
        platform::InstallDialogViewFactory(nullptr);
        m_ui.Stop();
        platform::InstallWindowSystem(nullptr);
    }

    // A driver on a new simulated unit, not yet opened.
    std::unique_ptr<cli::DialogDriver> Driver(const SimOptions& options) {
        // One unit at a time: a further call destroys the one before, so a driver still using that
        // one has to be gone first.
        m_unit = std::make_unique<DtuSimulator>(options);
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_unit->Start()) << m_unit->LastError();
        cli::DriverSettings settings;
        settings.portText = m_unit->PortPath();
        settings.langId = apptest::kEnglish;
        settings.timings = apptest::ShortTimings();
        settings.configTimeoutMs = apptest::kLongMs * 10;
        // Captures the fixture, so the driver must not outlive it.
        settings.onLog = [this](const std::string& text) {
            std::lock_guard lock(m_logMutex);
            m_log += text;
        };
        return std::make_unique<cli::DialogDriver>(settings);
    }
    std::string Log() {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // Compares whole lines: "OK" does not match a longer line that contains it, and an answer
    // without lines gives false.
    static bool Heard(const AskAnswer& answer, const std::string& line) {
        return std::any_of(answer.lines.begin(), answer.lines.end(),
                           [&](const CommandExchange::HeardLine& heard) { return heard.text == line; });
    }

    platform::HeadlessWindowSystem m_ui;
    platform::HeadlessDialogViewFactory m_views;
    std::unique_ptr<DtuSimulator> m_unit;
    std::mutex m_logMutex;
    std::string m_log;
};

TEST_F(AskTest, QueriesAndACommandEachGetTheirLinesAndResultAndOnlyTheCommandMakesTheFormStale) {
    SimOptions options = apptest::QuickSimOptions();
    options.identity.identification = "DTU bench 7";
    std::unique_ptr<cli::DialogDriver> driver = Driver(options);
    ASSERT_EQ(driver->OpenAndLoad(), ExitCode::Ok);

    ASSERT_EQ(driver->Ask({"ati", "at+csq"}), ExitCode::Ok);
    std::vector<AskAnswer> answers = driver->Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].readOnly);
    EXPECT_EQ(answers[0].result, AskResult::Ok);
    EXPECT_TRUE(Heard(answers[0], "DTU bench 7"));
    EXPECT_TRUE(Heard(answers[0], "OK"));
    EXPECT_TRUE(Heard(answers[1], "+CSQ: 24,99"));
    // Lines carry the time they were heard, and the first may not be later than the last. Equal
    // times pass, as they must when the answer is a single line.
    EXPECT_LE(answers[1].lines.front().at, answers[1].lines.back().at);
    EXPECT_EQ(driver->StaleCause(), CConfigDlg::StaleCause::None);

    // A command that changes the unit, then one it refuses: the last fails the run.
    ASSERT_EQ(driver->Ask({"AT+RETRY=7", "AT+RETRY=99"}), ExitCode::WriteNotConfirmed);
    // Answers() holds the latest Ask only: two entries here, not four.
    answers = driver->Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].readOnly);
    EXPECT_EQ(answers[0].result, AskResult::Ok);
    EXPECT_EQ(answers[1].result, AskResult::Refused);
    EXPECT_TRUE(Heard(answers[1], "ERROR"));
    // The 7 of the first command stands; the refused 99 changed nothing. One accepted change is
    // enough to make the form stale, whatever follows it.
    EXPECT_EQ(m_unit->Parameters().retryTimes, 7);
    EXPECT_EQ(driver->StaleCause(), CConfigDlg::StaleCause::CommandSent);

    // Save asks for Load first and sends nothing; Load makes the form the unit's again.
    std::vector<profile::SlotAssignment> retry;
    std::string error;
    ASSERT_TRUE(profile::ParseAssignments({"retry=3"}, retry, error)) << error;
    driver->Save(retry);
    // Checked on both sides: the driver lists no write, and the unit still has 7 and not the 3
    // asked for.
    EXPECT_TRUE(driver->Writes().empty());
    EXPECT_EQ(m_unit->Parameters().retryTimes, 7);
    // The job's lines reach the log through the window thread, a moment after the job ended.
    EXPECT_TRUE(apptest::WaitUntil(
        [&] { return Log().find("press Load to read them again") != std::string::npos; }))
        << Log();
    // Verify does the loading here. With an empty list there is no value to compare, so it returns
    // Ok, and the stale cause goes from CommandSent back to None.
    EXPECT_EQ(driver->Verify({}), ExitCode::Ok);
    EXPECT_EQ(driver->StaleCause(), CConfigDlg::StaleCause::None);
}

TEST_F(AskTest, ARefusingOrSilentUnitAndAnUnsafeCommandAreNamed) {
    struct Case {
        SimFaults::Queries queries;
        AskResult result;
    };
    // Both faults end in the same exit code, so only the answer's result tells a refusal from
    // silence. A query that fails still leaves the form the unit's reading.
    for (const Case& c : {Case{SimFaults::Queries::Refuse, AskResult::Refused},
                          Case{SimFaults::Queries::Silent, AskResult::NoAnswer}}) {
        SimOptions options = apptest::QuickSimOptions();
        options.faults.queries = c.queries;
        std::unique_ptr<cli::DialogDriver> driver = Driver(options);
        ASSERT_EQ(driver->OpenAndLoad(), ExitCode::Ok);
        EXPECT_EQ(driver->Ask({"AT+CGMR"}), ExitCode::WriteNotConfirmed);
        ASSERT_EQ(driver->Answers().size(), 1u);
        EXPECT_EQ(driver->Answers()[0].result, c.result);
        EXPECT_EQ(driver->StaleCause(), CConfigDlg::StaleCause::None);
        // The driver goes before its unit stops, and before the next Driver() call replaces that
        // unit.
        driver.reset();
        m_unit->Stop();
    }

    std::unique_ptr<cli::DialogDriver> driver = Driver(apptest::QuickSimOptions());
    ASSERT_EQ(driver->OpenAndLoad(), ExitCode::Ok);
    // Two commands joined by a semicolon, a carriage return inside a value, a lone "s" and an
    // empty text. Each comes second after a harmless "ati", and the answers stay empty even for
    // that one: a list is judged as a whole before its first command is sent.
    for (const char* unsafe : {"AT+RETRY=1;AT+FACTORY", "AT+APN=a\rat+factory", "s", ""}) {
        EXPECT_EQ(driver->Ask({"ati", unsafe}), ExitCode::Failure) << unsafe;
        EXPECT_TRUE(driver->Answers().empty());
    }
    EXPECT_EQ(m_unit->Parameters().retryTimes, SimParameters::Factory().retryTimes);
}

}  // namespace
