// What the form's entries mean to Save: which ones the user wants written, which ones differ
// from what the unit holds, whether each one Save would send is of its slot's type, and a form
// that no longer shows the unit's values after a reset whose reload did not come.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CConfigDlg.h"
#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "params/SlotType.h"

namespace {

// The text-valued entries Save may send (numbers and texts; check boxes and the key-read box
// always hold a value of their type), with the label that names each in the form.
struct TypedEntry {
    int slot;
    int controlId;
    int labelId;
};

constexpr TypedEntry kTypedEntries[] = {
    {PARAM_SMS_CENTER, IDC_EDIT_SMSCENTER, 1022},
    {PARAM_PEER_PHONE, IDC_EDIT_PEERPHONE, 1019},
    {PARAM_WORK_MODE, IDC_COMBO_WORKMODE, 1018},
    {PARAM_SERIAL_MODE, IDC_COMBO_SERMODE, 1021},
    {PARAM_DEBUG_LEVEL, IDC_COMBO_DEBUGLEVEL, 1020},
    {PARAM_BAUDRATE, IDC_COMBO_BAUD, 1017},
    {PARAM_BYTE_INTERVAL, IDC_EDIT_BYTEINTERVAL, 1024},
    {PARAM_RETRY, IDC_EDIT_RETRY, 1023},
    {PARAM_KEY_VALUE, IDC_EDIT_KEYVALUE, 1032},
};

// A label as a name: without the colon that ends it ("重发次数：", "Retry Times:").
std::string FieldName(std::string label) {
    for (const char* colon : {"：", ":"}) {
        const size_t length = std::strlen(colon);
        if (label.size() >= length && label.compare(label.size() - length, length, colon) == 0)
            label.resize(label.size() - length);
    }
    return label;
}

std::string Format(const char* format, const std::string& first, const std::string& second) {
    const int length = std::snprintf(nullptr, 0, format, first.c_str(), second.c_str());
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

std::string WhatItTakes(int slot) {
    if (IsPhoneSlot(slot)) return txt::kTakesPhone.Pick();
    if (SlotTypeOf(slot) != SlotType::Number) return txt::kTakesText.Pick();
    char text[128] = {};
    std::snprintf(text, sizeof text, txt::kTakesNumber.Pick(), kSlotNumberMax);
    return text;
}

}  // namespace

void CConfigDlg::MarkEntryWanted(int slot) {
    if (slot < 0 || slot >= PARAM_SLOTS) return;
    std::lock_guard lock(m_shownMutex);
    m_wantedEntries[slot] = true;
}

void CConfigDlg::ForgetWantedEntries() {
    std::lock_guard lock(m_shownMutex);
    for (bool& wanted : m_wantedEntries)
        wanted = false;
}

bool CConfigDlg::EntryNeedsWrite(int slot, const std::string& entry) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return false;
    bool wanted = false;
    {
        std::lock_guard lock(m_shownMutex);
        wanted = m_wantedEntries[slot];
    }
    return SlotNeedsWrite(slot, entry, StoredText(slot), ShownEntry(slot), wanted);
}

bool CConfigDlg::EntriesFitTheirSlots() {
    for (const TypedEntry& typed : kTypedEntries) {
        CWnd* control = GetDlgItem(typed.controlId);
        if (control == nullptr) continue;
        const std::string entry = control->GetWindowText();
        if (!EntryNeedsWrite(typed.slot, entry)) continue;
        CWnd* label = GetDlgItem(typed.labelId);
        const std::string field = FieldName(label != nullptr ? label->GetWindowText() : "");
        if (!SlotValueProblem(typed.slot, entry).empty()) {
            AddLog(Format(txt::kEntryRefused.Pick(), field, WhatItTakes(typed.slot)));
            return false;
        }
        const DeviceEncoding encoding = EntryEncoding(typed.slot);
        if (!EncodeDeviceText(entry, encoding)) {
            AddLog(Format(txt::kEntryNotEncodable.Pick(), field, DeviceEncodingName(encoding)));
            return false;
        }
    }
    return true;
}

void CConfigDlg::MarkParamsStale(StaleCause cause) {
    // A write left unclear adds nothing to a table that is not the unit's reading anyway.
    // A command from the console outweighs a write left unclear and no more.
    if (cause == StaleCause::CommandSent) {
        StaleCause unclear = StaleCause::WriteUnconfirmed;
        if (m_staleCause.compare_exchange_strong(unclear, cause)) return;
    }
    if (cause != StaleCause::WriteUnconfirmed && cause != StaleCause::CommandSent) {
        m_staleCause = cause;
        return;
    }
    StaleCause none = StaleCause::None;
    m_staleCause.compare_exchange_strong(none, cause);
}

bool CConfigDlg::FormHoldsThisUnit(bool log) {
    const StaleCause cause = m_staleCause.load();
    if (cause != StaleCause::NotRead && cause != StaleCause::ReportIncomplete &&
        cause != StaleCause::CommandSent)
        return true;
    if (log) {
        const TextPair& why = cause == StaleCause::NotRead          ? txt::kFormNotRead
                              : cause == StaleCause::ReportIncomplete ? txt::kFormReportCut
                                                                      : txt::kFormAfterCommand;
        AddLog(why.Pick());
    }
    return false;
}

void CConfigDlg::ShowStaleParams() {
    // The unit's values are unknown: every slot reads as missing, and the form shows nothing of
    // what it showed before.
    ParamEntry(&table)[PARAM_SLOTS] = ParamTable();
    for (ParamEntry& entry : table) {
        std::memset(entry.value, 0, sizeof entry.value);
        std::strncpy(entry.value, kParamMissing, sizeof entry.value - 1);
    }
    for (const TypedEntry& typed : kTypedEntries)
        GetDlgItem(typed.controlId)->SetWindowText("");
    for (CComboBox* box :
         {&m_comboWorkMode, &m_comboSerMode, &m_comboDebugLevel, &m_comboBaud, &m_comboKeyRead})
        box->SetCurSel(-1);
    for (CButton* box : {&m_checkHexSms, &m_checkEncodeHex, &m_checkShowPhoneNo})
        box->SetCheck(0);
    OnHexSms();
    m_saveMarks.Clear(*this);
    RememberShownEntries();
    ForgetWantedEntries();
    AddLog(txt::kParamsStale.Pick());
}

std::string CConfigDlg::StoredText(int slot) const {
    if (slot < 0 || slot >= PARAM_SLOTS) return {};
    const ParamEntry& entry = ParamTable()[slot];
    const std::string_view bytes(entry.value, strnlen(entry.value, sizeof entry.value));
    return DecodeDeviceText(bytes, UnitEncoding(ParamTable())).text;
}

void CConfigDlg::SetEntryEncoding(int slot, std::optional<DeviceEncoding> encoding) {
    if (slot < 0 || slot > PARAM_KEY_VALUE) return;
    std::lock_guard lock(m_encodingMutex);
    m_entryEncodings[slot] = encoding;
}

DeviceEncoding CConfigDlg::EntryEncoding(int slot) const {
    if (slot < 0 || slot > PARAM_KEY_VALUE) return DeviceEncoding::Utf8;
    {
        std::lock_guard lock(m_encodingMutex);
        if (m_entryEncodings[slot]) return *m_entryEncodings[slot];
    }
    return UnitEncoding(ParamTable());
}
