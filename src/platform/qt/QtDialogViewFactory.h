#pragma once
// Makes QtDialogViews. Each view's window is made known to the Qt window system, so message
// boxes owned by the dialog are modal to it; tool tips for combo box items are handed to every
// view made.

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

    // Before the dialogs are created: tool tips of combo box items, by item text.
    void SetItemToolTips(ItemToolTips toolTips) { m_toolTips = std::move(toolTips); }

    // Called with every view made, before its dialog sees it: the program adds its own menu
    // entries and places the window there.
    using ViewCreatedHook = std::function<void(QtDialogView& view, const DialogTemplate& tmpl)>;
    void SetViewCreatedHook(ViewCreatedHook hook) { m_viewCreated = std::move(hook); }

    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;

private:
    QtWindowSystem* m_pWindowSystem;
    ItemToolTips m_toolTips;
    ViewCreatedHook m_viewCreated;
};

}  // namespace platform
