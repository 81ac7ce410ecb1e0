#pragma once
// The save job: compares the form's thirteen entries with the values last read from or written
// to the unit and sends one AT command for each that changed, telling the outcome of each. A
// Save that the unit's restart cut short is kept for the entry that follows the restart, which
// resumes it with the entries asked for that the unit does not hold then.
//
// Threads: Run, Resume and WriteParam on job threads (one at a time, the gate's holder); the
// kept entries and the entries to show are guarded by their own mutexes.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "session/SessionObserver.h"
#include "session/UnitRecord.h"

class UnitSession;

// How a configuration-mode entry ended, for a Save that the unit's restart cut short.
enum class EntryEnd { Entered, Restarted, Failed };

class SaveJob {
public:
    // WriteParam's result when the job's opening ended (port closed, device gone, unit
    // restarted): nothing more can be sent.
    static constexpr int kWriteStopped = -1;

    explicit SaveJob(UnitSession& session) : m_session(session) {}

    // The job itself; the controls of the confirmed writes are set once it ends.
    void Run();
    // After the configuration-mode entry: a Save that the unit's restart cut short goes on with
    // the entries asked for that the unit does not hold now (handed to a save job); false when
    // there was none. Another restart keeps them for the entry that follows it.
    bool Resume(EntryEnd end);
    // Writes one slot (0 to 7, 26 to 30) and logs its outcome; 0 after a failed write, 1 after
    // a confirmed one, kWriteStopped when nothing more can be sent; any other slot: nothing is
    // done and the slot number is returned. text is the form's (UTF-8); the unit gets it in its
    // own character set (UnitRecord::EntryEncoding).
    int WriteParam(const char* text, int slot);
    // The command word of a slot as the log names it ("at+retry").
    static std::string CommandWord(int slot);

private:
    // WriteSlot's result when the unit restarted under the write.
    static constexpr int kWriteRestarted = -2;

    void SaveAll();
    int WriteSlot(const char* text, int slot, SlotOutcome* outcome);
    // What became of slot's write: told (OnSlotOutcome) and, at the end, marked.
    void NoteWritten(int slot, SlotOutcome outcome);
    // After a write that was sent and never confirmed: the slot's value is unknown, and the
    // table stale until the next report (told once in the log).
    void ForgetStoredValue(int slot);
    void KeepForResume(const std::vector<PendingWrite>& remaining, const std::vector<int>& notSent,
                       const std::vector<PendingWrite>& unclear);
    // After a Save whose writes the line left unclear: reads the report again and names
    // "confirmed by read-back" each value that the unit reports as asked.
    void SettleByReadBack(const std::vector<PendingWrite>& unclear);
    // The entries of the writes confirmed since the last call.
    std::vector<PendingWrite> TakeWritten();

    UnitSession& m_session;
    std::mutex m_writtenMutex;  // guards m_written
    std::vector<PendingWrite> m_written;  // confirmed, not yet shown in their controls
    std::mutex m_resumeMutex;  // guards the three below
    std::vector<PendingWrite> m_resumeWrites;
    std::vector<int> m_resumeNotSent;
    std::set<int> m_resumeUnclear;  // slots sent whose outcome the restart left unclear
};
