#pragma once
// The messages about the parameter table and the form's entries (Texts.h explains the pairs).

#include "texts/Texts.h"

namespace txt {

// Save refused an entry before sending anything: format with the field's label in place of the
// first %s and what the field takes (kTakesNumber, kTakesText) in place of the second.
inline constexpr TextPair kEntryRefused{"%s只能填写%s，未发送任何参数\r\n\r\n",
                                        "%s takes %s; nothing was sent\r\n\r\n"};
// Format with the largest number in place of %ld.
inline constexpr TextPair kTakesNumber{"0 到 %ld 之间的数字（不带前导零）",
                                       "digits only (0 to %ld, without leading zeros)"};
inline constexpr TextPair kTakesText{"不含控制字符和“;”、不超过 100 字节的文字",
                                     "text only (no control characters or \";\", at most 100 "
                                     "bytes)"};
inline constexpr TextPair kTakesPhone{"电话号码（数字、* 和 #，可以 + 开头）",
                                      "a phone number (digits, * and #, with a leading +)"};
// A text the unit's character set cannot hold: format with the field's label in place of the
// first %s and the character set's name in place of the second.
inline constexpr TextPair kEntryNotEncodable{
    "%s含有设备字符集 %s 无法表示的字符，未发送任何参数\r\n\r\n",
    "%s holds characters that the unit's character set, %s, cannot hold; nothing was "
    "sent\r\n\r\n"};

// The factory reset was confirmed but the parameters now in force could not be read again: the
// form no longer shows the unit's values.
inline constexpr TextPair kParamsStale{
    "设备已恢复出厂配置，但参数未能重新加载：表中的参数已不是设备的参数，请点击“加载参数”\r\n\r\n",
    "The unit restored its factory configuration, but its parameters could not be read again: "
    "the form no longer shows the unit's values. Press Load to read them.\r\n\r\n"};

// A write was sent and never confirmed: the unit may hold the old value or the new one.
inline constexpr TextPair kWriteUnknown{
    "参数已发送但设备未确认：设备中的值可能已改也可能未改，请点击“加载参数”读取设备的参数\r\n\r\n",
    "A value was sent but the unit never confirmed it: the unit may hold the old value or the "
    "new one. Press Load to read its values.\r\n\r\n"};
// Save refused because the form shows no complete reading of the unit on the port now.
inline constexpr TextPair kFormNotRead{
    "表中的参数尚未从当前设备读取：请等待设备的参数报告，或点击“加载参数”，未发送任何参数\r\n\r\n",
    "The form does not show this unit's values yet: wait for its report or press Load; "
    "nothing was sent\r\n\r\n"};
inline constexpr TextPair kFormAfterCommand{
    "已向设备发送过可能更改参数的命令：请点击“加载参数”重新读取，未发送任何参数\r\n\r\n",
    "A command sent to the unit may have changed its values: press Load to read them again; "
    "nothing was sent\r\n\r\n"};
inline constexpr TextPair kFormReportCut{
    "上次的参数报告不完整：请点击“加载参数”重新读取，未发送任何参数\r\n\r\n",
    "The unit's last report was cut short: press Load to read it again; nothing was "
    "sent\r\n\r\n"};
// Writes whose answer the line left unclear are settled by the unit's own report.
inline constexpr TextPair kReadingBack{"部分参数的应答不明确，正在读取设备的参数核对...\r\n",
                                       "Some answers were unclear: reading the unit's values "
                                       "back to check them...\r\n"};
inline constexpr TextPair kReadBackFailed{
    "未能读取设备的参数核对，请点击“加载参数”\r\n\r\n",
    "The unit's values could not be read back; press Load to read them\r\n\r\n"};
// Format with the command word ("at+retry") in place of %s.
inline constexpr TextPair kConfirmedByReadBack{"%s：设备报告的值与设置值一致（读回确认）\r\n",
                                               "%s: the unit reports the value asked "
                                               "(confirmed by read-back)\r\n"};
// Format with the bound in KiB in place of %u.
inline constexpr TextPair kReportTooLong{"设备的参数报告超过 %u KiB，无法完整读取\r\n",
                                         "The unit's report is longer than %u KiB: it was not "
                                         "read whole\r\n"};
// The line could not be brought back into step before a write: nothing more is sent.
inline constexpr TextPair kLineOutOfStep{
    "设备的应答与命令不同步，无法恢复：不再发送参数\r\n",
    "The unit's answers are out of step with the commands and could not be brought back: "
    "nothing more is sent\r\n"};

}  // namespace txt
