// The form's writable entries as the save job reads and sets them: one row per entry, the
// control it reads and how a value is put back into it.

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "app/CConfigDlg.h"
#include "params/ParamTable.h"
#include "protocol/TextNumber.h"

namespace {

// The number of a text as a check state or a combo box index.
int NumberArg(const char* text) {
    return static_cast<int>(std::clamp<long>(NumberOfText(text), INT_MIN, INT_MAX));
}

std::string FormatInt(long value) {
    return std::to_string(value);
}

// Reads a row's control; nothing when the control holds no value to send.
using ReadFn = std::optional<std::string> (*)(CConfigDlg&);
// Sets a row's control to a value written; null where a confirmed write leaves the control as
// it is (a check box that already shows what was written).
using SetFn = void (*)(CConfigDlg&, const char* text);

struct SaveRow {
    int slot;
    ReadFn read;
    SetFn set;
};

std::optional<std::string> CheckState(const CButton& box) {
    return FormatInt(box.GetCheck());
}

std::optional<std::string> TextOf(const CWnd& control) {
    return control.GetWindowText();
}

void SetText(CWnd& control, const char* text) {
    control.SetWindowText(text);
}

const SaveRow kSaveRows[] = {
    {PARAM_SMS_CENTER, [](CConfigDlg& d) { return TextOf(d.m_editSmsCenter); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editSmsCenter, t); }},
    {PARAM_PEER_PHONE, [](CConfigDlg& d) { return TextOf(d.m_editPeerPhone); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editPeerPhone, t); }},
    {PARAM_WORK_MODE, [](CConfigDlg& d) { return TextOf(d.m_comboWorkMode); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboWorkMode, t); }},
    {PARAM_SERIAL_MODE, [](CConfigDlg& d) { return TextOf(d.m_comboSerMode); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboSerMode, t); }},
    {PARAM_DEBUG_LEVEL, [](CConfigDlg& d) { return TextOf(d.m_comboDebugLevel); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboDebugLevel, t); }},
    {PARAM_BAUDRATE, [](CConfigDlg& d) { return TextOf(d.m_comboBaud); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_comboBaud, t); }},
    {PARAM_HEX_SMS, [](CConfigDlg& d) { return CheckState(d.m_checkHexSms); },
     [](CConfigDlg& d, const char* t) { d.m_checkHexSms.SetCheck(NumberArg(t)); }},
    {PARAM_BYTE_INTERVAL, [](CConfigDlg& d) { return TextOf(d.m_editByteInterval); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editByteInterval, t); }},
    {PARAM_RETRY, [](CConfigDlg& d) { return TextOf(d.m_editRetry); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editRetry, t); }},
    {PARAM_ENCODE_HEX, [](CConfigDlg& d) { return CheckState(d.m_checkEncodeHex); }, nullptr},
    {PARAM_SHOW_PHONE, [](CConfigDlg& d) { return CheckState(d.m_checkShowPhoneNo); }, nullptr},
    // Nothing selected is no setting of the device, not the value -1.
    {PARAM_KEY_ENABLE,
     [](CConfigDlg& d) -> std::optional<std::string> {
         const int index = d.m_comboKeyRead.GetCurSel();
         if (index < 0) return std::nullopt;
         return FormatInt(index);
     },
     [](CConfigDlg& d, const char* t) { d.m_comboKeyRead.SetCurSel(NumberArg(t)); }},
    {PARAM_KEY_VALUE, [](CConfigDlg& d) { return TextOf(d.m_editKeyValue); },
     [](CConfigDlg& d, const char* t) { SetText(d.m_editKeyValue, t); }},
};

}  // namespace

std::vector<FormEntry> CConfigDlg::ReadFormEntries() {
    std::vector<FormEntry> entries;
    for (const SaveRow& row : kSaveRows)
        entries.push_back({row.slot, row.read(*this)});
    return entries;
}

void CConfigDlg::SetControlEntry(int slot, const std::string& entry, bool boxes) {
    for (const SaveRow& row : kSaveRows) {
        if (row.slot != slot) continue;
        if (row.set != nullptr) {
            row.set(*this, entry.c_str());
        } else if (boxes && slot == PARAM_ENCODE_HEX) {
            m_checkEncodeHex.SetCheck(NumberArg(entry.c_str()));
        } else if (boxes && slot == PARAM_SHOW_PHONE) {
            m_checkShowPhoneNo.SetCheck(NumberArg(entry.c_str()));
        }
    }
}

void CConfigDlg::OnOK() {
    // The base would close the dialog; Save never does.
    StartJob(&CConfigDlg::SaveThread);
}

std::vector<CConfigDlg::PendingWrite> CConfigDlg::PendingWrites() {
    return m_session.Record().PendingWrites(ReadFormEntries());
}

int CConfigDlg::WriteParam(const char* text, int slot) {
    return m_session.Saves().WriteParam(text, slot);
}

std::optional<std::vector<FormEntry>> CConfigDlg::EntriesToSave() {
    // The form is read in one call on the window thread, not in one call per control.
    std::optional<std::vector<FormEntry>> entries;
    InvokeOnWindowThread([&] {
        if (EntriesFitTheirSlots()) entries = ReadFormEntries();
    });
    return entries;
}

void CConfigDlg::ShowWritten(const std::vector<PendingWrite>& written) {
    // One call on the window thread for all the controls.
    InvokeOnWindowThread([&] {
        for (const PendingWrite& write : written)
            SetControlEntry(write.slot, write.entry, false);
    });
}

void CConfigDlg::PutEntriesBack(const std::vector<PendingWrite>& entries) {
    InvokeOnWindowThread([&] {
        for (const PendingWrite& write : entries)
            SetControlEntry(write.slot, write.entry, true);
        OnHexSms();
    });
}

void CConfigDlg::ShowOutcomes() {
    // Every mark in one call on the window thread, not one call per control.
    if (m_saveMarks.HasNoted()) InvokeOnWindowThread([this] { m_saveMarks.Show(*this); });
}

void CConfigDlg::ShowSaveEnd(const std::vector<PendingWrite>& written) {
    if (written.empty() && !m_saveMarks.HasNoted()) return;
    InvokeOnWindowThread([&] {
        ShowWritten(written);
        ShowOutcomes();
    });
}
