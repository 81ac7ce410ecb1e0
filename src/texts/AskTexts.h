#pragma once
// The console's log lines: the command sent, the unit's lines, the result, and why nothing
// was sent.

#include "texts/Texts.h"

namespace txt {

// Format: the command in place of %s.
inline constexpr TextPair kAskSending{">> %s\r\n", ">> %s\r\n"};
// Format: one line the unit sent in place of %s.
inline constexpr TextPair kAskHeard{"<< %s\r\n", "<< %s\r\n"};
// Format: the command, then the result's name.
inline constexpr TextPair kAskOk{"%s：设备应答OK\r\n", "%s: the unit answered OK\r\n"};
inline constexpr TextPair kAskRefused{"%s：设备拒绝了该命令\r\n", "%s: the unit refused it\r\n"};
inline constexpr TextPair kAskNoAnswer{"%s：设备没有应答\r\n", "%s: no answer from the unit\r\n"};
inline constexpr TextPair kAskNotSent{"%s：未发送\r\n", "%s: not sent\r\n"};
// Once per form, after the first command that is no read-only query went out.
inline constexpr TextPair kAskMayHaveChanged{
    "已发送的命令可能更改了设备的参数：保存或导出前请点击“加载参数”\r\n",
    "The command sent may have changed the unit's values: press Load before Save or "
    "Export\r\n"};
inline constexpr TextPair kAskNotInConfigMode{
    "设备尚未进入配置状态或参数尚未读取：未发送任何命令\r\n",
    "The unit is not in configuration mode with its values read: nothing was sent\r\n"};
inline constexpr TextPair kAskWhileBusy{"正在执行其他操作：未发送任何命令\r\n",
                                        "Another job is running: nothing was sent\r\n"};
// Format: the command (control bytes written as \xHH) in place of %s.
inline constexpr TextPair kAskNotAt{"%s：AT命令须以AT开头，未发送任何命令\r\n",
                                    "%s: an AT command begins with AT; nothing was sent\r\n"};
inline constexpr TextPair kAskUnsafe{"%s：命令不能含控制字符或“;”，未发送任何命令\r\n",
                                     "%s: a command may hold no control character and no \";\"; "
                                     "nothing was sent\r\n"};
inline constexpr TextPair kAskTooLong{"%s：命令超过100个字符，未发送任何命令\r\n",
                                      "%s: a command is at most 100 characters long; nothing "
                                      "was sent\r\n"};

// The results' names in a console's transcript ("AT+APN=CMNET: OK").
inline constexpr TextPair kAskResultOk{"OK", "OK"};
inline constexpr TextPair kAskResultRefused{"被拒绝", "refused"};
inline constexpr TextPair kAskResultNoAnswer{"无应答", "no answer"};
inline constexpr TextPair kAskResultNotSent{"未发送", "not sent"};

}  // namespace txt
