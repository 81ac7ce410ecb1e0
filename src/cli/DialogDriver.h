#pragma once
// Runs the main dialog on the headless window system and uses it as a user would: types the
// port into the port box, clicks the open button, waits for the form to fill, types and picks
// values, clicks Save or Factory and waits for the job to end. Every step, text and time-out is
// the dialog's own; the driver adds only the time-out on reaching configuration mode.
//
// The window system and the headless view factory must be installed before the driver is made
// and stay installed until it is gone. Several drivers may run at once, each on a thread of
// its own: each dialog has its own parameter table, port and job threads, and they share only
// the window thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CConfigDlg.h"
#include "app/DialogObserver.h"
#include "session/JobTimings.h"
#include "cli/ExitCode.h"
#include "platform/headless/HeadlessDialogUser.h"
#include "profile/ParamListing.h"
#include "profile/SlotAssignment.h"

namespace cli {

struct DriverSettings {
    std::string portText;               // as typed into the port box: "COM3" or a device path
    std::optional<uint16_t> langId;     // nothing: the system's default language
    uint32_t configTimeoutMs = 120000;  // from opening until the parameters are shown
    JobTimings timings;                 // the dialog's own unless a test shortens them
    // Every text the dialog logs, as it is logged (on the window thread).
    std::function<void(const std::string&)> onLog;
    // The system calls of the dialog's port; null: the system's serial driver.
    std::shared_ptr<platform::SerialDriver> serialDriver;
    // True once the user asked to stop; whoever makes it true calls platform::WakeWaiters()
    // so that a wait of the driver sees it. Null: never interrupted.
    std::function<bool()> interrupted;
};

// How far the configuration-mode entry got (told by the dialog).
using ::EntryStage;

struct WriteOutcome {
    int slot = 0;
    SlotOutcome outcome = SlotOutcome::NotSent;
};

class DialogDriver : private DialogObserver {
public:
    explicit DialogDriver(DriverSettings settings);
    // Closes the port as the button would, then destroys the dialog (which waits for its jobs).
    ~DialogDriver() override;
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Creates the dialog, opens the port and waits until the configuration-mode job has shown
    // the device's parameters in the form.
    ExitCode OpenAndLoad();
    // Puts each value into its control, clicks Save and waits for the save job to end.
    // ProfileRefused when a control, filled from this unit's report, does not take its value
    // (Error() says why); nothing is saved then.
    ExitCode Save(const std::vector<profile::SlotAssignment>& assignments);
    // Clicks Load, waits for the report and compares the unit's values with assignments: Ok
    // when the unit holds every one, WriteNotConfirmed when not (VerifyDifferences names them),
    // LoadFailed when no complete report came.
    ExitCode Verify(const std::vector<profile::SlotAssignment>& assignments);
    // Clicks Factory and waits for the reset and the reload it starts to end.
    ExitCode Factory();
    // Sends commands one at a time from the console (CConfigDlg::StartAsk) and waits until
    // the unit answered each or the job stopped: Ok when every one got "OK", WriteNotConfirmed
    // when one was refused or not answered, Failure (Error() says why, the log too) when the
    // dialog sent nothing. Answers() holds what came.
    ExitCode Ask(const std::vector<std::string>& commands);
    // The answers of the last Ask, in the order of its commands.
    std::vector<AskAnswer> Answers() const;
    // Clicks the open/close button when the port is open.
    void ClosePort();

