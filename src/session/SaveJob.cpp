// The save job: one write per changed entry, each confirmed only by the unit's own answer on a
// line in sync, and a Save resumed after the unit's restart.

#include "session/SaveJob.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "params/ReportParser.h"
#include "params/SlotType.h"
#include "protocol/CommandText.h"
#include "protocol/TextNumber.h"
#include "session/UnitSession.h"

namespace {

// The number of a text as the int that the number-valued commands carry.
int NumberArg(const char* text) {
    return static_cast<int>(std::clamp<long>(NumberOfText(text), INT_MIN, INT_MAX));
}

using SendFn = bool (*)(CAtCommand&, CSerial&, const char* text);

struct SlotCommand {
    int slot;
    const char* echoPrefix;  // the echo line is the prefix, the value and CR LF
    bool echoNumber;         // the echo carries the number of the text, not the text
    SendFn send;
};

const SlotCommand kSlotCommands[] = {
    {0, "at+csca=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtCsca(s, t); }},
    {1, "at+peerphone=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtPeerPhone(s, t); }},
    {2, "at+mode=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtMode(s, t); }},
    {3, "at+sermode=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtSerMode(s, t); }},
    {4, "at+debug=", true,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtDebug(s, NumberArg(t)); }},
    {5, "at+ipr=", false, [](CAtCommand& at, CSerial& s, const char* t) { return at.AtIpr(s, t); }},
    {6, "at+hexsms=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtHexSms(s, NumberArg(t)); }},
    {7, "at+bytint=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtByteInt(s, NumberArg(t)); }},
    {26, "at+retry=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtRetry(s, NumberArg(t)); }},
    {27, "AT+ENCODEHEXSMS=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtEncodeHexSms(s, NumberArg(t)); }},
    {28, "AT+PHONENOSHOW=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtPhoneNoShow(s, NumberArg(t)); }},
    {29, "AT+KEYEN=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtKeyEn(s, NumberArg(t)); }},
    {30, "AT+KEYVAL=", false,
     [](CAtCommand& at, CSerial& s, const char* t) { return at.AtKeyVal(s, t); }},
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
    line += command.echoNumber ? std::to_string(NumberOfText(text)) : std::string(text);
    line += "\r\n";
    return line;
}

// An entry that could carry a second command (control characters) or that does not fit a
// slot's stored value is never sent.
bool IsSendable(const char* text) {
    const std::string_view value(text);
    return value.size() <= CommandText::kMaxValueLength && CommandText::IsSafeValue(value);
}

// One line for the changed values a stopped save did not send.
std::string NotSentLine(const std::vector<int>& slots) {
    std::string words;
    for (const int slot : slots) {
        if (!words.empty()) words += ", ";
        words += SaveJob::CommandWord(slot);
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

}  // namespace

std::string SaveJob::CommandWord(int slot) {
    const SlotCommand* command = FindSlotCommand(slot);
    if (command == nullptr) return {};
    std::string word = command->echoPrefix;
    if (!word.empty() && word.back() == '=') word.pop_back();
    return word;
}

void SaveJob::Run() {
    SaveAll();
    // The controls show the values written; each then carries what became of it.
    m_session.Form().ShowSaveEnd(TakeWritten());
}

void SaveJob::NoteWritten(int slot, SlotOutcome outcome) {
    m_session.Tell().OnSlotOutcome(slot, outcome);
}

std::vector<PendingWrite> SaveJob::TakeWritten() {
    std::vector<PendingWrite> written;
    std::lock_guard lock(m_writtenMutex);
    written.swap(m_written);
    return written;
}

void SaveJob::SaveAll() {
    // The form must show this opening's unit, read whole: otherwise its entries say nothing
    // of what the unit holds, and a write could be one nobody asked for.
    if (!m_session.FormHoldsThisUnit()) return;
    const std::optional<std::vector<FormEntry>> entries = m_session.Form().EntriesToSave();
    if (!entries) return;
    const std::vector<PendingWrite> writes = m_session.Record().PendingWrites(*entries);
    // A Save that sends nothing still says so: the form already holds what the unit holds.
    if (writes.empty()) m_session.Log(txt::kNothingToSave.Pick());
    bool stopped = false;
    bool restarted = false;
    std::vector<int> notSent;
    std::vector<PendingWrite> unclear;    // sent, outcome unclear: the unit's report settles it
    std::vector<PendingWrite> remaining;  // not confirmed when the unit restarted
    for (const PendingWrite& write : writes) {
        if (stopped) {
            // The port closed or the device went away: nothing more goes out.
            NoteWritten(write.slot, SlotOutcome::NotSent);
            notSent.push_back(write.slot);
            remaining.push_back(write);
            continue;
        }
        SlotOutcome outcome = SlotOutcome::NotSent;
        const int result = WriteSlot(write.entry.c_str(), write.slot, &outcome);
        restarted = result == kWriteRestarted;
        stopped = restarted || result == kWriteStopped;
        if (stopped && outcome == SlotOutcome::NotSent) notSent.push_back(write.slot);
        if (outcome == SlotOutcome::Unconfirmed) unclear.push_back(write);
        if (!IsConfirmed(outcome)) remaining.push_back(write);
    }
    // A unit that restarted is brought into configuration mode again, and the save goes on
    // with what was asked and still differs then (Resume).
    if (restarted) {
        KeepForResume(remaining, notSent, unclear);
        return;
    }
    if (!notSent.empty()) m_session.Log(NotSentLine(notSent));
    if (!stopped && !unclear.empty()) SettleByReadBack(unclear);
}

void SaveJob::KeepForResume(const std::vector<PendingWrite>& remaining,
                            const std::vector<int>& notSent,
                            const std::vector<PendingWrite>& unclear) {
    std::lock_guard lock(m_resumeMutex);
    m_resumeWrites = remaining;
    m_resumeNotSent = notSent;
    for (const PendingWrite& write : unclear)
        m_resumeUnclear.insert(write.slot);
}

bool SaveJob::Resume(EntryEnd end) {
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
    if (end != EntryEnd::Entered || !m_session.FormHoldsThisUnit(false)) {
        if (!notSent.empty()) m_session.Log(NotSentLine(notSent));
        return false;
    }
    // The report just shown replaced the form: the entries asked for that the unit does not
    // hold go back into it, and only they are written.
    UnitRecord& record = m_session.Record();
    std::vector<PendingWrite> back;
    for (const PendingWrite& write : writes) {
        if (!ValueDiffers(write.slot, write.entry, record.StoredText(write.slot))) {
            // Taken before the restart: the report just read holds it.
            if (unclear.contains(write.slot)) {
                NoteWritten(write.slot, SlotOutcome::ConfirmedByReadBack);
                m_session.Log(FormatText(txt::kConfirmedByReadBack.Pick(), CommandWord(write.slot)));
            }
            continue;
        }
        record.MarkEntryWanted(write.slot);
        back.push_back(write);
    }
    if (!back.empty()) m_session.Form().PutEntriesBack(back);
    // Values the report just read confirmed are marked now; the save that follows marks the rest.
    m_session.Form().ShowOutcomes();
    if (back.empty()) return false;
    m_session.HandJobTo(UnitSession::JobKind::Other, [this] { Run(); });
    return true;
}

void SaveJob::SettleByReadBack(const std::vector<PendingWrite>& unclear) {
    m_session.Log(txt::kReadingBack.Pick());
    ParamEntry reported[PARAM_SLOTS] = {};
    const CommandExchange::Answer report = m_session.SendCommand(
        UnitSession::Step::Report, m_session.Timings().reportMs,
        [this] { return m_session.AtCommand().AtShow(m_session.Serial()); });
    if (report.outcome != CommandExchange::Outcome::Confirmed) {
        m_session.Log(txt::kReadBackFailed.Pick());
        return;
    }
    const std::string text = ReportWithCrLf(report.text);
    m_session.AtCommand().ParseReport(text.c_str(), reported);
    UnitRecord& record = m_session.Record();
    for (const PendingWrite& write : unclear) {
        if (FindSlotCommand(write.slot) == nullptr) continue;
        // The unit's own value is known again, whether or not it is the one asked.
        record.StoreValue(write.slot, reported[write.slot].value);
        if (ValueDiffers(write.slot, write.entry, record.StoredText(write.slot))) continue;
        record.RememberShownEntry(write.slot, write.entry);
        NoteWritten(write.slot, SlotOutcome::ConfirmedByReadBack);
        m_session.Form().ShowWritten({write});
        m_session.Log(FormatText(txt::kConfirmedByReadBack.Pick(), CommandWord(write.slot)));
    }
    // Every value left unknown by the save is the unit's again.
    record.ClearUnconfirmed();
}

int SaveJob::WriteParam(const char* text, int slot) {
    SlotOutcome outcome = SlotOutcome::NotSent;
    return WriteSlot(text, slot, &outcome);
}

void SaveJob::ForgetStoredValue(int slot) {
    // Unknown rather than the old value: a later Save sends whatever the entry then holds, even
    // the old value typed back, and Export refuses until Load has read the unit.
    UnitRecord& record = m_session.Record();
    record.StoreValue(slot, kParamMissing);
    record.MarkEntryWanted(slot);
    const bool firstUnknown = record.Stale() == StaleCause::None;
    record.MarkStale(StaleCause::WriteUnconfirmed);
    if (firstUnknown) m_session.Log(txt::kWriteUnknown.Pick());
}

int SaveJob::WriteSlot(const char* text, int slot, SlotOutcome* outcome) {
    using Outcome = CommandExchange::Outcome;
    const SlotCommand* command = FindSlotCommand(slot);
    const txt::WriteResultTexts* results = txt::FindWriteResult(slot);
    if (command == nullptr || results == nullptr || text == nullptr) return slot;
    UnitRecord& record = m_session.Record();

    // The unit's own bytes for the entry; a text its character set cannot hold goes as UTF-8.
    const std::string bytes = EncodeDeviceText(text, record.EntryEncoding(slot))
                                  .value_or(EncodeDeviceText(text, DeviceEncoding::Utf8)
                                                .value_or(std::string(text)));
    if (!IsSendable(bytes.c_str())) {
        *outcome = SlotOutcome::NotSent;
        NoteWritten(slot, *outcome);
        m_session.Log(txt::kValueRefused.Pick());
        m_session.Log(results->failure.Pick());
        return 0;
    }

    m_session.Log(EchoLine(*command, text));
    const JobTimings& timings = m_session.Timings();
    const CommandExchange::Answer answer =
        m_session.SendCommand(UnitSession::Step::Write, timings.writeMs, [&] {
            return command->send(m_session.AtCommand(), m_session.Serial(), bytes.c_str());
        });
    bool stopped = false;
    bool restartedInPause = false;
    switch (answer.outcome) {
        case Outcome::Confirmed: {
            // The pause after a write: a result nobody was owed coming meanwhile means that the
            // "OK" may have been another command's and this one's answer the unowed one; a
            // restart in it may have lost what the unit took.
            const CommandExchange::GuardResult guard = m_session.Guard(answer, timings.pauseMs);
            const bool clear = guard == CommandExchange::GuardResult::Quiet ||
                               guard == CommandExchange::GuardResult::Ended;
            *outcome = clear ? SlotOutcome::Confirmed : SlotOutcome::Unconfirmed;
            restartedInPause = guard == CommandExchange::GuardResult::Restarted;
            stopped = restartedInPause;
            break;
        }
        case Outcome::Refused:
            // An error line followed by another result is no clear refusal either.
            *outcome = m_session.Guard(answer, timings.syncQuietMs) ==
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
            m_session.Log(txt::kLineOutOfStep.Pick());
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
        record.StoreValue(slot, bytes.c_str());
        record.RememberShownEntry(slot, std::string(text));
    }
    NoteWritten(slot, *outcome);
    if (*outcome == SlotOutcome::Confirmed) {
        // The control shows the value written once the save ends: the next write does not
        // wait for the form.
        {
            std::lock_guard lock(m_writtenMutex);
            m_written.push_back({slot, std::string(text)});
        }
        m_session.Log(results->success.Pick());
        return 1;
    }
    // A result line for a command that was sent, or that failed to go out on a live line.
    if (*outcome != SlotOutcome::NotSent || answer.outcome == Outcome::NotSent)
        m_session.Log(results->failure.Pick());
    if (*outcome == SlotOutcome::Unconfirmed) ForgetStoredValue(slot);
    return stopped ? stopResult : 0;
}
