// window-probe.exe: reads another program's window from outside, as a person reads the screen,
// for the window's tests under wine. Waits (bounded) until a control shows a text, or until the
// window is gone.
//
//   window-probe text TITLE-PREFIX CONTROL-ID TEXT TIMEOUT-MS
//       exits 0 once the control (0: the window's title) of the first visible top-level window
//       whose title starts with TITLE-PREFIX holds TEXT; otherwise 1, printing what it held.
//   window-probe dropped TITLE-PREFIX CONTROL-ID 1|0 TIMEOUT-MS
//       exits 0 once the combo box's list is open (1) or closed (0); otherwise 1.
//   window-probe enabled TITLE-PREFIX CONTROL-ID TIMEOUT-MS
//       exits 0 once the control takes input (a job that greys the buttons has ended).
//   window-probe gone TITLE-PREFIX TIMEOUT-MS
//       exits 0 once no such window exists; otherwise 1.
//   window-probe post TITLE-PREFIX MESSAGE WPARAM TIMEOUT-MS
//       posts the message to the window (a system menu's command, as the menu posts it) once
//       the window is found and takes it; otherwise 1, listing the top-level windows seen.
//   window-probe focused TITLE-PREFIX CONTROL-ID TIMEOUT-MS
//       exits 0 once the control (or a part of it) has the keyboard's focus.
//   window-probe inview TITLE-PREFIX CONTROL-ID 1|0 TIMEOUT-MS
//       exits 0 once the control is wholly inside the window's inside (1), or is not (0).
//   window-probe listed TITLE-PREFIX CONTROL-ID TEXT COUNT TIMEOUT-MS
//       exits 0 once exactly COUNT items of the combo box are TEXT (0: none is).
//   window-probe frame TITLE-PREFIX CONTROL-ID [!]RRGGBB TIMEOUT-MS
//       exits 0 once the screen shows the colour RRGGBB (with '!': any other) two pixels left
//       of the control, halfway down, where the window draws a frame around a marked control;
//       otherwise 1, printing the colour seen there.
//   window-probe announce arrival|removal PORT
//       tells every top-level window that the port came or went, as the system does
//       (WM_DEVICECHANGE); exits 0 once all have answered.
// A TITLE-PREFIX that starts with '=' names the whole title (a message box's caption).
// Texts are UTF-8 on the command line and in the output.

#include <windows.h>
// After windows.h.
#include <dbt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The arguments as the system holds them: main's own are in the ANSI code page, which may not
// hold the texts looked for.
std::vector<std::wstring> WideArguments() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result(arguments, arguments + count);
    LocalFree(arguments);
    return result;
}

std::string Narrow(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// The text of a window of another process; the system carries WM_GETTEXT across.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(copied);
    return text;
}

struct Search {
    std::wstring prefix;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    const std::wstring title = TextOf(window);
    const bool whole = !search->prefix.empty() && search->prefix[0] == L'=';
    const bool matches = whole ? title == search->prefix.substr(1)
                               : title.rfind(search->prefix, 0) == 0;
    if (!IsWindowVisible(window) || !matches) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindTopLevel(const std::wstring& prefix) {
    Search search{prefix};
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One line for a top-level window: visible or hidden, and its title, or that it gave none in
// time (its thread busy or hung).
BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
    DWORD_PTR length = 0;
    const bool answered =
        SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) != 0;
    const char* shown = IsWindowVisible(window) ? "visible" : "hidden";
    if (answered) {
        std::printf("%s \"%s\"\n", shown, Narrow(TextOf(window)).c_str());
    } else {
        std::printf("%s (no answer)\n", shown);
    }
    return TRUE;
}

// Tests condition every 50 ms until it holds or timeoutMs has passed.
template <typename Condition>
bool WaitFor(unsigned long timeoutMs, Condition condition) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(50);
    }
}

// The control of the window whose title starts with prefix, or nullptr.
HWND ControlOf(const std::wstring& prefix, int id) {
    HWND window = FindTopLevel(prefix);
    return window != nullptr ? GetDlgItem(window, id) : nullptr;
}

bool HasFocus(HWND control) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (control == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info))
        return false;
    return info.hwndFocus == control || IsChild(control, info.hwndFocus);
}

bool InView(HWND control) {
    HWND window = control != nullptr ? GetParent(control) : nullptr;
    RECT inside{}, rect{};
    if (window == nullptr || !GetClientRect(window, &inside) || !GetWindowRect(control, &rect))
        return false;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect.left >= 0 && rect.top >= 0 && rect.right <= inside.right &&
           rect.bottom <= inside.bottom;
}

// The colour on the screen two pixels left of control, halfway down, as RRGGBB; empty when
// the control or the screen cannot be read.
std::string FrameColourOf(HWND control) {
    RECT rect{};
    if (control == nullptr || !GetWindowRect(control, &rect)) return {};
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, rect.left - 2, (rect.top + rect.bottom) / 2);
    ReleaseDC(nullptr, screen);
    if (colour == CLR_INVALID) return {};
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

// The items of a combo box of another process.
std::vector<std::wstring> ItemsOf(HWND combo) {
    std::vector<std::wstring> items;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count)) return items;
    for (WPARAM index = 0; index < count; ++index) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, index, 0, SMTO_ABORTIFHUNG, 2000, &length);
        std::wstring text(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, 2000, &copied);
        text.resize(copied == static_cast<DWORD_PTR>(CB_ERR) ? 0 : copied);
        items.push_back(text);
    }
    return items;
}

