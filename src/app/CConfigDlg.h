#pragma once
// The main dialog and controller: it owns the serial port, the AT command object, the received
// text and its matcher, the reply event, the status log and the form's controls, and it runs the
// jobs that talk to the device (configuration-mode entry, Load, Save, Factory) on worker threads.
//
// Threads. Message handlers run on the window thread. A job is a static member function run on
// a platform::Thread; it reaches the dialog through the pointer it is given and calls control
// operations, which the window system carries to the window thread.
//
// The line and the jobs' gate belong to the session (m_session, session/UnitSession.h): the
// port, the command set, the received text, the exchange, the openings and the job threads.
// The dialog keeps its members' names as references to the session's and forwards to it; it
// is the session's observer and shows what the session tells it on the window thread.
//
// A device that goes away (a pulled adapter) ends every wait of its opening at once
// (DeviceGone), and the jobs go on as after a time-out, without waiting it out. Only while the
// unit's boot prompt is awaited is a port that goes away waited for instead (a unit with its
// own USB port switched off): the dead opening is closed, the job gate stays held and the
// port is opened again when it is back (PortReturnWait.cpp).
//
// Destruction. The destructor closes the port (which stops every job at its next wait), waits
// for the job threads, pumping the window thread's messages if it runs there, and only then
// destroys the window. Quit, Esc and the close box are refused while a job runs (the title
// says why); with changes the unit does not hold they ask first (DialogObserver).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "res/ControlIds.h"
#include "app/DialogObserver.h"
#include "app/PortBoxFollower.h"
#include "app/SaveMarks.h"
#include "app/WaitAdvice.h"
#include "params/DeviceText.h"
#include "params/ParamTable.h"
#include "platform/Kernel.h"
#include "platform/dialog/CButton.h"
#include "platform/dialog/CComboBox.h"
#include "platform/dialog/CDialog.h"
#include "platform/dialog/CEdit.h"
#include "ports/PortListSource.h"
#include "ports/PortReturnWatch.h"
#include "protocol/CAtCommand.h"
#include "protocol/CommandExchange.h"
#include "protocol/RxCollector.h"
#include "serial/CSerial.h"
#include "session/JobTimings.h"
#include "session/SessionObserver.h"
#include "session/UnitSession.h"

class CConfigDlg : public CDialog, private SessionObserver {
public:
    // A job's thread routine; the result is the thread's exit code (0).
    using JobRoutine = unsigned (*)(CConfigDlg*);

    // How a job's wait for a reply ended.
    using WaitOutcome = UnitSession::WaitOutcome;

    static constexpr size_t kLogLimitBytes = 30000;

    CConfigDlg();
    // A dialog whose port runs over another system-call layer (tests make the line stall).
    explicit CConfigDlg(std::shared_ptr<platform::SerialDriver> serialDriver);
    ~CConfigDlg() override;

    // Before Create/DoModal: the time-outs, tries and pauses of the jobs (tests shorten them).
    void SetTimings(const JobTimings& timings) { m_session.SetTimings(timings); }
    const JobTimings& Timings() const { return m_session.Timings(); }
    // Before Create/DoModal: use this language ID instead of the system's default language (the
    // command line's language option and tests). Without it OnInitDialog asks the system.
    void SetLangIdOverride(std::optional<uint16_t> langId) { m_langIdOverride = langId; }
    // Before Create/DoModal: where the machine's ports come from. They are added to the port
    // box after the template's "COM1" to "COM10" and follow the source's changes while the
    // dialog runs (PortBoxFollower). Null for none; it must outlive the dialog.
    void SetPortListSource(ports::PortListSource* source) { m_pPortSource = source; }
    // Posted to the dialog when the port source reported a new list.
    static constexpr uint32_t WM_PORTS_CHANGED = platform::WM_USER + 200;
    // Posted by the port's event thread: notices of the line for the window thread.
    static constexpr uint32_t WM_LINE_NOTICE = platform::WM_USER + 201;
    // Posted by a job that logged: the window thread shows the queued lines.
    static constexpr uint32_t WM_LOG_LINES = platform::WM_USER + 202;
    // Posted when a port that went away during the wait for the boot prompt may be back.
    static constexpr uint32_t WM_PORT_BACK = platform::WM_USER + 203;
    // Before Create/DoModal: where the lists come from that tell when a port that went away is
    // back; the machine's ports unless given (tests give their own).
    void SetPortReturnSource(ports::PortReturnWatch::SourceFactory factory) {
        m_pPortReturn = std::make_unique<ports::PortReturnWatch>(std::move(factory));
    }
    // Before Create/DoModal: who is told about log texts, the form being filled and writes
    // (DialogObserver.h); null for nobody. It must outlive the dialog.
    void SetObserver(DialogObserver* observer) { m_pObserver = observer; }
    // Before Create/DoModal: the parameter table the jobs fill and the save job updates;
    // g_ParamTable unless given. A program that runs several dialogs at once gives each its own.
    void UseParamTable(ParamEntry (&table)[PARAM_SLOTS]) { m_pParamTable = &table; }
    ParamEntry (&ParamTable() const)[PARAM_SLOTS] { return *m_pParamTable; }

