// What the session knows of its unit, and what that makes of the form's entries.

#include "session/UnitRecord.h"

#include <cstring>
#include <string_view>

#include "params/SlotType.h"

std::string UnitRecord::StoredText(int slot) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return {};
    const ParamEntry& entry = Table()[slot];
    // The length is bounded by the array, so a value that fills it without a terminating zero is
    // still read only to its end. The character set is worked out from the whole table, not from
    // this slot alone.
    const std::string_view bytes(entry.value, strnlen(entry.value, sizeof entry.value));
    return DecodeDeviceText(bytes, UnitEncoding(Table())).text;
}

void UnitRecord::StoreValue(int slot, const char* bytes) {
    if (slot < 0 || slot >= PARAM_SLOTS) return;
    ParamEntry& entry = Table()[slot];
    // Zeroing first keeps the last byte a terminator, since the copy below stops one byte short; a
    // longer value is cut there.
    std::memset(entry.value, 0, sizeof entry.value);
    std::strncpy(entry.value, bytes, sizeof entry.value - 1);
}

void UnitRecord::ForgetAllValues() {
    for (int slot = 0; slot < PARAM_SLOTS; ++slot)
        StoreValue(slot, kParamMissing);
}

void UnitRecord::MarkStale(StaleCause cause) {
    // A write left unclear adds nothing to a table that is not the unit's reading anyway.
    if (cause == StaleCause::CommandSent) {
        StaleCause unclear = StaleCause::WriteUnconfirmed;
        // A failed exchange overwrites its expected value, so the second attempt below starts from
        // a fresh None. Thus CommandSent replaces None or WriteUnconfirmed, while a table marked
        // NotRead stays NotRead.
        if (m_stale.compare_exchange_strong(unclear, cause)) return;
    }
    if (cause != StaleCause::WriteUnconfirmed && cause != StaleCause::CommandSent) {
        m_stale = cause;
        return;
    }
    StaleCause none = StaleCause::None;
    m_stale.compare_exchange_strong(none, cause);
}

void UnitRecord::SetRead(bool complete) {
    // A report cut short fills the form, but Save and Export refuse until Load reads it whole.
    m_stale = complete ? StaleCause::None : StaleCause::ReportIncomplete;
}

void UnitRecord::ClearUnconfirmed() {
    // Only this cause is lifted: a read-back stores just the unclear slots, so a table stale for
    // another reason stays stale.
    StaleCause unclear = StaleCause::WriteUnconfirmed;
    m_stale.compare_exchange_strong(unclear, StaleCause::None);
}

// WriteUnconfirmed still passes: the slot in doubt reads as missing and is marked wanted, so a
// further Save can settle it.
bool UnitRecord::HoldsThisUnit() const {
    const StaleCause cause = m_stale.load();
    return cause != StaleCause::NotRead && cause != StaleCause::ReportIncomplete &&
           cause != StaleCause::CommandSent;
}

void UnitRecord::RememberShown(const std::vector<FormEntry>& entries) {
    for (const FormEntry& shown : entries)
        RememberShownEntry(shown.slot, shown.entry);
}

void UnitRecord::RememberShownEntry(int slot, std::optional<std::string> entry) {
    if (slot < 0 || slot >= PARAM_SLOTS) return;
    std::lock_guard lock(m_shownMutex);
    m_shownEntries[slot] = std::move(entry);
}

std::optional<std::string> UnitRecord::ShownEntry(int slot) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return std::nullopt;
    std::lock_guard lock(m_shownMutex);
    return m_shownEntries[slot];
}

bool UnitRecord::FormFilled() const {
    std::lock_guard lock(m_shownMutex);
    for (const auto& entry : m_shownEntries) {
        // An entry shown as empty text counts as filled; only one without a value does not.
        if (entry.has_value()) return true;
    }
    return false;
}

void UnitRecord::MarkEntryWanted(int slot) {
    if (slot < 0 || slot >= PARAM_SLOTS) return;
    std::lock_guard lock(m_shownMutex);
    m_wantedEntries[slot] = true;
}

void UnitRecord::ForgetWantedEntries() {
    std::lock_guard lock(m_shownMutex);
    for (bool& wanted : m_wantedEntries)
        wanted = false;
}

bool UnitRecord::EntryNeedsWrite(int slot, const std::string& entry) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return false;
    bool wanted = false;
    {
        // The lock ends with this block because ShownEntry below takes the same mutex.
        std::lock_guard lock(m_shownMutex);
        wanted = m_wantedEntries[slot];
    }
    return SlotNeedsWrite(slot, entry, StoredText(slot), ShownEntry(slot), wanted);
}

std::vector<PendingWrite> UnitRecord::PendingWrites(const std::vector<FormEntry>& entries) const {
    std::vector<PendingWrite> writes;
    bool hexSmsChecked = false;
    for (const FormEntry& row : entries) {
        // This relies on the PARAM_HEX_SMS row coming earlier in entries. With that row at "0" or
        // without a value, the PARAM_ENCODE_HEX row is skipped even if it changed; with "1" it is
        // compared like the others. The form's entry decides, not the stored value.
        if (row.slot == PARAM_ENCODE_HEX && !hexSmsChecked) continue;
        if (row.slot == PARAM_HEX_SMS) hexSmsChecked = row.entry == "1";
        if (!row.entry || !EntryNeedsWrite(row.slot, *row.entry)) continue;
        writes.push_back({row.slot, *row.entry});
    }
    return writes;
}

void UnitRecord::SetEntryEncoding(int slot, std::optional<DeviceEncoding> encoding) {
    if (slot < 0 || slot > PARAM_KEY_VALUE) return;
    std::lock_guard lock(m_encodingMutex);
    // An empty encoding hands the slot back to the table's own, which EntryEncoding then falls
    // back to.
    m_entryEncodings[slot] = encoding;
}

DeviceEncoding UnitRecord::EntryEncoding(int slot) const {
    if (slot < 0 || slot > PARAM_KEY_VALUE) return DeviceEncoding::Utf8;
    {
        std::lock_guard lock(m_encodingMutex);
        if (m_entryEncodings[slot]) return *m_entryEncodings[slot];
    }
    return UnitEncoding(Table());
}
