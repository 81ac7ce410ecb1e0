#pragma once
// What the Windows window's windows of their own beside the main dialog (the line view, the
// console) share: their making, owned by the main dialog (in front of it, going with it), at
// a size scaled to the screen's dots per inch and in the middle of the work area; their fixed
// font; the object behind each window; and a read-only edit drawn on the edit's white.
//
// Window thread only.

#include <string>

#include "platform/win32/Win32Api.h"

namespace desktop {

// value at 96 dots per inch, at dpi.
int Scaled(int value, int dpi);
// The screen's dots per inch.
int ScreenDpi();

// A window of class className (registered at the first call, with proc and owner's icon),
// titled title (UTF-8), of width x height at 96 dots per inch scaled to dpi and cut to the work
// area, in its middle, owned by owner; self reaches WM_NCCREATE (ToolWindowSelf). Null when it
// could not be made.
HWND MakeToolWindow(const wchar_t* className, WNDPROC proc, const std::string& title, int width,
                    int height, int dpi, HWND owner, void* self);
// The object a window made with MakeToolWindow was given, from WM_NCCREATE on; null before
// and once ForgetToolWindow ran.
void* ToolWindowSelf(HWND window, UINT msg, LPARAM lParam);
void ForgetToolWindow(HWND window);

// The font of a tool window's lines, at dpi; the caller deletes it.
HFONT MakeFixedFont(int dpi);
// WM_CTLCOLORSTATIC for a read-only edit: drawn as a label by default, its lines read better
// on the edit's white.
LRESULT EditOnWhite(WPARAM dc);

}  // namespace desktop
