#include "desktop-win32/Win32DesktopWindow.h"

// After windows.h (through Win32Api.h).
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <filesystem>

#include "app/ControlIds.h"
#include "desktop-win32/Win32DesktopTexts.h"
#include "desktop/DesktopTexts.h"
#include "platform/win32/PrivateAccess.h"
#include "platform/win32/Win32DialogView.h"
#include "platform/win32/WideText.h"
#include "res/ResourceIds.h"

namespace desktop {

namespace {

constexpr UINT_PTR kLogPaneSubclass = 1;

enum LogMenuEntry : UINT { kMenuCopy = 1, kMenuSelectAll, kMenuSaveLogAs, kMenuOpenLogFolder };

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Where the keyboard's menu opens: at the pane's caret, or its top left corner.
POINT KeyboardMenuPoint(HWND pane) {
    POINT point{4, 4};
    if (GetFocus() == pane) GetCaretPos(&point);
    ClientToScreen(pane, &point);
    return point;
}

}  // namespace

Win32DesktopWindow::Win32DesktopWindow(platform::Win32WindowSystem& windowSystem,
                                       const std::string& sessionFolder)
    : m_windowSystem(windowSystem), m_questions(windowSystem) {
    if (!sessionFolder.empty()) m_sessionLog.Open(sessionFolder);
}

void Win32DesktopWindow::OnLogAdded(const std::string& text) {
    m_sessionLog.Append(text);
}

bool Win32DesktopWindow::ConfirmFactory(const std::string& port) {
    return m_questions.ConfirmFactory(port);
}

DialogObserver::UnsavedChoice Win32DesktopWindow::AskUnsavedEdits() {
    return m_questions.AskUnsavedEdits();
}

void Win32DesktopWindow::Attach(platform::Win32DialogView& view,
                                const platform::DialogTemplate& tmpl) {
    if (tmpl.id != IDD_CONFIG_DIALOG) return;
    const HWND pane = GetDlgItem(view.Handle(), IDC_EDIT_LOG);
    if (pane != nullptr)
        SetWindowSubclass(pane, &Win32DesktopWindow::LogPaneProc, kLogPaneSubclass,
                          reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Win32DesktopWindow::LogPaneProc(HWND pane, UINT msg, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR /*id*/, DWORD_PTR self) {
    if (msg == WM_CONTEXTMENU) {
        reinterpret_cast<Win32DesktopWindow*>(self)->ShowLogMenu(pane, lParam);
        return 0;
    }
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(pane, &Win32DesktopWindow::LogPaneProc, kLogPaneSubclass);
    return DefSubclassProc(pane, msg, wParam, lParam);
}

void Win32DesktopWindow::ShowLogMenu(HWND pane, LPARAM where) {
    POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    if (where == -1) point = KeyboardMenuPoint(pane);
    DWORD start = 0, end = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));

    const HMENU menu = CreatePopupMenu();
    const auto add = [menu](UINT id, const TextPair& text, bool enabled = true) {
        AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id,
                    platform::Widen(text.Pick()).c_str());
    };
    add(kMenuCopy, txt::kCopy, start != end);
    add(kMenuSelectAll, txt::kSelectAll, GetWindowTextLengthW(pane) > 0);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(kMenuSaveLogAs, txt::kSaveLogAs);
    add(kMenuOpenLogFolder, txt::kOpenLogFolder);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, pane, nullptr));
    DestroyMenu(menu);

    switch (chosen) {
        case kMenuCopy:
            SendMessageW(pane, WM_COPY, 0, 0);
            break;
        case kMenuSelectAll:
            SendMessageW(pane, EM_SETSEL, 0, -1);
            break;
        case kMenuSaveLogAs:
            SaveLogAs();
            break;
        case kMenuOpenLogFolder:
            OpenLogFolder();
            break;
        default:
            break;
    }
}

void Win32DesktopWindow::SaveLogAs() {
    if (m_sessionLog.Path().empty()) return m_questions.Tell(txt::kNoSessionLog.Pick(), true);
    // "Log files (*.log *.txt)\0*.log;*.txt\0\0": the filter's name, then its patterns.
    std::wstring filter = platform::Widen(txt::kLogFiles.Pick());
    filter += L'\0';
    filter += L"*.log;*.txt";
    filter += L'\0';
    std::wstring title = platform::Widen(txt::kSaveLogAs.Pick());
    if (!title.empty() && title.back() == L'…') title.pop_back();
    // Offered: the session file's own name.
    std::wstring name = PathOf(m_sessionLog.Path()).filename().wstring();
    name.resize(std::max<size_t>(name.size() + 1, MAX_PATH * 4), L'\0');

    OPENFILENAMEW question{};
    question.lStructSize = sizeof(question);
    question.hwndOwner = m_windowSystem.ActiveDialog();
    question.lpstrFilter = filter.c_str();
    question.lpstrFile = name.data();
    question.nMaxFile = static_cast<DWORD>(name.size());
    question.lpstrTitle = title.c_str();
    question.lpstrDefExt = L"log";
    question.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&question)) return;  // cancelled (or the dialog failed: nothing chosen)

    const std::filesystem::path path(name.c_str());
    std::string error;
    if (!platform::win32::WritePrivateFile(path, m_sessionLog.Contents(), error)) {
        m_questions.Tell(std::string(txt::kCannotWrite.Pick()) + platform::Narrow(path.wstring()) +
                             "\n" + error,
                         true);
    }
}

void Win32DesktopWindow::OpenLogFolder() {
    const std::string folder = m_sessionLog.Folder();
    if (folder.empty()) return m_questions.Tell(txt::kNoSessionLog.Pick(), true);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(m_windowSystem.ActiveDialog(), L"open", PathOf(folder).c_str(), nullptr,
                      nullptr, SW_SHOWNORMAL));
    // Above 32: started. Otherwise the path, in a message the user can copy it from.
    if (result <= 32) m_questions.Tell(txt::kLogFolderIs.Pick() + folder, false);
}

}  // namespace desktop
