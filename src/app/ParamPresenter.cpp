// Showing the parameter table in the form, and the Load job that reads the report again.

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/CConfigDlg.h"
#include "texts/Texts.h"
#include "params/DeviceText.h"
#include "params/ParamTexts.h"
#include "params/ReportParser.h"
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

std::string FormatBound(const char* format, size_t bytes) {
    char text[256] = {};
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(bytes / 1024));
    return text;
}

constexpr const char* kWorkModeWords[] = {"TRNS", "SMSSER", "SMSCLI", "CSD"};
constexpr const char* kSerModeWords[] = {"8N1", "8E1", "8O1"};

}  // namespace

void CConfigDlg::ShowParams(const ParamEntry (&table)[PARAM_SLOTS]) {
    // The form is filled in one call on the window thread, not in one call per control.
    platform::Ui().Invoke([&] {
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
        RememberShownEntries();
    });
    ForgetWantedEntries();
    // The form shows the unit as read now: no earlier Save's outcome is left on it.
    m_saveMarks.Clear(*this);
    if (DialogObserver* observer = m_pObserver.load()) observer->OnParamsShown();
}

void CConfigDlg::OnLoad() {
    StartJob(&CConfigDlg::LoadThread);
}

unsigned CConfigDlg::LoadThread(CConfigDlg* dialog) {
    bool shown = false;
    const CommandExchange::Answer report = dialog->ReadReport(&shown);
    // The unit restarted: the configuration-mode entry that follows reads the report again.
    if (report.outcome == CommandExchange::Outcome::Restarted) return 0;
    // No report (a wait ended by closing the port is none): the table and form stay as they
    // were.
    if (!shown) {
        dialog->AddLog(txt::kLoadFailed.Pick());
        if (dialog->ParamsStaleCause() == CConfigDlg::StaleCause::FactoryReset) dialog->ShowStaleParams();
        // Arms the boot-prompt watch again.
        dialog->m_pEnterThread = 0;
    }
    return 0;
}

CommandExchange::Answer CConfigDlg::ReadReport(bool* shown) {
    const CommandExchange::Answer report = m_session.ReadReport(
        [this](const std::string& text, bool complete) { TakeReport(text, complete); }, shown);
    if (report.outcome == CommandExchange::Outcome::TooLong) {
        // Never a silent cut: what was shown is no reading Save may rely on.
        AddLog(FormatBound(txt::kReportTooLong.Pick(), m_exchange.GetLimits().reportMaxBytes));
        MarkParamsStale(StaleCause::ReportIncomplete);
        if (DialogObserver* observer = m_pObserver.load()) observer->OnReportTaken(false);
    }
    return report;
}

void CConfigDlg::TakeReport(const std::string& report, bool complete) {
    AddLog(DecodeDeviceLines(report) + "\r\n");
    m_AtCmd.ParseReport(ReportWithCrLf(report).c_str(), ParamTable());
    // A report cut short fills the form, but Save and Export refuse until Load reads it whole.
    m_staleCause = complete ? StaleCause::None : StaleCause::ReportIncomplete;
    ShowParams(ParamTable());
    if (DialogObserver* observer = m_pObserver.load()) observer->OnReportTaken(complete);
}