    // The parameter table as the dialog last read or wrote it. Call while no job runs.
    std::vector<profile::ParamRow> Params() const;
    // The writes of the last Save, in the order the dialog made them; a slot written again
    // (a save that went on after the unit restarted) holds its last outcome.
    std::vector<WriteOutcome> Writes() const;
    // True when the last load (OpenAndLoad or Factory's reload) showed a report that was not
    // complete: the form holds what came within the time-out, and LoadFailed was returned.
    bool ReportIncomplete() const { return m_bReportIncomplete.load(); }
    // The slots that the last Verify found differing, with the unit's and the wanted values.
    const std::string& VerifyDifferences() const { return m_verifyDifferences; }
    // True when a confirmed factory reset was not followed by a report: the values the driver
    // holds are no longer the unit's.
    bool ParamsStale() const {
        return m_dialog && m_dialog->ParamsStaleCause() == CConfigDlg::StaleCause::FactoryReset;
    }
    // Why the dialog's values may not be the unit's (None when they are its reading).
    CConfigDlg::StaleCause StaleCause() const {
        return m_dialog ? m_dialog->ParamsStaleCause() : CConfigDlg::StaleCause::NotRead;
    }
    // Why the last call failed, when the dialog's log does not say it.
    const std::string& Error() const { return m_error; }
    // True once the dialog logged that the device went away; the port was then closed.
    bool DeviceGone() const { return m_bDeviceGone.load(); }
    EntryStage StageReached() const { return m_stage.load(); }
    // True once the unit confirmed the last Factory's reset.
    bool FactoryConfirmed() const { return m_bFactoryConfirmed.load(); }

private:
    enum class WaitEnd { Idle, TimedOut, Interrupted, DeviceGone, RestartOverdue };

    void OnLogAdded(const std::string& text) override;
    void OnParamsShown() override;
    void OnReportTaken(bool complete) override;
    // Ok when a complete report filled the form since shownBefore reports had been shown.
    ExitCode LoadResult(int shownBefore) const;
    void OnParamWritten(int slot, SlotOutcome outcome) override;
    void OnEntryStage(EntryStage stage) override;
    void OnFactoryConfirmed() override;
    void OnUnitRestarted() override;
    void OnDeviceGone() override;
    void OnAskAnswered(const AskAnswer& answer) override;

    // Sleeps until no job runs, at most timeoutMs when given; interruptible when asked. Ends
    // at once when the device went away. The dialog wakes the wait when its job gate frees;
    // nothing runs on a clock meanwhile.
    WaitEnd WaitForIdle(std::optional<uint32_t> timeoutMs, bool interruptible = true);
    // Waits for the job to end; the exit code when Ctrl-C or the device's going away ended the
    // wait instead (the port is then closed).
    std::optional<ExitCode> WaitForJobEnd();
    // Clicks the button id (name: its caption in an error) and waits for the job it starts to
    // end; the exit code when it could not be clicked or the wait was stopped.
    std::optional<ExitCode> RunButton(int id, const char* name);
    // Waits, within the configuration time-out, until no job runs (the configuration-mode job
    // of an opening or of a restart has ended); the exit code when that failed.
    std::optional<ExitCode> WaitForConfigMode();
    bool Interrupted() const;
    // Closes the port and lets the job end: the answer to Ctrl-C and to the time-out.
    ExitCode StopWith(ExitCode code);
    bool PutIntoControl(const profile::SlotAssignment& assignment);
    // Puts the values into the form and runs one Save. Every value put there is wanted, so it
    // is sent unless the unit is known to hold it.
    ExitCode SaveOnce(const std::vector<profile::SlotAssignment>& assignments);
    // encode-hex can change only while hex-sms is checked. When it is to change while hex-sms
    // ends up 0, hex-sms is set to 1 in assignments (logged) and the hex-sms=0 of a second Save
    // is returned; an encode-hex the unit already holds is dropped.
    std::optional<profile::SlotAssignment> DetourForEncodeHex(
        std::vector<profile::SlotAssignment>& assignments);

    DriverSettings m_settings;
    ParamEntry m_paramTable[PARAM_SLOTS] = {};  // the dialog's own (UseParamTable)
    std::unique_ptr<CConfigDlg> m_dialog;
    std::unique_ptr<platform::HeadlessDialogUser> m_user;
    std::atomic<int> m_nParamsShown{0};
    std::atomic<bool> m_bFactoryConfirmed{false};
    std::atomic<bool> m_bReportIncomplete{false};
    std::atomic<bool> m_bDeviceGone{false};
    std::atomic<EntryStage> m_stage{EntryStage::WaitingForUnit};
    std::atomic<uint64_t> m_nRestartedAtMs{0};  // 0: not waiting for a restarted unit
    mutable std::mutex m_writesMutex;
    std::vector<WriteOutcome> m_writes;  // guarded by m_writesMutex
    std::vector<AskAnswer> m_answers;    // guarded by m_writesMutex
    std::string m_error;
    std::string m_verifyDifferences;
};

}  // namespace cli
