/*
 * Chooses which backend builds dialog views: an atomic pointer that InstallDialogViewFactory
 * replaces and ViewFactory reads, with null selecting a headless factory constructed on the first
 * ViewFactory call.
 */
#include "platform/dialog/DialogView.h"

#include <atomic>

#include "platform/headless/HeadlessDialogViewFactory.h"

namespace platform {

namespace {

std::atomic<DialogViewFactory*> g_installedFactory{nullptr};

}  // namespace

DialogViewFactory& ViewFactory() {
    static HeadlessDialogViewFactory headless;
    DialogViewFactory* installed = g_installedFactory.load();
    return installed != nullptr ? *installed : headless;
}

void InstallDialogViewFactory(DialogViewFactory* factory) {
    g_installedFactory.store(factory);
}

}  // namespace platform
