// quenlo.exe: the configuration dialog as a native Win32 dialog. The main thread is the
// window thread; the dialog's jobs reach their controls through the Win32 window system.

#include <cstdio>
#include <optional>
#include <string>

#include "app/CConfigApp.h"
#include "common/DemoArguments.h"
#include "common/HelpAndVersion.h"
#include "desktop-win32/Win32DesktopWindow.h"
#include "platform/Window.h"
#include "platform/win32/Win32DialogViewFactory.h"
#include "platform/win32/Win32WindowSystem.h"
#include "ports/DemoPort.h"
#include "platform/win32/WideText.h"
#include "ports/PortWatcher.h"
#include "sim/DemoUnit.h"
#include "trace/WireRecorder.h"

namespace {

constexpr const char* kHelp =
    "Usage: quenlo [--help | --version | --demo | --demo-option=OPTION...]\n"
    "Configure an SMS data terminal unit (DTU) over a serial line, in a window.\n"
    "\n"
    "  --help                Print this help and exit\n"
    "  --version             Print the version and the licence and exit\n"
    "  --demo                Start with the built-in demo unit chosen in the port box\n"
    "  --demo-option=OPTION  Give the demo unit an option, such as --demo-option=--silent\n"
    "                        or --demo-option=\"--latency 50\"\n"
    "\n"
    "The window speaks the user's display language (Chinese or English). quenlo-cli runs the\n"
    "same dialog from the command line.\n";

// A window program has no console of its own, and the console it was started from does not
// wait for it: its prompt would come before the text. The text goes where output is redirected
// (a file, a pipe), and into a message box otherwise.
void ShowHelpOrVersion(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    const bool redirected = out != nullptr && out != INVALID_HANDLE_VALUE &&
                            GetFileType(out) != FILE_TYPE_UNKNOWN && !GetConsoleMode(out, &mode);
    if (redirected) {
        std::fputs(text.c_str(), stdout);
        return;
    }
    MessageBoxW(nullptr, platform::Widen(text).c_str(), L"Quenlo", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<std::string> text =
            apps::HelpOrVersionText(argc, argv, "quenlo", QUENLO_VERSION, kHelp)) {
        ShowHelpOrVersion(*text);
        return 0;
    }
    const apps::DemoArguments demo = apps::TakeDemoArguments(argc, argv);
    if (!demo.error.empty()) {
        std::fprintf(stderr, "quenlo: %s\n", demo.error.c_str());
        return 2;
    }
    // The demo unit's entry ends the port box; the unit starts when it is opened.
    InstallDemoUnit(demo.unit);

    platform::Win32WindowSystem windowSystem;
    platform::InstallWindowSystem(&windowSystem);
    platform::Win32DialogViewFactory viewFactory(windowSystem);
    platform::InstallDialogViewFactory(&viewFactory);
    // The machine's COM ports, followed while the window runs.
    ports::PortWatcher portWatcher;
    // The session log, the log pane's menu and the questions to the user.
    desktop::Win32DesktopWindow desktopWindow(windowSystem,
                                              platform::SessionLogFile::DefaultFolder());
    if (demo.chosen) desktopWindow.ChoosePortAtStart(std::string(ports::kDemoPortEntry));
    viewFactory.SetCreatedHook(
        [&desktopWindow](platform::Win32DialogView& view, const platform::DialogTemplate& tmpl) {
            desktopWindow.Attach(view, tmpl);
        });

    CConfigApp theApp;
    theApp.SetPortListSource(&portWatcher);
    // Every byte of the dialog's port, demo unit included, for the line view.
    theApp.SetSerialDriver(
        trace::RecordedDriver(platform::MakeSystemSerialDriver(), desktopWindow.LineRecorder()));
    // The language picked in the window, else the user's display language (not the locale
    // of formats: that is the language a Windows user chose for the programs' texts).
    theApp.SetLangIdOverride(desktopWindow.LangIdOverride().value_or(GetUserDefaultUILanguage()));
    theApp.SetObserver(&desktopWindow);
    theApp.InitInstance();

    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
    UninstallDemoUnit();
    return 0;
}
