#pragma once
// What a check of the unit shows, in Chinese and English: the items' names, the signal's
// words and "not reported". The command line prints them in its run's language, the windows
// in the dialog's.

#include "texts/Texts.h"

namespace identity::txt {

using ::TextPair;

inline constexpr TextPair kFirmware{"固件版本", "firmware"};
inline constexpr TextPair kIdentification{"设备标识", "identification"};
inline constexpr TextPair kSim{"SIM卡", "SIM"};
inline constexpr TextPair kSignal{"信号", "signal"};
inline constexpr TextPair kActivation{"激活状态", "activation"};
inline constexpr TextPair kNotReported{"未报告", "not reported"};
inline constexpr TextPair kSignalNotKnown{"未知", "not known"};
inline constexpr TextPair kSignalNone{"无", "none"};
inline constexpr TextPair kSignalWeak{"弱", "weak"};
inline constexpr TextPair kSignalFair{"中", "fair"};
inline constexpr TextPair kSignalGood{"好", "good"};

}  // namespace identity::txt
