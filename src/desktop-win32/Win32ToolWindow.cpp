#include "desktop-win32/Win32ToolWindow.h"

#include <algorithm>

#include "platform/win32/WideText.h"

namespace desktop {

int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi;
}

HWND MakeToolWindow(const wchar_t* className, WNDPROC proc, const std::string& title, int width,
                    int height, int dpi, HWND owner, void* self) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    windowClass.hIcon = owner != nullptr
                            ? reinterpret_cast<HICON>(SendMessageW(owner, WM_GETICON, ICON_BIG, 0))
                            : nullptr;
    // A second window of the class, after the first went with its owner, finds it registered.
    RegisterClassExW(&windowClass);

    // Wholly on the work area, in its middle.
    RECT area{0, 0, Scaled(width, dpi), Scaled(height, dpi)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int shownWidth = std::min<int>(Scaled(width, dpi), area.right - area.left);
    const int shownHeight = std::min<int>(Scaled(height, dpi), area.bottom - area.top);
    return CreateWindowExW(0, className, platform::Widen(title).c_str(), WS_OVERLAPPEDWINDOW,
                           area.left + (area.right - area.left - shownWidth) / 2,
                           area.top + (area.bottom - area.top - shownHeight) / 2, shownWidth,
                           shownHeight, owner, nullptr, instance, self);
}

void* ToolWindowSelf(HWND window, UINT msg, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void ForgetToolWindow(HWND window) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

HFONT MakeFixedFont(int dpi) {
    return CreateFontW(-Scaled(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Consolas");
}

LRESULT EditOnWhite(WPARAM dc) {
    SetTextColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace desktop