// A port's notice as the system sends it: the header, then the port's name.
bool AnnouncePort(WPARAM event, const std::wstring& name) {
    struct {
        DEV_BROADCAST_PORT_W header;
        wchar_t rest[32];
    } port{};
    port.header.dbcp_size = sizeof port;
    port.header.dbcp_devicetype = DBT_DEVTYP_PORT;
    name.copy(port.header.dbcp_name, std::min<size_t>(name.size(), 31));
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event,
                               reinterpret_cast<LPARAM>(&port), SMTO_ABORTIFHUNG, 5000,
                               &answer) != 0;
}

int Usage() {
    std::fputs("usage: window-probe text PREFIX ID TEXT MS | dropped PREFIX ID 1|0 MS |\n"
               "       enabled PREFIX ID MS | gone PREFIX MS | post PREFIX MESSAGE WPARAM MS |\n"
               "       focused PREFIX ID MS | inview PREFIX ID 1|0 MS |\n"
               "       listed PREFIX ID TEXT COUNT MS | frame PREFIX ID [!]RRGGBB MS |\n"
               "       announce arrival|removal PORT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::wstring> wide = WideArguments();
    if (argc == 6 && std::string(argv[1]) == "text") {
        const std::wstring prefix = wide.at(2);
        const int id = std::atoi(argv[3]);
        const std::wstring wanted = wide.at(4);
        std::wstring seen;
        const bool shown = WaitFor(std::strtoul(argv[5], nullptr, 10), [&] {
            HWND window = FindTopLevel(prefix);
            if (window == nullptr) return false;
            HWND control = id == 0 ? window : GetDlgItem(window, id);
            seen = control != nullptr ? TextOf(control) : std::wstring();
            return seen.find(wanted) != std::wstring::npos;
        });
        if (!shown) std::printf("%s\n", Narrow(seen).c_str());
        return shown ? 0 : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "dropped") {
        const std::wstring prefix = wide.at(2);
        const int id = std::atoi(argv[3]);
        const bool open = std::string(argv[4]) == "1";
        return WaitFor(std::strtoul(argv[5], nullptr, 10),
                       [&] {
                           HWND window = FindTopLevel(prefix);
                           HWND combo = window != nullptr ? GetDlgItem(window, id) : nullptr;
                           DWORD_PTR dropped = 0;
                           return combo != nullptr &&
                                  SendMessageTimeoutW(combo, CB_GETDROPPEDSTATE, 0, 0,
                                                      SMTO_ABORTIFHUNG, 2000, &dropped) &&
                                  (dropped != 0) == open;
                       })
                   ? 0
                   : 1;
    }
    if (argc == 5 && std::string(argv[1]) == "enabled") {
        const std::wstring prefix = wide.at(2);
        const int id = std::atoi(argv[3]);
        return WaitFor(std::strtoul(argv[4], nullptr, 10),
                       [&] {
                           HWND window = FindTopLevel(prefix);
                           HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
                           return control != nullptr && IsWindowEnabled(control);
                       })
                   ? 0
                   : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "post") {
        const auto message = static_cast<UINT>(std::strtoul(argv[3], nullptr, 10));
        const WPARAM wParam = std::strtoull(argv[4], nullptr, 10);
        const bool posted = WaitFor(std::strtoul(argv[5], nullptr, 10), [&] {
            HWND window = FindTopLevel(wide.at(2));
            return window != nullptr && PostMessageW(window, message, wParam, 0);
        });
        if (!posted) EnumWindows(&PrintTopLevel, 0);
        return posted ? 0 : 1;
    }
    if (argc == 7 && std::string(argv[1]) == "listed") {
        const std::wstring prefix = wide.at(2);
        const int id = std::atoi(argv[3]);
        const std::wstring wanted = wide.at(4);
        const auto count = static_cast<std::ptrdiff_t>(std::strtoul(argv[5], nullptr, 10));
        std::vector<std::wstring> seen;
        const bool held = WaitFor(std::strtoul(argv[6], nullptr, 10), [&] {
            HWND window = FindTopLevel(prefix);
            HWND combo = window != nullptr ? GetDlgItem(window, id) : nullptr;
            if (combo == nullptr) return false;
            seen = ItemsOf(combo);
            return std::count(seen.begin(), seen.end(), wanted) == count;
        });
        if (!held) {
            for (const std::wstring& item : seen) std::printf("%s\n", Narrow(item).c_str());
        }
        return held ? 0 : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "frame") {
        const int id = std::atoi(argv[3]);
        const bool other = argv[4][0] == '!';
        const std::string wanted = argv[4] + (other ? 1 : 0);
        std::string seen;
        const bool shown = WaitFor(std::strtoul(argv[5], nullptr, 10), [&] {
            seen = FrameColourOf(ControlOf(wide.at(2), id));
            return !seen.empty() && (seen == wanted) != other;
        });
        if (!shown) std::printf("%s\n", seen.c_str());
        return shown ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "announce") {
        const std::string event = argv[2];
        if (event != "arrival" && event != "removal") return Usage();
        return AnnouncePort(event == "arrival" ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                            wide.at(3))
                   ? 0
                   : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "gone") {
        const std::wstring prefix = wide.at(2);
        return WaitFor(std::strtoul(argv[3], nullptr, 10),
                       [&] { return FindTopLevel(prefix) == nullptr; })
                   ? 0
                   : 1;
    }
    if (argc == 5 && std::string(argv[1]) == "focused") {
        const int id = std::atoi(argv[3]);
        return WaitFor(std::strtoul(argv[4], nullptr, 10),
                       [&] { return HasFocus(ControlOf(wide.at(2), id)); })
                   ? 0
                   : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "inview") {
        const int id = std::atoi(argv[3]);
        const bool wanted = std::string(argv[4]) == "1";
        return WaitFor(std::strtoul(argv[5], nullptr, 10),
                       [&] {
                           HWND control = ControlOf(wide.at(2), id);
                           return control != nullptr && InView(control) == wanted;
                       })
                   ? 0
                   : 1;
    }
    return Usage();
}
