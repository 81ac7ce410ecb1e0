#pragma once
// What the session knows of its unit: the parameter table that the last reading filled and the
// confirmed writes updated, why that table may no longer be the unit's, what each writable
// entry of the form showed when the form was filled, the entries the user asked for by name,
// and the character set in which each entry goes to the unit.
//
// Threads: any. The stale cause is atomic; the shown and wanted entries share one mutex, the
// encodings another. The table is written by the job that holds the gate and read by the
// window thread, as in the rest of the program.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "params/DeviceText.h"
#include "params/ParamTable.h"

// Why the table's values may no longer be the unit's, until a report is read again: a
// confirmed factory reset, or a write that was sent and never confirmed (the unit may hold the
// old value or the new one).
// NotRead: the port was opened or the unit restarted since the form was last filled, so the
// form shows no reading of this unit; ReportIncomplete: the last report was cut short. Until a
// complete report fills the form, Save and Export refuse.
// CommandSent: a command from the console that is no known read-only query went to the unit,
// which may have changed any value; Save refuses too until the unit is read again.
enum class StaleCause { None, FactoryReset, WriteUnconfirmed, NotRead, ReportIncomplete, CommandSent };

// One writable entry of the form as it reads: nothing when it holds no value to send.
struct FormEntry {
    int slot;
    std::optional<std::string> entry;
};

// A write Save would make: the slot and the form's entry for it.
struct PendingWrite {
    int slot;
    std::string entry;
};

class UnitRecord {
public:
    // The parameter table the jobs fill; g_ParamTable unless given.
    void UseTable(ParamEntry (&table)[PARAM_SLOTS]) { m_table = &table; }
    ParamEntry (&Table() const)[PARAM_SLOTS] { return *m_table; }
    // The stored value of slot as the form shows it: the unit's bytes decoded (UTF-8).
    std::string StoredText(int slot) const;
    // Stores the unit's bytes for slot.
    void StoreValue(int slot, const char* bytes);
    // Every slot reads as missing: the unit's values are unknown.
    void ForgetAllValues();

    StaleCause Stale() const { return m_stale.load(); }
    // A factory reset outweighs a write: it changed every value; a console command outweighs a
    // write left unclear and no more.
    void MarkStale(StaleCause cause);
    // The form was filled from a report: complete or cut short.
    void SetRead(bool complete);
    // A read-back settled every value the save left unknown.
    void ClearUnconfirmed();
    // True when the form holds a complete reading of this opening's unit.
    bool HoldsThisUnit() const;

    // What the writable entries showed once the form was filled; whether it ever was.
    void RememberShown(const std::vector<FormEntry>& entries);
    void RememberShownEntry(int slot, std::optional<std::string> entry);
    std::optional<std::string> ShownEntry(int slot) const;
    bool FormFilled() const;
    // The value in slot's entry is one the user asked for: Save sends it unless the unit is
    // known to hold it. Until the form is filled again.
    void MarkEntryWanted(int slot);
    void ForgetWantedEntries();
    // Whether Save writes entry for slot (SlotNeedsWrite with what the record holds).
    bool EntryNeedsWrite(int slot, const std::string& entry) const;
    // The entries Save would send, in the form's order: those that differ from what the unit
    // holds. The encoding of HEX SMS matters to the unit only in HEX SMS mode.
    std::vector<PendingWrite> PendingWrites(const std::vector<FormEntry>& entries) const;

    // The character set in which a text entered for slot goes to the unit: the one given here
    // (a file that names the unit's own), else the one the stored texts were read in.
    void SetEntryEncoding(int slot, std::optional<DeviceEncoding> encoding);
    DeviceEncoding EntryEncoding(int slot) const;

private:
    ParamEntry (*m_table)[PARAM_SLOTS] = &g_ParamTable;
    std::atomic<StaleCause> m_stale{StaleCause::None};
    mutable std::mutex m_shownMutex;  // guards the two below
    std::optional<std::string> m_shownEntries[PARAM_SLOTS];
    bool m_wantedEntries[PARAM_SLOTS] = {};
    mutable std::mutex m_encodingMutex;  // guards m_entryEncodings
    std::optional<DeviceEncoding> m_entryEncodings[PARAM_KEY_VALUE + 1];
};
