#pragma once
// The console's and the unit check's texts (menu entries, window, buttons, notes), for both
// desktop windows, each in Chinese and English, picked with the dialog's language.

#include "texts/Texts.h"

namespace desktop::txt {

using ::TextPair;

inline constexpr TextPair kConsoleEntry{"AT命令控制台…", "Console…"};
inline constexpr TextPair kCheckUnitEntry{"检查设备", "Check the unit"};
inline constexpr TextPair kConsoleTitle{"Quenlo – AT命令控制台", "Quenlo – console"};
inline constexpr TextPair kConsoleHelp{
    "每次向设备发送一条AT命令，仅在配置状态下且没有其他操作时可用。查询以外的命令可能更改设备的参数："
    "之后保存或导出前须先加载参数。",
    "Sends one AT command at a time to the unit, in configuration mode with no other job "
    "running. A command other than a query may change the unit's values: press Load before "
    "Save or Export after it."};
inline constexpr TextPair kConsoleAsking{"正在等待设备应答…", "Waiting for the unit's answer…"};
inline constexpr TextPair kConsoleJobRunning{"正在执行其他操作：请等待其结束后再发送命令。",
                                             "Another job is running: wait until it has ended "
                                             "to send a command."};
inline constexpr TextPair kConsoleSend{"发送", "Send"};
inline constexpr TextPair kConsoleCheck{"检查设备", "Check the unit"};
inline constexpr TextPair kConsoleCommandHint{"例如 AT+CSQ", "for example AT+CSQ"};
// Above the rows of a check of the unit.
inline constexpr TextPair kCheckHeading{"设备报告：", "The unit reports:"};

}  // namespace desktop::txt
