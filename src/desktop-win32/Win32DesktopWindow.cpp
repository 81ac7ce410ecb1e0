#include "desktop-win32/Win32DesktopWindow.h"

// After windows.h (through Win32Api.h).
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <filesystem>

#include "res/ControlIds.h"
#include "texts/Texts.h"
#include "desktop-common/ConsoleTexts.h"
#include "desktop-common/LineViewTexts.h"
#include "desktop-win32/Win32DesktopTexts.h"
#include "desktop-win32/Win32FormHands.h"
#include "desktop/DesktopTexts.h"
#include "platform/win32/PrivateAccess.h"
#include "platform/win32/Win32DialogView.h"
#include "platform/win32/WideText.h"
#include "res/ResourceIds.h"

namespace desktop {

namespace {

constexpr UINT_PTR kLogPaneSubclass = 1;
constexpr UINT_PTR kDialogSubclass = 2;
// Posted to the dialog as it is made: handled once it has initialised.
constexpr UINT kAfterInit = WM_APP + 40;

// The language entries of the system menu: commands below the system's own (0xF000), in
// steps of 16 (the system uses the low four bits), clear of the dialog's About entry.
struct LanguageEntry {
    UINT command;
    platform::LanguageChoice choice;
};
constexpr LanguageEntry kLanguageEntries[] = {
    {0x0E00, platform::LanguageChoice::System},
    {0x0E10, platform::LanguageChoice::English},
    {0x0E20, platform::LanguageChoice::Chinese},
};

enum LogMenuEntry : UINT { kMenuCopy = 1, kMenuSelectAll, kMenuSaveLogAs, kMenuOpenLogFolder };
enum WindowMenuEntry : UINT {
    kMenuExport = 1,
    kMenuImport,
    kMenuLineView,
    kMenuConsole,
    kMenuCheckUnit
};

void AddEntry(HMENU menu, UINT id, const TextPair& text, bool enabled = true) {
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id,
                platform::Widen(text.Pick()).c_str());
}

// Shows menu at point (screen coordinates) until the user chooses or leaves it; the entry
// chosen, 0 for none. The menu is destroyed.
UINT ChooseFrom(HMENU menu, POINT point, HWND owner) {
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return chosen;
}

// Where window's menu opens: at where (screen coordinates), or when the keyboard asked for it
// (-1) at the window's caret if it has the focus, else near its top left corner.
POINT MenuPoint(LPARAM where, HWND window) {
    if (where != -1) return {GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    POINT point{4, 4};
    if (GetFocus() == window) GetCaretPos(&point);
    ClientToScreen(window, &point);
    return point;
}

// "Log files (*.log *.txt)": "*.log;*.txt", the patterns in its brackets as a file dialog
// takes them.
std::string PatternsOf(const std::string& filter) {
    const size_t open = filter.rfind('('), close = filter.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return "*.*";
    std::string patterns = filter.substr(open + 1, close - open - 1);
    std::replace(patterns.begin(), patterns.end(), ' ', ';');
    return patterns;
}

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

Win32DesktopWindow::Win32DesktopWindow(platform::Win32WindowSystem& windowSystem,
                                       const std::string& sessionFolder)
    : m_windowSystem(windowSystem), m_questions(windowSystem),
      m_lineView(
          m_lineRecorder,
          [this](const std::string& caption, const std::string& filter) {
              return AskFileName(true, caption, filter);
          },
          [](const std::string& path, const std::string& content, std::string& error) {
              // The trace holds the key value as it was sent: the user's alone.
              return platform::win32::WritePrivateFile(PathOf(path), content, error);
          },
          [this](const std::string& text) { m_questions.Tell(text, true); }) {
    if (!sessionFolder.empty()) m_sessionLog.Open(sessionFolder);
    m_console.SetChanged([this] { m_consoleWindow.Refresh(); });
}

Win32DesktopWindow::~Win32DesktopWindow() {
    if (m_dialog != nullptr)
        RemoveWindowSubclass(m_dialog, &Win32DesktopWindow::DialogProc, kDialogSubclass);
}

std::optional<uint16_t> Win32DesktopWindow::LangIdOverride() const {
    return platform::LangIdOf(m_settings.Language());
}

void Win32DesktopWindow::OnLogAdded(const std::string& text) {
    m_sessionLog.Append(text);
    m_console.LogAdded(text);
}

void Win32DesktopWindow::OnAskAnswered(const AskAnswer& answer) {
    m_console.Answered(answer);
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
    m_pView = &view;
    m_dialog = view.Handle();
    SetWindowSubclass(m_dialog, &Win32DesktopWindow::DialogProc, kDialogSubclass,
                      reinterpret_cast<DWORD_PTR>(this));
    const HWND pane = GetDlgItem(m_dialog, IDC_EDIT_LOG);
    if (pane != nullptr)
        SetWindowSubclass(pane, &Win32DesktopWindow::LogPaneProc, kLogPaneSubclass,
                          reinterpret_cast<DWORD_PTR>(this));
    // Before it is shown: it opens where it stood.
    PlaceWindow();
    PostMessageW(m_dialog, kAfterInit, 0, 0);
}

LRESULT CALLBACK Win32DesktopWindow::DialogProc(HWND dialog, UINT msg, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR /*id*/, DWORD_PTR self) {
    auto* window = reinterpret_cast<Win32DesktopWindow*>(self);
    switch (msg) {
        case kAfterInit:
            window->AfterInit();
            return 0;
        case WM_SYSCOMMAND:
            for (const LanguageEntry& entry : kLanguageEntries) {
                if ((wParam & 0xFFF0u) != entry.command) continue;
                window->ChooseLanguage(entry.choice);
                return 0;
            }
            break;
        case WM_CONTEXTMENU:
            // From the dialog's background, its buttons and labels; edits have their own.
            window->ShowWindowMenu(lParam);
            return 0;
        case WM_COMMAND:
            // Before the dialog's own handler: the port it is asked to open. A port only typed
            // into the box is not remembered.
            if (LOWORD(wParam) == IDC_BUTTON_OPEN && HIWORD(wParam) == BN_CLICKED)
                window->RememberPort();
            break;
        case WM_DESTROY:
            window->RememberPosition();
            window->m_pView = nullptr;
            window->m_languageMenu = nullptr;
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(dialog, &Win32DesktopWindow::DialogProc, kDialogSubclass);
            window->m_dialog = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(dialog, msg, wParam, lParam);
}

void Win32DesktopWindow::AfterInit() {
    AddLanguageMenu();
    const std::optional<std::string> port =
        m_startPort.empty() ? m_settings.LastPort() : std::optional(m_startPort);
    if (m_pView == nullptr || !port || !m_pView->GetText(IDC_COMBO_PORT).empty()) return;
    // A port no longer listed is typed into the field, as the user last had it.
    m_pView->SetText(IDC_COMBO_PORT, *port);
}

void Win32DesktopWindow::AddLanguageMenu() {
    const HMENU system = GetSystemMenu(m_dialog, FALSE);
    if (system == nullptr || m_languageMenu != nullptr) return;
    m_languageMenu = CreatePopupMenu();
    AppendMenuW(m_languageMenu, MF_STRING, kLanguageEntries[0].command,
                platform::Widen(txt::kLanguageSystem.Pick()).c_str());
    AppendMenuW(m_languageMenu, MF_STRING, kLanguageEntries[1].command, L"English");
    AppendMenuW(m_languageMenu, MF_STRING, kLanguageEntries[2].command, L"\u4E2D\u6587");  // 中文
    AppendMenuW(system, MF_POPUP, reinterpret_cast<UINT_PTR>(m_languageMenu),
                platform::Widen(txt::kLanguage.Pick()).c_str());
    CheckLanguage();
}

void Win32DesktopWindow::CheckLanguage() {
    if (m_languageMenu == nullptr) return;
    const platform::LanguageChoice current = m_settings.Language();
    for (const LanguageEntry& entry : kLanguageEntries) {
        if (entry.choice != current) continue;
        CheckMenuRadioItem(m_languageMenu, kLanguageEntries[0].command,
                           kLanguageEntries[2].command, entry.command, MF_BYCOMMAND);
    }
}

void Win32DesktopWindow::ChooseLanguage(platform::LanguageChoice choice) {
    if (choice == m_settings.Language()) return;
    m_settings.SetLanguage(choice);
    CheckLanguage();
    // In the window's language, and in the one picked when that differs: the user who picks a
    // language may not read the window's.
    std::string text = txt::kLanguageChanged.Pick();
    const bool pickedChinese =
        IsChineseLangId(platform::LangIdOf(choice).value_or(GetUserDefaultUILanguage()));
    if (pickedChinese != g_bChinese.load()) {
        text += "\n";
        text += pickedChinese ? txt::kLanguageChanged.chinese : txt::kLanguageChanged.english;
    }
    m_questions.Tell(text, false);
}

// The window where it last stood, when that is on a screen now, else centred; wholly on the
// monitor's free area, and shrunk with its form scrolling where the screen is too small.
void Win32DesktopWindow::PlaceWindow() {
    const std::optional<platform::win32::ScreenPoint> position = m_settings.WindowPosition();
    std::optional<platform::FitPoint> wanted;
    if (position) wanted = platform::FitPoint{position->x, position->y};
    m_pView->FitOnScreen(wanted);
}

void Win32DesktopWindow::RememberPort() {
    if (m_pView != nullptr) m_settings.SetLastPort(m_pView->GetText(IDC_COMBO_PORT));
}

void Win32DesktopWindow::RememberPosition() {
    RECT frame{};
    // A minimised window's rectangle is not where it stands.
    if (IsIconic(m_dialog) || !GetWindowRect(m_dialog, &frame)) return;
    m_settings.SetWindowPosition({frame.left, frame.top});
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
    const POINT point = MenuPoint(where, pane);
    DWORD start = 0, end = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));

    const HMENU menu = CreatePopupMenu();
    AddEntry(menu, kMenuCopy, txt::kCopy, start != end);
    AddEntry(menu, kMenuSelectAll, txt::kSelectAll, GetWindowTextLengthW(pane) > 0);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddEntry(menu, kMenuSaveLogAs, txt::kSaveLogAs);
    AddEntry(menu, kMenuOpenLogFolder, txt::kOpenLogFolder);
    switch (ChooseFrom(menu, point, pane)) {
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

void Win32DesktopWindow::ShowWindowMenu(LPARAM where) {
    if (m_dialog == nullptr) return;
    const HMENU menu = CreatePopupMenu();
    AddEntry(menu, kMenuExport, txt::kExportParams);
    AddEntry(menu, kMenuImport, txt::kImportParams);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddEntry(menu, kMenuLineView, txt::kLineViewEntry);
    AddEntry(menu, kMenuConsole, txt::kConsoleEntry);
    AddEntry(menu, kMenuCheckUnit, txt::kCheckUnitEntry);
    switch (ChooseFrom(menu, MenuPoint(where, m_dialog), m_dialog)) {
        case kMenuExport:
            ExportParameters();
            break;
        case kMenuImport:
            ImportParameters();
            break;
        case kMenuLineView:
            OpenLineView();
            break;
        case kMenuConsole:
            OpenConsole();
            break;
        case kMenuCheckUnit:
            CheckUnit();
            break;
        default:
            break;
    }
}

void Win32DesktopWindow::OpenLineView() {
    if (m_dialog != nullptr) m_lineView.Open(m_dialog);
}

void Win32DesktopWindow::OpenConsole() {
    if (m_dialog != nullptr) m_consoleWindow.Open(m_dialog);
}

void Win32DesktopWindow::CheckUnit() {
    if (m_dialog == nullptr) return;
    OpenConsole();
    m_consoleWindow.CheckUnit();
}

void Win32DesktopWindow::ExportParameters() {
    if (m_pView == nullptr) return;
    Win32FormHands hands(*m_pView);
    desktop::ExportParameters(hands, *this, m_console.ThisUnitsIdentity());
}

void Win32DesktopWindow::ImportParameters() {
    if (m_pView == nullptr) return;
    Win32FormHands hands(*m_pView);
    desktop::ImportParameters(hands, *this);
}

std::string Win32DesktopWindow::AskFile(bool save, const std::string& caption,
                                        const std::string& filter, const std::string& offered) {
    return AskFileName(save, caption, filter, platform::Widen(offered));
}

bool Win32DesktopWindow::WriteWhole(const std::string& path, const std::string& content,
                                    std::string& error) {
    return platform::win32::WritePrivateFile(PathOf(path), content, error);
}

void Win32DesktopWindow::Warn(const std::string& text) {
    m_questions.Tell(text, true);
}

std::string Win32DesktopWindow::AskFileName(bool save, const std::string& caption,
                                            const std::string& filter,
                                            const std::wstring& name) const {
    const std::string patterns = PatternsOf(filter);
    // The filter's name, then its patterns, each ended by a zero, and a zero after them.
    std::wstring filterList = platform::Widen(filter) + L'\0' + platform::Widen(patterns) + L'\0';
    // The first pattern's suffix is added to a name typed without one.
    std::wstring extension = platform::Widen(patterns.substr(0, patterns.find(';')));
    extension = extension.starts_with(L"*.") ? extension.substr(2) : std::wstring();
    const std::wstring title = platform::Widen(caption);
    std::wstring file = name;
    file.resize(std::max<size_t>(file.size() + 1, MAX_PATH * 4), L'\0');

    OPENFILENAMEW question{};
    question.lStructSize = sizeof(question);
    question.hwndOwner = m_windowSystem.ActiveDialog();
    question.lpstrFilter = filterList.c_str();
    question.lpstrFile = file.data();
    question.nMaxFile = static_cast<DWORD>(file.size());
    question.lpstrTitle = title.c_str();
    question.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    question.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                     (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    // False also when the dialog failed: nothing was chosen.
    const BOOL chosen = save ? GetSaveFileNameW(&question) : GetOpenFileNameW(&question);
    return chosen ? platform::Narrow(file.c_str()) : std::string();
}

void Win32DesktopWindow::SaveLogAs() {
    if (m_sessionLog.Path().empty()) return m_questions.Tell(txt::kNoSessionLog.Pick(), true);
    // Offered: the session file's own name.
    const std::string path =
        AskFileName(true, MenuEntryCaption(txt::kSaveLogAs), txt::kLogFiles.Pick(),
                    PathOf(m_sessionLog.Path()).filename().wstring());
    if (path.empty()) return;
    std::string error;
    if (!platform::win32::WritePrivateFile(PathOf(path), m_sessionLog.Contents(), error))
        m_questions.Tell(std::string(txt::kCannotWrite.Pick()) + path + "\n" + error, true);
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
