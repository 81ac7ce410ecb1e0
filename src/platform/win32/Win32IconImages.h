#pragma once
// Native icons made at run time from the program's own icon data (res/), so the window needs
// no icon resource linked into the program.

#include "platform/dialog/DialogTemplate.h"
#include "platform/win32/Win32Api.h"

namespace platform {

// The image of icon closest to size pixels, as a 32-bit icon with its transparency; nullptr
// when the icon has no image. The caller destroys it (DestroyIcon).
HICON MakeNativeIcon(const IconResource& icon, int size);

}  // namespace platform
