// quenlo: the configuration dialog in a desktop window. Qt's GUI thread is the window thread;
// the dialog's jobs reach their controls through the Qt window system.

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/CConfigApp.h"
#include "desktop/DesktopWindow.h"
#include "platform/Window.h"
#include "platform/qt/QtDialogViewFactory.h"
#include "platform/qt/QtWindowSystem.h"
#include "ports/PortWatcher.h"

namespace {

// --version answers before Qt starts, so it works without a display.
bool AskedForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AskedForVersion(argc, argv)) {
        std::printf("quenlo %s\n", QUENLO_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    // The menu entry's name, so that Wayland desktops show the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));
    // The dialog ends the program; hiding its window must not end Qt's loops first.
    QApplication::setQuitOnLastWindowClosed(false);

    // Settings, the session log and Qt's own texts, before the dialog exists.
    desktop::DesktopWindow desktop;
    desktop.InstallQtTranslations();

    platform::QtWindowSystem windowSystem;
    platform::InstallWindowSystem(&windowSystem);
    platform::QtDialogViewFactory viewFactory(&windowSystem);
    viewFactory.SetViewCreatedHook(
        [&desktop](platform::QtDialogView& view, const platform::DialogTemplate& tmpl) {
            desktop.Attach(view, tmpl);
        });
    platform::InstallDialogViewFactory(&viewFactory);
    // The serial devices and running simulators of this machine, followed while the window
    // runs: the port box lists them by device path with their details as tool tips.
    ports::PortWatcher portWatcher;

    CConfigApp theApp;
    theApp.SetPortListSource(&portWatcher);
    theApp.SetLangIdOverride(desktop.LangIdOverride());
    theApp.SetObserver(desktop.Observer());
    theApp.InitInstance();

    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
    return 0;
}
