#pragma once
// The line view's texts (its menu entry, window and file), for both desktop windows, each in
// Chinese and English, picked with the dialog's language.

#include "texts/Texts.h"

namespace desktop::txt {

using ::TextPair;

inline constexpr TextPair kLineViewEntry{"串口收发记录…", "Line view…"};
inline constexpr TextPair kLineViewTitle{"Quenlo – 串口收发记录", "Quenlo – line view"};
// %s: the port's device path.
inline constexpr TextPair kLineViewPortOpen{
    "串口 %s 已打开：发送（TX）和接收（RX）的每个字节随时显示于此。",
    "Port %s is open: every byte sent (TX) and received (RX) shows here as it moves."};
inline constexpr TextPair kLineViewPortClosed{"串口已关闭：以下是至今记录的收发数据。",
                                              "The port is closed: below is what was sent and "
                                              "received so far."};
inline constexpr TextPair kLineViewNothingYet{"串口已关闭：尚未收发任何数据。",
                                              "The port is closed: nothing was sent or received "
                                              "yet."};
// %s: how many lines; the view and a saved file keep the last MiB of lines.
inline constexpr TextPair kLineViewDropped{"较早的 %s 行已丢弃：只保留最近 1 MiB 的记录。",
                                           "%s earlier lines were dropped: the last 1 MiB is "
                                           "kept."};
inline constexpr TextPair kLineViewSaveAs{"另存为…", "Save as…"};
inline constexpr TextPair kTraceFiles{"收发记录 (*.trace *.txt)", "Trace files (*.trace *.txt)"};

}  // namespace desktop::txt
