// The save job: compares thirteen form entries with the values last read from or written to
// the device and sends one AT command for each that changed, logging the outcome of each.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"
#include "params/ParamTexts.h"
#include "params/DeviceText.h"
#include "params/ParamTable.h"
#include "params/ReportParser.h"
#include "params/SlotType.h"
#include "protocol/CommandText.h"
#include "protocol/TextNumber.h"

namespace {

// The number of a text as the int that the number-valued commands carry.
int NumberArg(const char* text) {
    return static_cast<int>(std::clamp<long>(NumberOfText(text), INT_MIN, INT_MAX));
}

std::string FormatInt(long value) {
    return std::to_string(value);
}

// ----- Writing one slot -----

using SendFn = bool (*)(CAtCommand&, CSerial&, const char* text);
using RefreshFn = void (*)(CConfigDlg&, const char* text);

struct SlotCommand {
    int slot;
    const char* echoPrefix;  // the echo line is the prefix, the value and CR LF
    bool echoNumber;         // the echo carries the number of the text, not the text
    SendFn send;
    RefreshFn refresh;  // the control set after a confirmed write; null for none
};

void SetText(CWnd& control, const char* text) {
    control.SetWindowText(text);
}

const SlotCommand kSlotCommands[] = {
    {0, "at+csca=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtCsca(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editSmsCenter, t); }},
    {1, "at+peerphone=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtPeerPhone(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editPeerPhone, t); }},
    {2, "at+mode=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtMode(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboWorkMode, t); }},
    {3, "at+sermode=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtSerMode(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboSerMode, t); }},
    {4, "at+debug=", true,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtDebug(s, NumberArg(t)); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboDebugLevel, t); }},
    {5, "at+ipr=", false, [](CAtCommand& at, CSerial& s, const char* t) { return at.AtIpr(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboBaud, t); }},
    {6, "at+hexsms=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtHexSms(s, NumberArg(t)); },
     [](CConfigDlg& d, const char* t) { d.m_checkHexSms.SetCheck(NumberArg(t)); }},
    {7, "at+bytint=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtByteInt(s, NumberArg(t)); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editByteInterval, t); }},
    {26, "at+retry=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtRetry(s, NumberArg(t)); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editRetry, t); }},
    {27, "AT+ENCODEHEXSMS=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtEncodeHexSms(s, NumberArg(t)); },
     nullptr},
    {28, "AT+PHONENOSHOW=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtPhoneNoShow(s, NumberArg(t)); },
     nullptr},
    {29, "AT+KEYEN=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtKeyEn(s, NumberArg(t)); },
     [](CConfigDlg& d, const char* t) { d.m_comboKeyRead.SetCurSel(NumberArg(t)); }},
    {30, "AT+KEYVAL=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtKeyVal(s, t); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editKeyValue, t); }},
};

const SlotCommand* FindSlotCommand(int slot) {
    for (const SlotCommand& command : kSlotCommands) {
        if (command.slot == slot) return &command;
    }
    return nullptr;
}

// The echo line as the log shows it. Sendable entries are short enough for any command.
std::string EchoLine(const SlotCommand& command, const char* text) {
    std::string line = command.echoPrefix;
    line += command.echoNumber ? FormatInt(NumberOfText(text)) : std::string(text);
    line += "\r\n";
    return line;
}

// An entry that could carry a second command (control characters) or that does not fit a
// slot's stored value is never sent.
bool IsSendable(const char* text) {
    const std::string_view value(text);
    return value.size() <= CommandText::kMaxValueLength && CommandText::IsSafeValue(value);
}

// The command word of a slot as the log names it ("at+retry").
std::string CommandWord(int slot) {
    const SlotCommand* command = FindSlotCommand(slot);
    if (command == nullptr) return {};
    std::string word = command->echoPrefix;
    if (!word.empty() && word.back() == '=') word.pop_back();
    return word;
}

// One line for the changed values a stopped save did not send.
std::string NotSentLine(const std::vector<int>& slots) {
    std::string words;
    for (const int slot : slots) {
        if (!words.empty()) words += ", ";
        words += CommandWord(slot);
    }
    const char* format = txt::kValuesNotSent.Pick();
    const int count = static_cast<int>(slots.size());
    const int length = std::snprintf(nullptr, 0, format, count, words.c_str());
    if (length <= 0) return {};
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, count, words.c_str());
    line.resize(static_cast<size_t>(length));
    return line;
}

void StoreValue(ParamEntry (&table)[PARAM_SLOTS], int slot, const char* text) {
    ParamEntry& entry = table[slot];
    std::memset(entry.value, 0, sizeof entry.value);
    std::strncpy(entry.value, text, sizeof entry.value - 1);
}

// ----- The rows of the save job -----

// Reads a row's control; nothing when the control holds no value to send.
using ReadFn = std::optional<std::string> (*)(CConfigDlg&);

struct SaveRow {
    int slot;
    ReadFn read;
};

std::optional<std::string> CheckState(const CButton& box) {
    return FormatInt(box.GetCheck());
}

const SaveRow kSaveRows[] = {
    {PARAM_SMS_CENTER,
     [](CConfigDlg& d) { return std::optional(d.m_editSmsCenter.GetWindowText()); }},
    {PARAM_PEER_PHONE,
     [](CConfigDlg& d) { return std::optional(d.m_editPeerPhone.GetWindowText()); }},
    {PARAM_WORK_MODE,
     [](CConfigDlg& d) { return std::optional(d.m_comboWorkMode.GetWindowText()); }},
    {PARAM_SERIAL_MODE,
     [](CConfigDlg& d) { return std::optional(d.m_comboSerMode.GetWindowText()); }},
    {PARAM_DEBUG_LEVEL,
     [](CConfigDlg& d) { return std::optional(d.m_comboDebugLevel.GetWindowText()); }},
    {PARAM_BAUDRATE, [](CConfigDlg& d) { return std::optional(d.m_comboBaud.GetWindowText()); }},
    {PARAM_HEX_SMS, [](CConfigDlg& d) { return CheckState(d.m_checkHexSms); }},
    {PARAM_BYTE_INTERVAL,
     [](CConfigDlg& d) { return std::optional(d.m_editByteInterval.GetWindowText()); }},
    {PARAM_RETRY, [](CConfigDlg& d) { return std::optional(d.m_editRetry.GetWindowText()); }},
    {PARAM_ENCODE_HEX, [](CConfigDlg& d) { return CheckState(d.m_checkEncodeHex); }},
    {PARAM_SHOW_PHONE, [](CConfigDlg& d) { return CheckState(d.m_checkShowPhoneNo); }},
    // Nothing selected is no setting of the device, not the value -1.
    {PARAM_KEY_ENABLE,
     [](CConfigDlg& d) -> std::optional<std::string> {
         const int index = d.m_comboKeyRead.GetCurSel();
         if (index < 0) return std::nullopt;
         return FormatInt(index);
     }},
    {PARAM_KEY_VALUE, [](CConfigDlg& d) { return std::optional(d.m_editKeyValue.GetWindowText()); }},
};

}  // namespace

void CConfigDlg::RememberShownEntries() {
    for (const SaveRow& row : kSaveRows) {
        RememberShownEntry(row.slot, row.read(*this));
    }
}

void CConfigDlg::RememberShownEntry(int slot, std::optional<std::string> entry) {
    if (slot < 0 || slot >= PARAM_SLOTS) return;
    std::lock_guard lock(m_shownMutex);
    m_shownEntries[slot] = std::move(entry);
}

std::optional<std::string> CConfigDlg::ShownEntry(int slot) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return std::nullopt;
    std::lock_guard lock(m_shownMutex);
    return m_shownEntries[slot];
}

void CConfigDlg::OnOK() {
    // The base would close the dialog; Save never does.
    StartJob(&CConfigDlg::SaveThread);
}

std::vector<CConfigDlg::PendingWrite> CConfigDlg::PendingWrites() {
    std::vector<PendingWrite> writes;
    bool hexSmsChecked = false;
    for (const SaveRow& row : kSaveRows) {
        // Encoding of HEX SMS matters to the device only in HEX SMS mode.
        if (row.slot == PARAM_ENCODE_HEX && !hexSmsChecked) continue;
        std::optional<std::string> entry = row.read(*this);
        if (row.slot == PARAM_HEX_SMS) hexSmsChecked = entry == "1";
        if (!entry) continue;
        if (!EntryNeedsWrite(row.slot, *entry)) continue;
        writes.push_back({row.slot, std::move(*entry)});
    }
    return writes;
}

unsigned CConfigDlg::SaveThread(CConfigDlg* dialog) {
    dialog->SaveAll();
    dialog->RefreshWrittenControls();
    // After the controls show the values written: each then carries what became of it.
    dialog->m_saveMarks.Show(*dialog);
    return 0;
}

void CConfigDlg::NoteWritten(int slot, SlotOutcome outcome) {
    if (DialogObserver* observer = m_pObserver.load()) observer->OnParamWritten(slot, outcome);
    m_saveMarks.Note(slot, outcome);
}

void CConfigDlg::RefreshWrittenControls() {
    std::vector<std::pair<int, std::string>> written;
    {
        std::lock_guard lock(m_refreshMutex);
        written.swap(m_pendingRefresh);
    }
    if (written.empty()) return;
    // One call on the window thread for all the controls.
    platform::Ui().Invoke([&] {
        for (const auto& [slot, text] : written) {
            if (const SlotCommand* command = FindSlotCommand(slot); command && command->refresh)
                command->refresh(*this, text.c_str());
        }
    });
}

void CConfigDlg::SaveAll() {
    CConfigDlg* dialog = this;
    // The form must show this opening's unit, read whole: otherwise its entries say nothing
    // of what the unit holds, and a write could be one nobody asked for.
    if (!dialog->FormHoldsThisUnit()) return;
    // The form is read in one call on the window thread, not in one call per control.
    bool fit = false;
    std::vector<PendingWrite> writes;
    platform::Ui().Invoke([&] {
        fit = dialog->EntriesFitTheirSlots();
        if (fit) writes = dialog->PendingWrites();
    });
    if (!fit) return;
    // A Save that sends nothing still says so: the form already holds what the unit holds.
    if (writes.empty()) dialog->AddLog(txt::kNothingToSave.Pick());
    bool stopped = false;
    bool restarted = false;
    std::vector<int> notSent;
    std::vector<PendingWrite> unclear;    // sent, outcome unclear: the unit's report settles it
    std::vector<PendingWrite> remaining;  // not confirmed when the unit restarted
    for (const PendingWrite& write : writes) {
        if (stopped) {
            // The port closed or the device went away: nothing more goes out.
            dialog->NoteWritten(write.slot, SlotOutcome::NotSent);
            notSent.push_back(write.slot);
            remaining.push_back(write);
            continue;
        }
        SlotOutcome outcome = SlotOutcome::NotSent;
        const int result = dialog->WriteSlot(write.entry.c_str(), write.slot, &outcome);
        restarted = result == kWriteRestarted;
        stopped = restarted || result == kWriteStopped;
        if (stopped && outcome == SlotOutcome::NotSent) notSent.push_back(write.slot);
        if (outcome == SlotOutcome::Unconfirmed) unclear.push_back(write);
        if (!IsConfirmed(outcome)) remaining.push_back(write);
    }
    // A unit that restarted is brought into configuration mode again, and the save goes on
    // with what was asked and still differs then (ResumeSave).
    if (restarted) {
        dialog->KeepEntriesForResume(remaining, notSent, unclear);
        return;
    }
    if (!notSent.empty()) dialog->AddLog(NotSentLine(notSent));
    if (!stopped && !unclear.empty()) dialog->SettleByReadBack(unclear);
}

void CConfigDlg::KeepEntriesForResume(const std::vector<PendingWrite>& remaining,
                                      const std::vector<int>& notSent,
                                      const std::vector<PendingWrite>& unclear) {
    std::lock_guard lock(m_resumeMutex);
    m_resumeWrites = remaining;
    m_resumeNotSent = notSent;
    for (const PendingWrite& write : unclear)
        m_resumeUnclear.insert(write.slot);
}

bool CConfigDlg::ResumeSave(EntryEnd end) {
    std::vector<PendingWrite> writes;
    std::vector<int> notSent;
    std::set<int> unclear;
    {
        std::lock_guard lock(m_resumeMutex);
        // Another restart before the unit was read again: the next entry takes them on.
        if (end == EntryEnd::Restarted) return false;
        writes.swap(m_resumeWrites);
        notSent.swap(m_resumeNotSent);
        unclear.swap(m_resumeUnclear);
    }
    if (writes.empty()) return false;
    if (end != EntryEnd::Entered || !FormHoldsThisUnit(false)) {
        if (!notSent.empty()) AddLog(NotSentLine(notSent));
        return false;
    }
    // The report just shown replaced the form: the entries asked for that the unit does not
    // hold go back into it, and only they are written.
    bool any = false;
    for (const PendingWrite& write : writes) {
        if (!ValueDiffers(write.slot, write.entry, StoredText(write.slot))) {
            // Taken before the restart: the report just read holds it.
            if (unclear.contains(write.slot)) {
                NoteWritten(write.slot, SlotOutcome::ConfirmedByReadBack);
                AddLog(FormatText(txt::kConfirmedByReadBack.Pick(), CommandWord(write.slot)));
            }
            continue;
        }
        PutEntryBack(write.slot, write.entry);
        MarkEntryWanted(write.slot);
        any = true;
    }
    // Values the report just read confirmed are marked now; the save that follows marks the rest.
    m_saveMarks.Show(*this);
    if (!any) return false;
    OnHexSms();
    HandJobTo(&CConfigDlg::SaveThread);
    return true;
}

void CConfigDlg::PutEntryBack(int slot, const std::string& entry) {
    if (slot == PARAM_ENCODE_HEX) {
        m_checkEncodeHex.SetCheck(NumberArg(entry.c_str()));
    } else if (slot == PARAM_SHOW_PHONE) {
        m_checkShowPhoneNo.SetCheck(NumberArg(entry.c_str()));
    } else if (const SlotCommand* command = FindSlotCommand(slot);
               command != nullptr && command->refresh != nullptr) {
        command->refresh(*this, entry.c_str());
    }
}

void CConfigDlg::SettleByReadBack(const std::vector<PendingWrite>& unclear) {
    AddLog(txt::kReadingBack.Pick());
    ParamEntry reported[PARAM_SLOTS] = {};
    const CommandExchange::Answer report = SendCommand(
        Step::Report, Timings().reportMs, [this] { return m_AtCmd.AtShow(m_Serial); });
    if (report.outcome != CommandExchange::Outcome::Confirmed) {
        AddLog(txt::kReadBackFailed.Pick());
        return;
    }
    const std::string text = ReportWithCrLf(report.text);
    m_AtCmd.ParseReport(text.c_str(), reported);
    for (const PendingWrite& write : unclear) {
        const SlotCommand* command = FindSlotCommand(write.slot);
        if (command == nullptr) continue;
        // The unit's own value is known again, whether or not it is the one asked.
        StoreValue(ParamTable(), write.slot, reported[write.slot].value);
        if (ValueDiffers(write.slot, write.entry, StoredText(write.slot))) continue;
        RememberShownEntry(write.slot, write.entry);
        NoteWritten(write.slot, SlotOutcome::ConfirmedByReadBack);
        if (command->refresh != nullptr) command->refresh(*this, write.entry.c_str());
        AddLog(FormatText(txt::kConfirmedByReadBack.Pick(), CommandWord(write.slot)));
    }
    // Every value left unknown by the save is the unit's again.
    if (ParamsStaleCause() == StaleCause::WriteUnconfirmed) m_staleCause = StaleCause::None;
}

int CConfigDlg::WriteParam(const char* text, int slot) {
    SlotOutcome outcome = SlotOutcome::NotSent;
    return WriteSlot(text, slot, &outcome);
}

void CConfigDlg::ForgetStoredValue(int slot) {
    // Unknown rather than the old value: a later Save sends whatever the entry then holds, even
    // the old value typed back, and Export refuses until Load has read the unit.
    StoreValue(ParamTable(), slot, kParamMissing);
    MarkEntryWanted(slot);
    const bool firstUnknown = !ParamsStale();
    MarkParamsStale(StaleCause::WriteUnconfirmed);
    if (firstUnknown) AddLog(txt::kWriteUnknown.Pick());
}

int CConfigDlg::WriteSlot(const char* text, int slot, SlotOutcome* outcome) {
    using Outcome = CommandExchange::Outcome;
    const SlotCommand* command = FindSlotCommand(slot);
    const txt::WriteResultTexts* results = txt::FindWriteResult(slot);
    if (command == nullptr || results == nullptr || text == nullptr) return slot;

    // The unit's own bytes for the entry; a text its character set cannot hold goes as UTF-8.
    const std::string bytes = EncodeDeviceText(text, EntryEncoding(slot))
                                  .value_or(EncodeDeviceText(text, DeviceEncoding::Utf8)
                                                .value_or(std::string(text)));
    if (!IsSendable(bytes.c_str())) {
        *outcome = SlotOutcome::NotSent;
        NoteWritten(slot, *outcome);
        AddLog(txt::kValueRefused.Pick());
        AddLog(results->failure.Pick());
        return 0;
    }

    const uint64_t generation = CurrentJobGeneration();
    AddLog(EchoLine(*command, text));
    // A command that did not go out in full shows as the wait's time-out.
    const CommandExchange::Answer answer = SendCommand(
        Step::Write, Timings().writeMs,
        [&] { return command->send(m_AtCmd, m_Serial, bytes.c_str()); });
    bool stopped = false;
    bool restartedInPause = false;
    switch (answer.outcome) {
        case Outcome::Confirmed: {
            // The pause after a write: a result nobody was owed coming meanwhile means that the
            // "OK" may have been another command's and this one's answer the unowed one; a
            // restart in it may have lost what the unit took.
            const CommandExchange::GuardResult guard =
                m_exchange.Guard(generation, answer, Timings().pauseMs);
            const bool clear = guard == CommandExchange::GuardResult::Quiet ||
                               guard == CommandExchange::GuardResult::Ended;
            *outcome = clear ? SlotOutcome::Confirmed : SlotOutcome::Unconfirmed;
            restartedInPause = guard == CommandExchange::GuardResult::Restarted;
            stopped = restartedInPause;
            break;
        }
        case Outcome::Refused:
            // An error line followed by another result is no clear refusal either.
            *outcome = m_exchange.Guard(generation, answer, Timings().syncQuietMs) ==
                               CommandExchange::GuardResult::Disturbed
                           ? SlotOutcome::Unconfirmed
                           : SlotOutcome::Refused;
            break;
        case Outcome::TimedOut:
        case Outcome::TooLong:
            *outcome = SlotOutcome::Unconfirmed;
            break;
        case Outcome::NotSent:
            *outcome = SlotOutcome::NotSent;
            break;
        case Outcome::OutOfStep:
            // The unit answers out of step: nothing more that changes it goes out.
            *outcome = SlotOutcome::NotSent;
            AddLog(txt::kLineOutOfStep.Pick());
            stopped = true;
            break;
        case Outcome::Stopped:
        case Outcome::DeviceGone:
        case Outcome::Restarted:
            *outcome = answer.sent ? SlotOutcome::Unconfirmed : SlotOutcome::NotSent;
            stopped = true;
            break;
    }
    const int stopResult = answer.outcome == Outcome::Restarted || restartedInPause
                               ? kWriteRestarted
                               : kWriteStopped;
    // Recorded before it is logged: whoever reads the log's end finds the outcome there.
    if (*outcome == SlotOutcome::Confirmed) {
        StoreValue(ParamTable(), slot, bytes.c_str());
        RememberShownEntry(slot, std::string(text));
    }
    NoteWritten(slot, *outcome);
    if (*outcome == SlotOutcome::Confirmed) {
        // The control shows the value written once the save ends: the next write does not
        // wait for the window thread.
        if (command->refresh != nullptr) {
            std::lock_guard lock(m_refreshMutex);
            m_pendingRefresh.emplace_back(slot, std::string(text));
        }
        AddLog(results->success.Pick());
        return 1;
    }
    // A result line for a command that was sent, or that failed to go out on a live line.
    if (*outcome != SlotOutcome::NotSent || answer.outcome == Outcome::NotSent)
        AddLog(results->failure.Pick());
    if (*outcome == SlotOutcome::Unconfirmed) ForgetStoredValue(slot);
    return stopped ? stopResult : 0;
}
