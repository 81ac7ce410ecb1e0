#pragma once
// The command line's own texts on a terminal, as Chinese/English pairs: the summary table's
// headings, result names and reasons, and the status line. The JSON keeps the English names:
// scripts read them.

#include "app/Texts.h"

namespace cli {

// The text of pair in the language chosen for this run.
inline const char* InLanguage(const TextPair& pair, bool chinese) {
    return chinese ? pair.chinese : pair.english;
}

namespace ctxt {

// Summary headings.
inline constexpr TextPair kPort{"端口", "PORT"};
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
// The writes not confirmed, counted by outcome and named ("1 refused: retry").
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
inline constexpr TextPair kStateReading{"正在读取参数", "reading the parameters"};
inline constexpr TextPair kStateWriting{"正在写入", "writing"};
inline constexpr TextPair kStateResetting{"正在恢复出厂配置", "restoring the factory settings"};
// Before a run that waits for units starts: format with the units present in place of the
// first %zu and those wanted in place of the second.
inline constexpr TextPair kWaitingForUnits{"等待设备：已连接 %zu 台，共需 %zu 台",
                                           "waiting for units: %zu of %zu present"};

}  // namespace ctxt

}  // namespace cli
