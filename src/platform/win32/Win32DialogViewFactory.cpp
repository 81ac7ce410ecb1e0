#include "platform/win32/Win32DialogViewFactory.h"

#include "platform/win32/Win32DialogView.h"

namespace platform {

std::unique_ptr<DialogView> Win32DialogViewFactory::CreateView(const DialogTemplate& dialogTemplate,
                                                               WindowHandle window) {
    auto view = std::make_unique<Win32DialogView>(dialogTemplate, window, m_windowSystem);
    // No dialog without its window: the dialog reports that it could not be created.
    if (view->Handle() == nullptr) return nullptr;
    if (m_createdHook) m_createdHook(*view, dialogTemplate);
    return view;
}

}  // namespace platform
