#pragma once
// The application object: runs the main dialog modally; the program ends when it closes.
// The window system (and, for a desktop window, the view factory) must be installed first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/PortListSource.h"

class DialogObserver;

namespace platform {
class SerialDriver;
}

class CConfigApp {
public:
    CConfigApp() = default;
    virtual ~CConfigApp() = default;
    CConfigApp(const CConfigApp&) = delete;
    CConfigApp& operator=(const CConfigApp&) = delete;

    // Forces the dialog's language ID instead of the system's default (a command-line option).
    void SetLangIdOverride(std::optional<uint16_t> langId) { m_langIdOverride = langId; }
    // Where the port box's device entries come from (see CConfigDlg); it must outlive the run.
    void SetPortListSource(ports::PortListSource* source) { m_pPortSource = source; }

    // The driver of the dialog's port (one that records the line, say); nothing: the system's.
    void SetSerialDriver(std::shared_ptr<platform::SerialDriver> driver) {
        m_serialDriver = std::move(driver);
    }

    // Who follows the dialog's log and form (see CConfigDlg::SetObserver); must outlive it.
    void SetObserver(DialogObserver* observer) { m_pObserver = observer; }

    // Runs the main dialog until it is closed. Always false: there is no message loop of the
    // application's own to enter afterwards.
    virtual bool InitInstance();

private:
    std::optional<uint16_t> m_langIdOverride;
    ports::PortListSource* m_pPortSource = nullptr;
    DialogObserver* m_pObserver = nullptr;
    std::shared_ptr<platform::SerialDriver> m_serialDriver;
};
