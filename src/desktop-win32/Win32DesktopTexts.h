#pragma once
// Texts of the Windows window's own that the Linux window takes from its toolkit: the log
// pane's editing entries, which its context menu shows before the log's own.

#include "texts/Texts.h"

namespace desktop::txt {

inline constexpr TextPair kCopy{"复制(&C)", "&Copy"};
inline constexpr TextPair kSelectAll{"全选(&A)", "Select &All"};

}  // namespace desktop::txt
