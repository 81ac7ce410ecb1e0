#pragma once
// windows.h for the window backend, without its name macros that clash with the window
// system's own methods (CreateWindow, SendMessage...): this code calls the W functions by
// their full names. The platform layer's own headers come first: windows.h defines the same
// message and control numbers as macros (with the same values), which must not reach their
// declarations.

#include "platform/Window.h"
#include "platform/dialog/DialogConstants.h"
// After the two above.
#include <windows.h>

#undef CreateWindow
#undef SendMessage
#undef PostMessage
#undef MessageBox
#undef IsWindow
#undef SetTimer
#undef KillTimer
#undef DestroyWindow
#undef GetCurrentTime
#undef LoadIcon
#undef LoadString
