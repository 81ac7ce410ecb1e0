#pragma once
// The main dialog: the form's controls, the status log, the greying of the command buttons,
// the boot-key timer, the title's wait status and the wait for a port that went away. The
// conversation with the unit is the session's (m_session, session/UnitSession.h): the port, the
// command set, the received text, the exchange, the openings, the job gate and threads, the
// jobs themselves (session/*Job.h) and what is known of the unit (session/UnitRecord.h).
//
// The dialog keeps the names its parts had (m_Serial, m_AtCmd, m_RxBuf, m_hRespEvent,
// m_pEnterThread, LoadThread, WriteParam...) as references to the session's and forwarders.
// It is the session's observer (SessionObserver), passing what it is told on to its own
// observer (DialogObserver) and to the window thread, and the session's form (SessionForm):
// the jobs reach the controls only through it.
//
// Threads. Message handlers run on the window thread. A job runs on a thread of the session's;
// the form's calls it makes are carried to the window thread.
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
#include "session/SaveJob.h"
#include "session/SessionForm.h"
#include "session/SessionObserver.h"
#include "session/UnitSession.h"

class CConfigDlg : public CDialog, private SessionObserver, private SessionForm {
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
    void UseParamTable(ParamEntry (&table)[PARAM_SLOTS]) { m_session.Record().UseTable(table); }
    ParamEntry (&ParamTable() const)[PARAM_SLOTS] { return m_session.Record().Table(); }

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
    // Copies the parameter table into the form's controls, then remembers in the session's
    // record what each writable control shows (UnitRecord::RememberShown).
    void ShowParams(const ParamEntry (&table)[PARAM_SLOTS]);

    // ----- Jobs -----
    // Window thread: takes the job gate, greys the command buttons and starts routine on a new
    // thread. False (and nothing happens) while another job holds the gate.
    bool StartJob(JobRoutine routine);
    bool IsJobRunning() const { return m_session.IsJobRunning(); }
    // The port generation that the calling job thread was started in (0 off job threads).
    static uint64_t CurrentJobGeneration() { return UnitSession::CurrentJobGeneration(); }
    // True when the port was closed or reopened since generation.
    bool IsStopped(uint64_t generation) const { return m_session.IsStopped(generation); }
    // A write the save job would make: the slot and the form's entry for it.
    using PendingWrite = ::PendingWrite;
    // The entries Save would send: those that differ from what the unit holds. Reads the
    // controls (any thread).
    std::vector<PendingWrite> PendingWrites();
    // True when the form was filled from the unit and holds entries Save would send.
    bool HasUnsavedEdits();

    // The jobs: each runs the session's job of that name (session/).
    static unsigned EnterConfigThread(CConfigDlg* dialog);
    static unsigned LoadThread(CConfigDlg* dialog);
    static unsigned SaveThread(CConfigDlg* dialog);
    static unsigned FactoryThread(CConfigDlg* dialog);
    // The console (AskStart.cpp). Window thread: starts the job that sends commands one at a
    // time and tells each answer (DialogObserver::OnAskAnswered). False, with one log line,
    // when the unit is not in configuration mode with its form read, a job runs, or a command
    // is no single safe command line; nothing is sent then.
    bool StartAsk(std::vector<std::string> commands);
    // Job thread: writes one slot (SaveJob::WriteParam).
    int WriteParam(const char* text, int slot);
    static constexpr int kWriteStopped = SaveJob::kWriteStopped;
    // The character set in which a text entered for slot goes to the unit (UnitRecord). Any
    // thread.
    void SetEntryEncoding(int slot, std::optional<DeviceEncoding> encoding) {
        m_session.Record().SetEntryEncoding(slot, encoding);
    }
    DeviceEncoding EntryEncoding(int slot) const { return m_session.Record().EntryEncoding(slot); }

    // ----- What the form's entries mean to Save (the session's UnitRecord; any thread) -----
    // The value put into slot's control is one the user asked for (by name, on the command
    // line or in a parameter file): Save sends it unless the unit is known to hold it. Until
    // the form is filled again.
    void MarkEntryWanted(int slot) { m_session.Record().MarkEntryWanted(slot); }
    bool EntryNeedsWrite(int slot, const std::string& entry) const {
        return m_session.Record().EntryNeedsWrite(slot, entry);
    }
    // False, with one line logged naming the field and what it takes, when an entry that Save
    // would write is not of its slot's type; Save then sends nothing.
    bool EntriesFitTheirSlots();
    // Why the table's values may no longer be the unit's (session/UnitRecord.h).
    using StaleCause = ::StaleCause;
    bool ParamsStale() const { return ParamsStaleCause() != StaleCause::None; }
    StaleCause ParamsStaleCause() const { return m_session.Record().Stale(); }
    // True when the form holds a complete reading of this opening's unit; otherwise false, with
    // one log line saying to wait for the report or press Load when log is true.
    bool FormHoldsThisUnit(bool log = true) { return m_session.FormHoldsThisUnit(log); }
    // A factory reset outweighs a write: it changed every value.
    void MarkParamsStale(StaleCause cause = StaleCause::FactoryReset) {
        m_session.Record().MarkStale(cause);
    }
    // The stored value of slot as the form shows it: the unit's bytes decoded (UTF-8).
    std::string StoredText(int slot) const { return m_session.Record().StoredText(slot); }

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
    void OnLog(const std::string& text) override { AddLog(text); }
    void OnStage(EntryStage stage) override;
    void OnAnnounced(uint64_t restarts) override;
    void OnAtWait(bool start, bool answered) override;
    void OnReportRead(bool complete) override;
    void OnSlotOutcome(int slot, SlotOutcome outcome) override;
    void OnFactoryOutcome(bool confirmed) override;
    void OnAskAnswered(const AskAnswer& answer) override;

    // The form as the session's jobs fill and read it (SessionForm).
    std::optional<std::vector<FormEntry>> EntriesToSave() override;
    void ShowTable(const ParamEntry (&table)[PARAM_SLOTS]) override { ShowParams(table); }
    void ShowNoValues() override;
    void ShowWritten(const std::vector<PendingWrite>& written) override;
    void PutEntriesBack(const std::vector<PendingWrite>& entries) override;
    void ShowOutcomes() override;
    void ShowSaveEnd(const std::vector<PendingWrite>& written) override;
    bool UnitAway() override { return m_pPortReturn->Following(); }
    // What each writable control holds now, in the form's order (window thread).
    std::vector<FormEntry> ReadFormEntries();
    // Sets slot's control to entry; check boxes too when boxes is true.
    void SetControlEntry(int slot, const std::string& entry, bool boxes);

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
    // Window thread: stops the boot-key timer unless generation was closed meanwhile.
    void KillBootKeyTimer(uint64_t generation, uint64_t restarts);

    SaveMarks m_saveMarks;

    // Window thread: a result line that no command was owed is logged.
    void OnUnexpectedAnswer(const std::string& line);

    std::optional<uint16_t> m_langIdOverride;
    // Window thread only: the title without the waiting status, and when the wait began.
    std::string m_strCaption;
    std::string m_strPlainCaption;  // the template's, while a notice extends m_strCaption
    bool m_bQuitAfterSave = false;  // Save chosen on quitting: quit once it saved everything
    WaitAdvice m_waitAdvice;
    std::atomic<DialogObserver*> m_pObserver{nullptr};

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

    std::atomic<bool> m_bInPortChange{false};  // opening or closing under way (window thread)
    // A configuration-mode job waits for the gate (a reopening while a job was ending).
    std::atomic<bool> m_bEnterPending{false};
};
