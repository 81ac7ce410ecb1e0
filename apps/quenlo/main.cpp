// quenlo: the configuration dialog in a desktop window. Qt's GUI thread is the window thread;
// the dialog's jobs reach their controls through the Qt window system.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CConfigApp.h"
#include "common/DemoArguments.h"
#include "common/HelpAndVersion.h"
#include "desktop/DesktopWindow.h"
#include "platform/Window.h"
#include "platform/qt/QtDialogViewFactory.h"
#include "platform/qt/QtWindowSystem.h"
#include "ports/DemoPort.h"
#include "ports/PortWatcher.h"
#include "sim/DemoUnit.h"
#include "trace/WireRecorder.h"

namespace {

constexpr const char* kHelp =
    "Usage: quenlo [--help | --version | --demo | --demo-option=OPTION... | Qt options]\n"
    "Configure an SMS data terminal unit (DTU) over a serial line, in a desktop window.\n"
    "\n"
    "  --help                Print this help and exit\n"
    "  --version             Print the version and the licence and exit\n"
    "  --demo                Start with the built-in demo unit chosen in the port box\n"
    "  --demo-option=OPTION  Give the demo unit an option of quenlo-dtusim's, such as\n"
    "                        --demo-option=--silent or --demo-option=\"--latency 50\"\n"
    "\n"
    "Qt's own options are taken too: -platform NAME (xcb, wayland, offscreen...), -style NAME,\n"
    "-display DISPLAY, -reverse. Without a display, quenlo-cli runs the same dialog from the\n"
    "command line. The manual page quenlo(1) says more.\n";

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Whether Qt has a window system to show on: a display named in the environment, or a plug-in
// or display chosen by the user. Without any, Qt would abort with its plug-in error.
bool DisplayNamed(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--")) arg.remove_prefix(1);  // Qt takes both spellings
        if (arg == "-platform" || arg == "-display") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version answer before Qt starts, so they work without a display and leave no
    // session log behind.
    if (apps::AnswerHelpOrVersion(argc, argv, "quenlo", QUENLO_VERSION, kHelp)) return 0;
    const apps::DemoArguments demo = apps::TakeDemoArguments(argc, argv);
    if (!demo.error.empty()) {
        std::fprintf(stderr, "quenlo: %s\n", demo.error.c_str());
        return 2;
    }
    if (!DisplayNamed(argc, argv)) {
        std::fputs(
            "quenlo: the window needs a display (X11 or Wayland) and none was found; "
            "quenlo-cli does the same work from the command line without one.\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // The menu entry's name, so that Wayland desktops show the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENLO_APP_ID));
    // The dialog ends the program; hiding its window must not end Qt's loops first.
    QApplication::setQuitOnLastWindowClosed(false);

    // Settings, the session log and Qt's own texts, before the dialog exists.
    desktop::DesktopWindow desktop;
    desktop.InstallQtTranslations();
    if (demo.chosen) desktop.ChoosePortAtStart(std::string(ports::kDemoPortEntry));
    // The demo unit's entry ends the port box; the unit starts when it is opened.
    InstallDemoUnit(demo.unit);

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
    // Every byte of the dialog's port, demo unit included, for the line view.
    theApp.SetSerialDriver(
        trace::RecordedDriver(platform::MakeSystemSerialDriver(), desktop.LineRecorder()));
    theApp.SetLangIdOverride(desktop.LangIdOverride());
    theApp.SetObserver(desktop.Observer());
    theApp.InitInstance();

    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
    UninstallDemoUnit();
    return 0;
}
