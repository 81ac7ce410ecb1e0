#pragma once
// Makes QtDialogViews. Each view's window is made known to the Qt window system, so message
// boxes owned by the dialog are modal to it.

#include "platform/dialog/DialogView.h"
#include "platform/qt/QtDialogView.h"

namespace platform {

class QtWindowSystem;

class QtDialogViewFactory final : public DialogViewFactory {
public:
    // windowSystem may be nullptr (no message box parent then); it must outlive the views.
    explicit QtDialogViewFactory(QtWindowSystem* windowSystem = nullptr)
        : m_pWindowSystem(windowSystem) {}


    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;

private:
    QtWindowSystem* m_pWindowSystem;
};

}  // namespace platform