    // ----- Status log and control state (any thread) -----
    // Appends text to the log; restarts the log with text alone once it reaches 30000 bytes.
    // One caller at a time; scrolls the pane to its end and focuses it.
    void AddLog(const std::string& text);
    std::string LogText() const;
    // Greys (true) or enables (false) Save, Clear, Load, Quit and Factory, in that order.
    void SetBusy(bool busy);
    // The open/close button's caption from the port's state and the language.
    void UpdateOpenButton();
    // Relabels the form in English unless chinese, then adds the key-read combo's two items.
    void ApplyLanguage(bool chinese);
    // Copies the parameter table into the form's controls, then remembers what each writable
    // control shows (RememberShownEntries).
    void ShowParams(const ParamEntry (&table)[PARAM_SLOTS]);

    // ----- Jobs -----
    // Window thread: takes the job gate, greys the command buttons and starts routine on a new
    // thread. False (and nothing happens) while another job holds the gate.
    bool StartJob(JobRoutine routine);
    // Job thread: starts next on a new thread and hands it the gate and the busy state; the
    // calling job then ends without freeing them.
    void HandJobTo(JobRoutine next);
    bool IsJobRunning() const { return m_session.IsJobRunning(); }
    // The port generation that the calling job thread was started in (0 off job threads).
    static uint64_t CurrentJobGeneration() { return UnitSession::CurrentJobGeneration(); }
    // True when the port was closed or reopened since generation.
    bool IsStopped(uint64_t generation) const { return m_session.IsStopped(generation); }
    // What a command is to the exchange: a write goes out only on a line in sync.
    using Step = UnitSession::Step;
    // Job thread: sends one command through the session (UnitSession::SendCommand).
    CommandExchange::Answer SendCommand(Step step, uint32_t timeoutMs,
                                        const std::function<bool()>& send) {
        return m_session.SendCommand(step, timeoutMs, send);
    }
    // Job thread: asks for the report and shows it (TakeReport) as soon as its closing "OK"
    // came; shows it again whole when more followed. The report's answer; shown tells whether
    // the form was filled from it.
    CommandExchange::Answer ReadReport(bool* shown);
    // A write the save job would make: the slot and the form's entry for it.
    struct PendingWrite {
        int slot;
        std::string entry;
    };
    // The entries Save would send: those that differ from what the unit holds. Reads the
    // controls (any thread).
    std::vector<PendingWrite> PendingWrites();
    // True when the form was filled from the unit and holds entries Save would send.
    bool HasUnsavedEdits();

    // The jobs, each in its own file of app/.
    static unsigned EnterConfigThread(CConfigDlg* dialog);
    static unsigned LoadThread(CConfigDlg* dialog);
    static unsigned SaveThread(CConfigDlg* dialog);
    static unsigned FactoryThread(CConfigDlg* dialog);
    // The console (AskJob.cpp). Window thread: starts the job that sends commands one at a
    // time and tells each answer (DialogObserver::OnAskAnswered). False, with one log line,
    // when the unit is not in configuration mode with its form read, a job runs, or a command
    // is no single safe command line; nothing is sent then.
    bool StartAsk(std::vector<std::string> commands);
    static unsigned AskThread(CConfigDlg* dialog);
    // Writes one slot (0 to 7, 26 to 30) and logs its outcome; 0 after a failed write, 1 after
    // a confirmed one; any other slot: nothing is done and the slot number is returned. text is
    // the form's (UTF-8); the unit gets it in its own character set (EntryEncoding).
    int WriteParam(const char* text, int slot);
    // WriteParam's result when the job's opening ended (port closed, device gone, unit
    // restarted): nothing more can be sent.
    static constexpr int kWriteStopped = -1;
    // The character set in which a text entered for slot goes to the unit: the one given here
    // (a file that names the unit's own), else the one the slot's stored text was read in, else
    // the one of any other stored text that is not plain ASCII, else UTF-8. Any thread.
    void SetEntryEncoding(int slot, std::optional<DeviceEncoding> encoding);
    DeviceEncoding EntryEncoding(int slot) const;

