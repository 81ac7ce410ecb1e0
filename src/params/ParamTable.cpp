/*
 * Holds the shared parameter table and the label texts that ParseReport searches for in a report.
 * A label's position in kLabels is also its slot number in the table, so the list and ParamIndex
 * must keep the same order.
 */
#include "params/ParamTable.h"

ParamEntry g_ParamTable[PARAM_SLOTS] = {};

namespace {

// Indexed by ParamIndex. Indexes 3, 4 and 5 have no colon on the device's report.
constexpr const char* kLabels[PARAM_COUNT] = {
    "Sms Center's No.:",
    "Sms Peer Phone Number:",
    "Work Mode:",
    "Serial port commu mode",
    "Debug Level",
    "Serial Baudrate",
    "If Hex Sms Send:",
    "Bytes Finish Interval(ms):",
    "AlarmPhone Phone Number 1:",
    "AlarmPhone Phone Number 2:",
    "AlarmPhone Phone Number 3:",
    "AlarmPhone Phone Number 4:",
    "AlarmPhone Phone Number 5:",
    "AlarmPhone Phone Number 6:",
    "Set AlarmPhone Message 1:",
    "Set AlarmPhone Message 2:",
    "Set AlarmPhone Message 3:",
    "Set AlarmPhone Message 4:",
    "Set AlarmPhone Message 5:",
    "Set AlarmPhone Message 6:",
    "Alarm Function Enabled 1:",
    "Alarm Function Enabled 2:",
    "Alarm Function Enabled 3:",
    "Alarm Function Enabled 4:",
    "Alarm Function Enabled 5:",
    "Alarm Function Enabled 6:",
    "Retry Times:",
    "Encode Hex SMS:",
    "Show Phone NO:",
    "Set Key Value enable:",
    "Set Key Value:",
};

}  // namespace

const char* ParamLabel(int index) {
    // Slots 31 to 59 have no label, so 31 gives null just as -1 does; ExtractParam then returns
    // without touching its outputs.
    if (index < 0 || index >= PARAM_COUNT) return nullptr;
    return kLabels[index];
}
