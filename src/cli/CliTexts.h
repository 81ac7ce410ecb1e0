#pragma once
// The command line's own texts, as Chinese/English pairs: the summary table's headings, result
// names and reasons, the status line, the end of a unit's log and the program's own errors. A
// run writes every line in one language; the JSON keeps the English names: scripts read them.

#include <initializer_list>
#include <string>
#include <string_view>

#include "texts/Texts.h"

namespace cli {

// The text of pair in the language chosen for this run.
inline const char* InLanguage(const TextPair& pair, bool chinese) {
    return chinese ? pair.chinese : pair.english;
}

// text with each "{}" replaced by the next of values, in order; a "{}" beyond them stays.
inline std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    const std::string_view* next = values.begin();
    for (size_t at = 0;;) {
        const size_t mark = text.find("{}", at);
        if (mark == std::string_view::npos || next == values.end()) {
            out.append(text.substr(at));
            return out;
        }
        out.append(text.substr(at, mark - at)).append(*next++);
        at = mark + 2;
    }
}

// The text of pair in the run's language, filled with values.
inline std::string Fill(const TextPair& pair, bool chinese,
                        std::initializer_list<std::string_view> values) {
    return Fill(InLanguage(pair, chinese), values);
}

namespace ctxt {

// Summary headings, and the name column of the parameters of several units.
inline constexpr TextPair kPort{"端口", "PORT"};
inline constexpr TextPair kUnit{"设备", "UNIT"};
inline constexpr TextPair kName{"名称", "NAME"};
inline constexpr TextPair kResult{"结果", "RESULT"};
inline constexpr TextPair kWritten{"写入", "WRITTEN"};
inline constexpr TextPair kReason{"原因", "REASON"};

// Results.
inline constexpr TextPair kDone{"完成", "done"};
inline constexpr TextPair kNotConfirmed{"未确认", "not confirmed"};
inline constexpr TextPair kNoConfigMode{"未进入配置状态", "no configuration mode"};
inline constexpr TextPair kGone{"设备已断开", "gone"};
inline constexpr TextPair kCannotOpen{"无法打开", "cannot open"};
inline constexpr TextPair kNotLoaded{"未装载", "not loaded"};
inline constexpr TextPair kProfileRefused{"参数不被接受", "profile refused"};
inline constexpr TextPair kInterrupted{"已中断", "interrupted"};
inline constexpr TextPair kSpare{"备用", "spare"};
inline constexpr TextPair kFailed{"失败", "failed"};

// The written column after a confirmed factory reset.
inline constexpr TextPair kFactory{"出厂设置", "factory"};
// Each write's outcome as set and apply print it; the writes not confirmed are counted by
// outcome and named ("1 refused: retry").
inline constexpr TextPair kConfirmed{"已确认", "confirmed"};
inline constexpr TextPair kRefused{"拒绝", "refused"};
inline constexpr TextPair kUnconfirmed{"未应答", "unconfirmed"};
inline constexpr TextPair kNotSent{"未发送", "not sent"};

// Short reasons.
inline constexpr TextPair kUnplugged{"设备被拔出或断电", "unplugged or switched off"};
inline constexpr TextPair kNoBootPrompt{"未收到开机提示", "no boot prompt"};
inline constexpr TextPair kNoAtAnswer{"at 无应答", "no answer to at"};
inline constexpr TextPair kNoReport{"未收到参数报告", "no report"};
inline constexpr TextPair kReportCut{"参数报告不完整", "report cut short"};
inline constexpr TextPair kNotReadAfterReset{"复位后未能重新读取参数",
                                             "not read again after the reset"};
inline constexpr TextPair kResetNotConfirmed{"恢复出厂未确认", "reset not confirmed"};
inline constexpr TextPair kDiffersWhenReadAgain{"重新读取后不一致", "differs when read again"};

// Status line: units counted by state, then the units at work.
inline constexpr TextPair kCountDone{"完成", "done"};
inline constexpr TextPair kCountFailed{"失败", "failed"};
inline constexpr TextPair kCountWaiting{"等待", "waiting"};
inline constexpr TextPair kCountReading{"读取", "reading"};
inline constexpr TextPair kCountWriting{"写入", "writing"};
inline constexpr TextPair kCountResetting{"复位", "resetting"};
inline constexpr TextPair kStateWaiting{"等待开机提示：请给设备断电后重新上电",
                                        "waiting for the boot prompt: power-cycle the unit"};
inline constexpr TextPair kStateConfigMode{"已进入配置状态，等待 at 的应答",
                                           "in configuration mode, waiting for the answer to "
                                           "\"at\""};
// The same two states once the unit has stayed silent long enough: what to check, short
// enough for a classic terminal with the seconds after it.
inline constexpr TextPair kStateNoPrompt{"没有开机提示：请检查串口线、串口、电源、占用串口的程序",
                                         "no boot prompt: check cable, port, power, other programs"};
inline constexpr TextPair kStateNoAtAnswer{
    "设备未应答 at：请检查串口线、串口、电源、占用串口的程序",
    "no answer to \"at\": check cable, port, power, other programs"};
inline constexpr TextPair kStateReading{"正在读取参数", "reading the parameters"};
inline constexpr TextPair kStateWriting{"正在写入", "writing"};
inline constexpr TextPair kStateAsking{"正在向设备发送命令", "asking the unit"};
inline constexpr TextPair kStateResetting{"正在恢复出厂配置", "restoring the factory settings"};
// Before a run that waits for units starts: format with the units present in place of the
// first %zu and those wanted in place of the second.
inline constexpr TextPair kWaitingForUnits{"等待设备：已连接 %zu 台，共需 %zu 台",
                                           "waiting for units: %zu of %zu present"};

// Why a unit's job ended, the last line of its log.
inline constexpr TextPair kEndUnplugged{
    "设备已消失（被拔出或断电），端口已关闭",
    "the device disappeared (unplugged or switched off); the port was closed"};
inline constexpr TextPair kEndNotOpened{"无法打开端口", "the port could not be opened"};
inline constexpr TextPair kEndNoAtAnswer{
    "设备已宣告进入配置状态，但在其中从未应答，连 \"at\" 也没有",
    "the unit announced configuration mode but never answered in it, not even \"at\""};
inline constexpr TextPair kEndNoReport{
    "设备应答了 \"at\"，但在超时前未收到其参数",
    "the unit answered \"at\" but its parameters did not come within the time-out"};
inline constexpr TextPair kEndNoConfigMode{
    "超时前未进入配置状态；请在端口打开后给设备重新上电",
    "no configuration mode within the time-out; power the unit up again after the port is "
    "opened"};
inline constexpr TextPair kEndStale{
    "设备确认了恢复出厂设置，但未能重新读取其参数：之前的数值已不再是设备的",
    "the unit confirmed the factory reset, but its parameters could not be read again: the "
    "values held before are no longer the unit's"};
inline constexpr TextPair kEndReportCut{
    "设备的参数报告不完整；打印的参数是超时前收到的部分（未收到的为 \"No Exist\"）",
    "the unit's report was not complete; the parameters printed are what came before its "
    "time-out (\"No Exist\" where nothing came)"};
inline constexpr TextPair kEndNotLoaded{"未能装载设备的参数",
                                        "the unit's parameters could not be loaded"};
inline constexpr TextPair kEndDiffers{"写入后重新读取，设备的数值不一致：",
                                      "read again after writing, the unit differs: "};
inline constexpr TextPair kEndNotConfirmed{"设备未确认全部写入",
                                           "the unit did not confirm every write"};
inline constexpr TextPair kEndNotAllOk{"设备未对每条命令应答OK",
                                       "the unit did not answer OK to every command"};

// The program's own errors; Fill puts a port, a file or a folder in place of each {}.
inline constexpr TextPair kPortEmpty{"--port 为空", "--port is empty"};
inline constexpr TextPair kPortTwice{"--port {} 给出了两次", "--port {} is given twice"};
inline constexpr TextPair kPortsOneDevice{"--port {} 与 --port {} 是同一设备",
                                          "--port {} and --port {} are one device"};
inline constexpr TextPair kNoPortFound{
    "未找到模拟器或 USB 串口设备；请用 --port 指定端口",
    "no simulator or USB serial device found; name the port with --port"};
inline constexpr TextPair kNoPortsFound{"未找到模拟器或 USB 串口设备",
                                        "no simulator or USB serial device found"};
inline constexpr TextPair kSeveralPorts{
    "找到多个端口；请用 --port 选择一个，或用 --all 全部使用：",
    "several ports found; choose one with --port, or take them all with --all:"};
inline constexpr TextPair kTraceOnePort{
    "--trace 只用于一个端口；多个端口时 --log-dir 为每个端口写一份记录",
    "--trace takes one port; with several, --log-dir writes a trace for each"};
inline constexpr TextPair kAskOnePort{"at 和 info 一次只用于一个端口", "at and info take one port"};
// Format: the command, then why it cannot be sent.
inline constexpr TextPair kAskCommandRefused{"{}：{}，未发送任何命令", "{}: {}; nothing was sent"};
inline constexpr TextPair kTypedNotAt{"AT命令须以AT开头", "an AT command begins with AT"};
inline constexpr TextPair kTypedUnsafe{"命令不能含控制字符或“;”",
                                       "a command may hold no control character and no \";\""};
inline constexpr TextPair kTypedTooLong{"命令超过100个字符", "a command is at most 100 characters long"};
inline constexpr TextPair kWaitPortsNoPort{
    "--wait-ports 按设备到来的顺序使用它们；不要同时用 --port",
    "--wait-ports takes the units as they come; name no --port with it"};
inline constexpr TextPair kCannotRead{"无法读取 {}", "cannot read {}"};
// A value or file refused before anything is opened: why, in the words of the rule it broke.
inline constexpr TextPair kValuesRefused{"给出的参数无法使用：{}", "{}"};
inline constexpr TextPair kCannotWatch{"无法监视端口", "the ports cannot be watched"};
inline constexpr TextPair kNoRunFolder{"无法在 {} 中为本次运行创建新文件夹",
                                       "cannot create a new folder for this run in {}"};
inline constexpr TextPair kNoSummaryFile{"无法写入运行摘要 {}", "cannot write the summary {}"};
// Before the start of a run that waits for units: Fill with the units still wanted, those
// that came and those wanted in all.
inline constexpr TextPair kWaitingForMore{"还差 {} 个端口（已到 {} 个，共需 {} 个）",
                                          "waiting for {} more ports ({} of {} came)"};
inline constexpr TextPair kWaitingForOneMore{"还差 {} 个端口（已到 {} 个，共需 {} 个）",
                                             "waiting for {} more port ({} of {} came)"};
inline constexpr TextPair kGaveUp{"已放弃等待：", "gave up "};
inline constexpr TextPair kInterruptedWhile{"等待时被中断：", "interrupted while "};

// The ports command: what a built-in port is, a simulator's process and link.
inline constexpr TextPair kBuiltInPort{"内置串口", "built-in serial port"};
inline constexpr TextPair kProcessId{"进程 {}", "pid {}"};
inline constexpr TextPair kLink{"链接 {}", "link {}"};
// Two adapters of one make tell apart only by it.
inline constexpr TextPair kSerialNumber{"序列号 {}", "serial number {}"};

// apply --identify, the file read from another unit: Fill with the unit the file names, then
// the unit on the port (or, when it reported none, kNoIdentity). The values are written all
// the same: one file is often meant for many units.
inline constexpr TextPair kOtherUnitsProfile{"参数文件读自设备“{}”，本设备为{}；仍写入其中的参数",
                                             "the file was read from unit \"{}\", this unit is {}; "
                                             "its values are written all the same"};
inline constexpr TextPair kNoIdentity{"未报告身份的设备", "one that reports no identity"};

// The end of a run with failures: the command that runs the failed units again.
inline constexpr TextPair kRunAgain{"再次运行失败的设备：", "to run the failed units again:"};

}  // namespace ctxt

}  // namespace cli
