#pragma once
// The device's parameters as the tool last read or wrote them: one slot per label of the
// configuration report. Slots 0 to 30 belong to the 31 labels below; 31 to 59 are reset with
// the others and otherwise unused. The table has no lock: the busy state of the dialog keeps
// the jobs that read or write it apart.

#include <cstdint>

inline constexpr int PARAM_SLOTS = 60;
inline constexpr int PARAM_COUNT = 31;
// Room of a slot's label and value, in characters (the value has one more for its terminator).
inline constexpr int PARAM_LABEL_CHARS = 100;
inline constexpr int PARAM_VALUE_CHARS = 100;

enum ParamIndex : int {
    PARAM_SMS_CENTER = 0,
    PARAM_PEER_PHONE = 1,
    PARAM_WORK_MODE = 2,
    PARAM_SERIAL_MODE = 3,
    PARAM_DEBUG_LEVEL = 4,
    PARAM_BAUDRATE = 5,
    PARAM_HEX_SMS = 6,
    PARAM_BYTE_INTERVAL = 7,
    PARAM_ALARM_PHONE_1 = 8,
    PARAM_ALARM_PHONE_2,
    PARAM_ALARM_PHONE_3,
    PARAM_ALARM_PHONE_4,
    PARAM_ALARM_PHONE_5,
    PARAM_ALARM_PHONE_6,
    PARAM_ALARM_MESSAGE_1 = 14,
    PARAM_ALARM_MESSAGE_2,
    PARAM_ALARM_MESSAGE_3,
    PARAM_ALARM_MESSAGE_4,
    PARAM_ALARM_MESSAGE_5,
    PARAM_ALARM_MESSAGE_6,
    PARAM_ALARM_ENABLE_1 = 20,
    PARAM_ALARM_ENABLE_2,
    PARAM_ALARM_ENABLE_3,
    PARAM_ALARM_ENABLE_4,
    PARAM_ALARM_ENABLE_5,
    PARAM_ALARM_ENABLE_6,
    PARAM_RETRY = 26,
    PARAM_ENCODE_HEX = 27,
    PARAM_SHOW_PHONE = 28,
    PARAM_KEY_ENABLE = 29,
    PARAM_KEY_VALUE = 30,
};

struct ParamEntry {
    char label[PARAM_LABEL_CHARS];      // the report label of the slot
    char value[PARAM_VALUE_CHARS + 1];  // "No Exist" when the last report lacked the label
    int32_t tag;                        // 31 after every reset; read by nobody
};

// All zero at program start: empty labels and values.
extern ParamEntry g_ParamTable[PARAM_SLOTS];

// The report label of slot index (0 to 30), exactly as the device prints it; null otherwise.
const char* ParamLabel(int index);

// The value that a slot holds when the last report lacked its label.
inline constexpr char kParamMissing[] = "No Exist";