    // ----- What the form's entries mean to Save (EntryChecks.cpp; any thread) -----
    // The value put into slot's control is one the user asked for (by name, on the command
    // line or in a parameter file): Save sends it unless the unit is known to hold it. Until
    // the form is filled again.
    void MarkEntryWanted(int slot);
    // Whether Save writes entry for slot: SlotNeedsWrite (params/SlotType.h) with the stored
    // value, what the control showed when the form was filled and whether the entry is wanted.
    bool EntryNeedsWrite(int slot, const std::string& entry) const;
    // False, with one line logged naming the field and what it takes, when an entry that Save
    // would write is not of its slot's type; Save then sends nothing.
    bool EntriesFitTheirSlots();
    // Why the table's values may no longer be the unit's, until a report is read again: a
    // confirmed factory reset, or a write that was sent and never confirmed (the unit may hold
    // the old value or the new one).
    // NotRead: the port was opened or the unit restarted since the form was last filled, so
    // the form shows no reading of this unit; ReportIncomplete: the last report was cut short.
    // Until a complete report fills the form, Save and Export refuse.
    // CommandSent: a command from the console that is no known read-only query went to the
    // unit, which may have changed any value; Save refuses too until the unit is read again.
    enum class StaleCause {
        None,
        FactoryReset,
        WriteUnconfirmed,
        NotRead,
        ReportIncomplete,
        CommandSent
    };
    bool ParamsStale() const { return m_staleCause.load() != StaleCause::None; }
    StaleCause ParamsStaleCause() const { return m_staleCause.load(); }
    // True when the form holds a complete reading of this opening's unit; otherwise false, with
    // one log line saying to wait for the report or press Load when log is true.
    bool FormHoldsThisUnit(bool log = true);
    // A factory reset outweighs a write: it changed every value.
    void MarkParamsStale(StaleCause cause = StaleCause::FactoryReset);
    // The stored value of slot as the form shows it: the unit's bytes decoded (UTF-8).
    std::string StoredText(int slot) const;

    // ----- Members -----
    // The conversation with the unit; the members below are its parts, under their names.
    UnitSession m_session;
    platform::Event& m_hRespEvent = m_session.ReplyEvent();
    // The received text and the expect state: the announcement of configuration mode.
    RxCollector& m_RxBuf = m_session.Collector();
    // Every command and its result: framed result lines, owed answers, whole reports.
    CommandExchange& m_exchange = m_session.Exchange();
    // The pending configuration-mode job's id; 0 when none is pending. Only compared with 0 by
    // the boot-prompt watch; a job clears it only while it still holds its own id.
    std::atomic<uint64_t>& m_pEnterThread = m_session.EnterMark();
    // No closing flag: the port generation stands for it (IsStopped), so that a closing seen
    // by one job can never be taken back by the reopening that a later job belongs to.
    CAtCommand& m_AtCmd = m_session.AtCommand();
    CSerial& m_Serial = m_session.Serial();

    CEdit m_editKeyValue;
    CComboBox m_comboKeyRead;
    CButton m_checkShowPhoneNo;
    CButton m_checkEncodeHex;
    CButton m_checkHexSms;
    CEdit m_editByteInterval;
    CEdit m_editRetry;
    CEdit m_editSmsCenter;
    CEdit m_editPeerPhone;
    CComboBox m_comboDebugLevel;
    CComboBox m_comboWorkMode;
    CComboBox m_comboSerMode;
    CComboBox m_comboBaud;
    CComboBox m_comboPort;
    CEdit m_editLog;

protected:
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    // IDOK (Save, Enter): starts the save job; the dialog stays open.
    void OnOK() override;
    // IDCANCEL (Quit, Esc, close box): refused while a job runs.
    void OnCancel() override;
    void OnSysCommand(uint32_t command, intptr_t lParam);
    void OnOpenClose();
    void OnTimer(uintptr_t timerId);
    void OnShowWindow(bool show, uint32_t status);
    void OnClear();
    void OnLoad();
    void OnFactory();
    // The Factory button: refused with the port closed, asks the user (DialogObserver), then
    // OnFactory.
    void OnFactoryButton();
    void OnHexSms();

private:
    // What the session tells (SessionObserver), carried to the window thread where it is shown.
    void OnRestart() override;
    void OnUnowedResult(const std::string& line) override;
    void OnDeviceGone() override;
    void OnBusy(bool busy) override;
    void OnJobEnded() override;

