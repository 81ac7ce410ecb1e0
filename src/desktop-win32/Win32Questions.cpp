#include "desktop-win32/Win32Questions.h"

#include <map>
#include <string>

#include "texts/Texts.h"
#include "desktop/DesktopTexts.h"
#include "platform/win32/WideText.h"

namespace desktop {

namespace {

// The names to give the buttons of the next message box this thread opens.
thread_local const std::map<int, std::wstring>* t_buttonNames = nullptr;
thread_local HHOOK t_hook = nullptr;

// Renames the buttons of the message box as it is activated, then steps aside.
LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
    // At HCBT_ACTIVATE the box and its buttons exist, and wParam is the box's window handle.
    if (code == HCBT_ACTIVATE && t_buttonNames != nullptr) {
        HWND box = reinterpret_cast<HWND>(wParam);
        for (const auto& [id, name] : *t_buttonNames)
            SetDlgItemTextW(box, id, name.c_str());
        // Cleared at the first activation, so later activations on this thread, such as the user
        // coming back to the box, rename nothing.
        t_buttonNames = nullptr;
    }
    return CallNextHookEx(t_hook, code, wParam, lParam);
}

// A modal message box over owner whose buttons carry names; returns the button's ID.
int AskBox(HWND owner, const std::string& text, UINT flags,
           const std::map<int, std::wstring>& names) {
    t_buttonNames = &names;
    // Must be in place before MessageBoxW, which returns only once the box has closed. The hook
    // covers this thread alone.
    t_hook = SetWindowsHookExW(WH_CBT, &RenameButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, platform::Widen(text).c_str(), L"Quenlo",
                                   flags | MB_TASKMODAL | MB_SETFOREGROUND);
    if (t_hook != nullptr) UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
    t_buttonNames = nullptr;
    return answer;
}

}  // namespace

bool Win32Questions::ConfirmFactory(const std::string& port) {
    std::string question = ::txt::kFactoryQuestion.Pick();
    const size_t mark = question.find("%s");
    // Replaces the two characters of the mark with the port; a text without the mark is asked
    // unchanged.
    if (mark != std::string::npos) question.replace(mark, 2, port);
    const std::map<int, std::wstring> names = {
        {IDYES, platform::Widen(txt::kButtonYes.Pick())},
        {IDNO, platform::Widen(txt::kButtonNo.Pick())},
    };
    return AskBox(m_windowSystem.ActiveDialog(), question,
                  MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, names) == IDYES;
}

DialogObserver::UnsavedChoice Win32Questions::AskUnsavedEdits() {
    const std::map<int, std::wstring> names = {
        {IDYES, platform::Widen(txt::kButtonSave.Pick())},
        {IDNO, platform::Widen(txt::kButtonDiscard.Pick())},
        {IDCANCEL, platform::Widen(txt::kButtonCancel.Pick())},
    };
    switch (AskBox(m_windowSystem.ActiveDialog(), ::txt::kUnsavedQuestion.Pick(),
                   MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, names)) {
        case IDYES:
            return UnsavedChoice::Save;
        case IDNO:
            return UnsavedChoice::Discard;
        // Also takes the 0 that MessageBoxW returns when it fails.
        default:
            return UnsavedChoice::Cancel;
    }
}

void Win32Questions::Tell(const std::string& text, bool warning) {
    const std::map<int, std::wstring> names = {{IDOK, platform::Widen(txt::kButtonOk.Pick())}};
    AskBox(m_windowSystem.ActiveDialog(), text,
           MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION), names);
}

}  // namespace desktop
