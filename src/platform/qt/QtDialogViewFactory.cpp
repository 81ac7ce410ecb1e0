/*
 * Builds a dialog's Qt view and ties it to its window before the caller gets it.
 */
#include "platform/qt/QtDialogViewFactory.h"

#include "platform/qt/QtWindowSystem.h"

namespace platform {

std::unique_ptr<DialogView> QtDialogViewFactory::CreateView(const DialogTemplate& dialogTemplate,
                                                            WindowHandle window) {
    auto view = std::make_unique<QtDialogView>(dialogTemplate, window);
    // Attached before the hook runs, so a message box the hook opens for this window finds its
    // parent.
    if (m_pWindowSystem != nullptr) m_pWindowSystem->AttachWidget(window, view->Window());
    if (m_viewCreated) m_viewCreated(*view, dialogTemplate);
    return view;
}

}  // namespace platform