    // A restart or a result nobody was owed, from the port's event thread, in line order.
    struct LineNotice {
        bool restart = false;
        std::string line;  // the unowed result
    };
    void PostLineNotice(LineNotice notice);
    intptr_t OnLineNotice(uintptr_t wParam, intptr_t lParam);
    std::mutex m_noticeMutex;  // guards m_lineNotices
    std::vector<LineNotice> m_lineNotices;
    intptr_t OnCommError(uintptr_t wParam, intptr_t lParam);
    // Window thread: shows the port list the source reported last.
    intptr_t OnPortsChanged(uintptr_t wParam, intptr_t lParam);
    void StartFollowingPorts();

    // Opening and closing (window thread).
    void OpenPort();
    // A port that went away while the boot prompt was awaited (window thread): false when it
    // cannot be waited for (it is then the device gone).
    bool AwaitPortReturn();
    intptr_t OnPortBack(uintptr_t wParam, intptr_t lParam);
    // Ends the wait for the port's return, freeing the job gate if the wait held it.
    void StopAwaitingReturn();
    struct PortReturnWait {
        std::string portText;          // as the opening took it from the port box
        ports::PortIdentity identity;  // of the device that opening opened
        bool holdsGate = false;        // the gate is held for the wait and no job runs
    };
    PortReturnWait m_returnWait;  // window thread only
    std::unique_ptr<ports::PortReturnWatch> m_pPortReturn = std::make_unique<ports::PortReturnWatch>();
    // Closes the port and stops the jobs of this opening; logs and updates the button when the
    // user closed it.
    void ClosePort(bool byUser);
    // Opens the port that portText names (UnitSession::Open), as one port change.
    bool OpenSerialFromText(const std::string& portText);
    // Logs which device the port text stood for and why it could not be opened.
    void LogOpenFailureHelp(const std::string& portText);
    // Starts the configuration-mode job and the boot-key timer, or queues the job until the gate
    // is free (a reopening while an earlier job is still ending).
    void StartEnterJob();
    // Window thread: the unit's boot prompt came while the port was open and nothing waited
    // for it: logs the restart and brings the unit into configuration mode again.
    void OnUnitRestarted();
    // Starts the boot-key timer (window thread).
    void StartBootKeys();
    // How a configuration-mode entry ended, for a Save that the unit's restart cut short.
    enum class EntryEnd { Entered, Restarted, Failed };
    // Job thread, after the configuration-mode entry: a Save that the unit's restart cut short
    // goes on with the entries asked for that the unit does not hold now; false when there was
    // none. Another restart keeps them for the entry that follows it.
    bool ResumeSave(EntryEnd end);
    // The save job's entries not confirmed when the unit restarted under it.
    void KeepEntriesForResume(const std::vector<PendingWrite>& remaining,
                              const std::vector<int>& notSent,
                              const std::vector<PendingWrite>& unclear);
    // The save job's work; the controls of the confirmed writes are set once it ends.
    void SaveAll();
    void RefreshWrittenControls();
    std::mutex m_refreshMutex;  // guards m_pendingRefresh
    std::vector<std::pair<int, std::string>> m_pendingRefresh;
    // Puts an entry of the user's back into its control.
    void PutEntryBack(int slot, const std::string& entry);
    // Job thread, after a Save whose writes the line left unclear: reads the report again and
    // names "confirmed by read-back" each value that the unit reports as asked.
    void SettleByReadBack(const std::vector<PendingWrite>& unclear);
    std::mutex m_resumeMutex;  // guards the three below
    std::vector<PendingWrite> m_resumeWrites;
    std::vector<int> m_resumeNotSent;
    std::set<int> m_resumeUnclear;  // slots sent whose outcome the restart left unclear
    bool m_bBootKeysOn = false;  // window thread only
    // Stops the boot-key timer and the waiting status (window thread).
    void StopBootKeys();
    // The window's title tells how long the unit's boot prompt has been awaited, from the
    // opening (or sinceMs, a wait that goes on) until configuration mode or the closing.
    void StartWaitStatus(std::optional<uint64_t> sinceMs = std::nullopt);
    void ShowWaitStatus();
    void StopWaitStatus();
    // Job thread: from the announcement of configuration mode until "at" was answered (or the
    // tries ended, answered false), the title says what to check once the unit stays silent.
    void WatchAtSilence(uint64_t generation, bool start, bool answered = false);

    // Save, Load and Factory need the open port: false, and one log line, when it is closed.
    bool RequireOpenPort();
    // Quit with changes not saved: true when the dialog may close now.
    bool MayQuitWithEdits();
    // The title tells why Esc or the close box does nothing while a job runs, until it ends.
    void ShowBusyNotice();
    void ClearBusyNotice();
    // Shows m_strCaption, with the waiting status while the unit is awaited.
    void ShowCaption();

