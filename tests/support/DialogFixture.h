#pragma once
// A main dialog running headless against an in-process simulated device, for end-to-end tests
// of the dialog and its jobs. Each test gets a fresh window system, dialog and simulator; the
// dialog's timings are short so that failure paths end quickly.
//
//     class MyTest : public DialogFixture {};
//     TEST_F(MyTest, Road) {
//         ASSERT_TRUE(StartDialog());          // English unless a language ID is given
//         ASSERT_TRUE(StartSimulator());
//         ASSERT_TRUE(OpenPortAndEnterConfig());
//         user().Retype(IDC_EDIT_RETRY, "5");
//         user().Click(IDOK);
//         ASSERT_TRUE(WaitIdle());
//     }

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CConfigDlg.h"
#include "res/ControlIds.h"
#include "session/JobTimings.h"
#include "platform/headless/HeadlessDialogUser.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/SerialDriver.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "sim/DtuSimulator.h"
#include "sim/SimOptions.h"

namespace apptest {

inline constexpr uint16_t kEnglish = 1033;
inline constexpr uint16_t kChinese = 2052;
// Upper bound for waits that should end much sooner (a loaded 2-core machine).
inline constexpr uint32_t kLongMs = 20000;

// Timings short enough for failing paths: tries and time-outs of a few hundred milliseconds.
JobTimings ShortTimings();
// A quick simulated unit: no pacing, no latency, a boot window long enough for a loaded host.
SimOptions QuickSimOptions();

// How many times part occurs in text.
size_t Count(const std::string& text, const std::string& part);
// Polls cond every few milliseconds until it holds or timeoutMs passed; returns cond().
bool WaitUntil(const std::function<bool()>& cond, uint32_t timeoutMs = kLongMs);

class DialogFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the dialog (not modal) with the language and timings given.
    bool StartDialog(uint16_t langId = kEnglish, const JobTimings& timings = ShortTimings());
    // The same with the dialog's port over driver (a FakeSerialDriver: "COM3" opens it).
    bool StartDialogOn(std::shared_ptr<platform::SerialDriver> driver,
                       const JobTimings& timings = ShortTimings(), uint16_t langId = kEnglish);
    // Before StartDialog: where the dialog's port box gets the machine's ports from.
    void UsePortSource(ports::PortListSource* source) { m_portSource = source; }
    // Before StartDialog: where the dialog learns that a port that went away is back. Without
    // it, a port that goes away is the device gone, also while the boot prompt is awaited.
    void UsePortReturnSource(ports::PortReturnWatch::SourceFactory factory) {
        m_returnSource = std::move(factory);
    }
    // Starts a simulated unit; its pseudo-terminal path is then SimPath().
    bool StartSimulator(const SimOptions& options = QuickSimOptions(),
                        SimObserver* observer = nullptr);
    std::string SimPath() const;

    // Types the simulator's path into the port box and clicks the open button.
    bool ClickOpen();
    bool ClickOpen(const std::string& portText);
    // Opens the port on the simulator and waits until the configuration-mode job has shown the
    // report in the form and ended.
    bool OpenPortAndEnterConfig();

    // Waits until no job runs and the five command buttons are enabled again.
    bool WaitIdle(uint32_t timeoutMs = kLongMs);
    // Waits until the log contains text.
    bool WaitForLog(const std::string& text, uint32_t timeoutMs = kLongMs);
    std::string Log() const;

    CConfigDlg& dialog() { return *m_dialog; }
    platform::HeadlessDialogUser& user() { return *m_user; }
    DtuSimulator& sim() { return *m_sim; }

    // Destroys the dialog now (the destructor path: port closed, jobs awaited).
    void DestroyDialog();

private:
    platform::HeadlessWindowSystem m_ui;
    platform::HeadlessDialogViewFactory m_viewFactory;
    std::unique_ptr<CConfigDlg> m_dialog;
    std::unique_ptr<platform::HeadlessDialogUser> m_user;
    std::unique_ptr<DtuSimulator> m_sim;
    ports::PortListSource* m_portSource = nullptr;
    ports::PortReturnWatch::SourceFactory m_returnSource;
};

}  // namespace apptest
