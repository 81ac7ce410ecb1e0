// Whether each entry Save would send is of its slot's type and fits the unit's character set,
// and a form that no longer shows the unit's values after a reset whose reload did not come.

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

void CConfigDlg::ShowNoValues() {
    // The unit's values are unknown: the form shows nothing of what it showed before. One call
    // on the window thread for all the controls.
    InvokeOnWindowThread([this] {
        for (const TypedEntry& typed : kTypedEntries)
            GetDlgItem(typed.controlId)->SetWindowText("");
        for (CComboBox* box : {&m_comboWorkMode, &m_comboSerMode, &m_comboDebugLevel, &m_comboBaud,
                               &m_comboKeyRead})
            box->SetCurSel(-1);
        for (CButton* box : {&m_checkHexSms, &m_checkEncodeHex, &m_checkShowPhoneNo})
            box->SetCheck(0);
        OnHexSms();
        m_saveMarks.Clear(*this);
        m_session.Record().RememberShown(ReadFormEntries());
    });
    m_session.Record().ForgetWantedEntries();
}
