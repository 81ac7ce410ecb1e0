#pragma once
// Makes HeadlessDialogViews; the view factory in use when the program installs none.

#include "platform/dialog/DialogView.h"

namespace platform {

class HeadlessDialogViewFactory : public DialogViewFactory {
public:
    std::unique_ptr<DialogView> CreateView(const DialogTemplate& dialogTemplate,
                                           WindowHandle window) override;
};

}  // namespace platform
