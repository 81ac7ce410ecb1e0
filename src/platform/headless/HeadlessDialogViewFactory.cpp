/*
 * Builds an in-memory view that holds dialogTemplate by reference, so the template must outlive
 * the returned view.
 */
#include "platform/headless/HeadlessDialogViewFactory.h"

#include "platform/headless/HeadlessDialogView.h"

namespace platform {

std::unique_ptr<DialogView> HeadlessDialogViewFactory::CreateView(
    const DialogTemplate& dialogTemplate, WindowHandle window) {
    return std::make_unique<HeadlessDialogView>(dialogTemplate, window);
}

}  // namespace platform