    // Job plumbing. The session's job for routine; whether it is the configuration-mode entry.
    UnitSession::Job JobFor(JobRoutine routine);
    static UnitSession::JobKind KindOf(JobRoutine routine);
    // Starts routine's thread (the gate already taken); false when no thread could start.
    bool LaunchJobThread(JobRoutine routine);
    // Window thread: SetBusy(false) and frees the gate, or starts a queued configuration-mode job.
    void EndJobOnWindowThread();
    void WaitForJobThreads();
    // The destructor's first step: no new job, the port closed, every wait woken.
    void StopJobsForDestruction();
    // Clears m_pEnterThread when it still names the calling configuration-mode job; false.
    bool ClearEnterMark();
    // The configuration-mode job's steps after the device announced configuration mode; true
    // when the report was shown.
    bool RunEnterConfig();
    // Window thread: stops the boot-key timer unless generation was closed meanwhile.
    void KillBootKeyTimer(uint64_t generation, uint64_t restarts);

    // What each writable control showed after the form was filled, for the save job: a stored
    // value that the form cannot show is written only once the user changed its control.
    void RememberShownEntries();
    void RememberShownEntry(int slot, std::optional<std::string> entry);
    std::optional<std::string> ShownEntry(int slot) const;

    // The table's values became unknown (a reset whose reload did not come): every slot reads
    // as missing, the form's parameter controls are emptied and the log says to Load.
    void ShowStaleParams();
    void ForgetWantedEntries();
    // WriteParam, telling what became of the write (also when nothing was sent).
    int WriteSlot(const char* text, int slot, SlotOutcome* outcome);
    // After a write that was sent and never confirmed: the slot's value is unknown, and the
    // table stale until the next report (told once in the log).
    void ForgetStoredValue(int slot);
    // WriteSlot's result when the unit restarted under the write.
    static constexpr int kWriteRestarted = -2;
    // What became of slot's write: told to the observer and marked at its control (SaveMarks).
    void NoteWritten(int slot, SlotOutcome outcome);
    SaveMarks m_saveMarks;

    // Shared by the configuration-mode entry and the Load job: logs, parses and shows the
    // report (complete: its closing "OK" came).
    void TakeReport(const std::string& report, bool complete);
    // Window thread: a result line that no command was owed is logged.
    void OnUnexpectedAnswer(const std::string& line);

    std::optional<uint16_t> m_langIdOverride;
    // Window thread only: the title without the waiting status, and when the wait began.
    std::string m_strCaption;
    std::string m_strPlainCaption;  // the template's, while a notice extends m_strCaption
    bool m_bQuitAfterSave = false;  // Save chosen on quitting: quit once it saved everything
    WaitAdvice m_waitAdvice;
    std::atomic<DialogObserver*> m_pObserver{nullptr};
    ParamEntry (*m_pParamTable)[PARAM_SLOTS] = &g_ParamTable;

    ports::PortListSource* m_pPortSource = nullptr;
    std::unique_ptr<PortBoxFollower> m_pPortBox;  // window thread only
    std::mutex m_portsMutex;                      // guards m_pendingPorts
    std::optional<std::vector<ports::PortInfo>> m_pendingPorts;

    // Appends lines (after those queued by jobs) on the window thread.
    void AppendLogLines(std::vector<std::string> lines);
    intptr_t OnLogLines(uintptr_t wParam, intptr_t lParam);
    std::mutex m_queuedLogMutex;  // guards m_queuedLog
    std::vector<std::string> m_queuedLog;  // logged by jobs, not yet shown
    mutable std::mutex m_logMutex;  // guards m_strLog; never held across a window call
    std::string m_strLog;           // guarded by m_logMutex
    std::string m_strKeyValue;

    mutable std::mutex m_shownMutex;  // guards m_shownEntries
    std::optional<std::string> m_shownEntries[PARAM_SLOTS];
    bool m_wantedEntries[PARAM_SLOTS] = {};  // guarded by m_shownMutex
    std::atomic<StaleCause> m_staleCause{StaleCause::None};
    std::mutex m_askMutex;  // guards m_askCommands
    std::vector<std::string> m_askCommands;  // the ask job's, from StartAsk

    mutable std::mutex m_encodingMutex;  // guards m_entryEncodings
    std::optional<DeviceEncoding> m_entryEncodings[PARAM_KEY_VALUE + 1];

    std::atomic<bool> m_bInPortChange{false};  // opening or closing under way (window thread)
    // A configuration-mode job waits for the gate (a reopening while a job was ending).
    std::atomic<bool> m_bEnterPending{false};
};
