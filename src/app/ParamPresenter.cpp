// Showing the parameter table in the form, and the Load button.

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"
#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "protocol/TextNumber.h"

namespace {

// A combo box index or check state from a value's number; -1 (no item) when out of int range.
int IndexOfValue(const char* value) {
    const long number = NumberOfText(value);
    return number < INT_MIN || number > INT_MAX ? -1 : static_cast<int>(number);
}

// A stored value as the form shows it: the unit's bytes decoded in the unit's character set.
std::string Shown(const ParamEntry (&table)[PARAM_SLOTS], const char* value) {
    return DecodeDeviceText(value, UnitEncoding(table)).text;
}

constexpr const char* kWorkModeWords[] = {"TRNS", "SMSSER", "SMSCLI", "CSD"};
constexpr const char* kSerModeWords[] = {"8N1", "8E1", "8O1"};

}  // namespace

void CConfigDlg::ShowParams(const ParamEntry (&table)[PARAM_SLOTS]) {
    // The form is filled in one call on the window thread, not in one call per control.
    InvokeOnWindowThread([&] {
        m_editSmsCenter.SetWindowText(Shown(table, table[PARAM_SMS_CENTER].value));
        m_editPeerPhone.SetWindowText(Shown(table, table[PARAM_PEER_PHONE].value));
        // Every word found selects its item, so the last one found wins.
        const char* workMode = table[PARAM_WORK_MODE].value;
        for (int item = 0; item < 4; ++item) {
            if (std::strstr(workMode, kWorkModeWords[item]) != nullptr)
                m_comboWorkMode.SetCurSel(item);
        }
        // The first frame found selects its item.
        const char* serMode = table[PARAM_SERIAL_MODE].value;
        for (int item = 0; item < 3; ++item) {
            if (std::strstr(serMode, kSerModeWords[item]) != nullptr) {
                m_comboSerMode.SetCurSel(item);
                break;
            }
        }
        m_comboDebugLevel.SetCurSel(IndexOfValue(table[PARAM_DEBUG_LEVEL].value));
        m_comboBaud.SetWindowText(Shown(table, table[PARAM_BAUDRATE].value));
        m_checkHexSms.SetCheck(IndexOfValue(table[PARAM_HEX_SMS].value) != 0 ? 1 : 0);
        m_editByteInterval.SetWindowText(Shown(table, table[PARAM_BYTE_INTERVAL].value));
        m_editRetry.SetWindowText(Shown(table, table[PARAM_RETRY].value));
        m_checkEncodeHex.SetCheck(IndexOfValue(table[PARAM_ENCODE_HEX].value) != 0 ? 1 : 0);
        m_checkShowPhoneNo.SetCheck(IndexOfValue(table[PARAM_SHOW_PHONE].value) != 0 ? 1 : 0);
        m_editKeyValue.SetWindowText(Shown(table, table[PARAM_KEY_VALUE].value));
        m_comboKeyRead.SetCurSel(IndexOfValue(table[PARAM_KEY_ENABLE].value));
        OnHexSms();
        m_session.Record().RememberShown(ReadFormEntries());
        // The form shows the unit as read now: no earlier Save's outcome is left on it.
        m_saveMarks.Clear(*this);
    });
    m_session.Record().ForgetWantedEntries();
    if (DialogObserver* observer = m_pObserver.load()) observer->OnParamsShown();
}

void CConfigDlg::OnLoad() {
    StartJob(&CConfigDlg::LoadThread);
}
