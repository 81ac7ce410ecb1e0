#pragma once
// Makes Win32DialogViews on the window thread of a Win32WindowSystem. A program adds its own
// parts to a dialog's window (menus, say) through the hook, called once each view is made.

#include <functional>
#include <memory>
#include <utility>

#include "platform/dialog/DialogView.h"
#include "platform/win32/Win32WindowSystem.h"

namespace platform {

class Win32DialogView;

class Win32DialogViewFactory final : public DialogViewFactory {
public:
    explicit Win32DialogViewFactory(Win32WindowSystem& windowSystem)
        : m_windowSystem(windowSystem) {}

    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;

    using CreatedHook = std::function<void(Win32DialogView& view, const DialogTemplate& tmpl)>;
    void SetCreatedHook(CreatedHook hook) { m_createdHook = std::move(hook); }

private:
    Win32WindowSystem& m_windowSystem;
    CreatedHook m_createdHook;
};

}  // namespace platform
