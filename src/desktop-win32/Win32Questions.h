#pragma once
// The main dialog's questions to its user on Windows, in the dialog's language (the one its
// texts are picked in): a factory
// reset (Yes or No, No the default, so that Enter and Esc answer it safely) and changes the
// unit does not hold (Save, Discard or Cancel; Cancel the default and Esc's answer). System
// message boxes, their buttons named in the dialog's language whatever the system's is. The
// window's messages to its user are told the same way.
// The dialog calls them on its window thread.

#include "app/DialogObserver.h"
#include "platform/win32/Win32WindowSystem.h"

namespace desktop {

class Win32Questions final : public DialogObserver {
public:
    explicit Win32Questions(platform::Win32WindowSystem& windowSystem)
        : m_windowSystem(windowSystem) {}

    bool ConfirmFactory(const std::string& port) override;
    UnsavedChoice AskUnsavedEdits() override;
    // A message with an OK button over the dialog; warning: with the warning icon.
    void Tell(const std::string& text, bool warning);

private:
    platform::Win32WindowSystem& m_windowSystem;
};

}  // namespace desktop
