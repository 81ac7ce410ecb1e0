#pragma once
// Makes QtDialogViews. Each view's window is made known to the Qt window system, so message
// boxes owned by the dialog are modal to it.

#include <functional>

#include "platform/dialog/DialogView.h"
#include "platform/qt/QtDialogView.h"

namespace platform {

class QtWindowSystem;

class QtDialogViewFactory final : public DialogViewFactory {
public:
    // windowSystem may be nullptr (no message box parent then); it must outlive the views.
    explicit QtDialogViewFactory(QtWindowSystem* windowSystem = nullptr)
        : m_pWindowSystem(windowSystem) {}


    // Called with every view made, before its dialog sees it: the program adds its own menu
    // entries and places the window there.
    using ViewCreatedHook = std::function<void(QtDialogView& view, const DialogTemplate& tmpl)>;
    void SetViewCreatedHook(ViewCreatedHook hook) { m_viewCreated = std::move(hook); }

    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;

private:
    QtWindowSystem* m_pWindowSystem;
    ViewCreatedHook m_viewCreated;
};

}  // namespace platform
