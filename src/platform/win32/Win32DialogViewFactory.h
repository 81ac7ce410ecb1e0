#pragma once
// Makes Win32DialogViews on the window thread of a Win32WindowSystem.

#include <memory>

#include "platform/dialog/DialogView.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform {

class Win32DialogViewFactory final : public DialogViewFactory {
public:
    explicit Win32DialogViewFactory(Win32WindowSystem& windowSystem)
        : m_windowSystem(windowSystem) {}

    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;

private:
    Win32WindowSystem& m_windowSystem;
};

}  // namespace platform
