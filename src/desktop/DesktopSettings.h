#pragma once
// What the window remembers between runs: the last port, where the window stood and the
// language the user picked. Stored with QSettings as organisation "quenlo", application
// "Quenlo" (on Linux ~/.config/quenlo/Quenlo.conf, following XDG_CONFIG_HOME).

#include <QPoint>
#include <optional>
#include <string>

#include "platform/LanguageChoice.h"

namespace desktop {

using platform::LanguageChoice;

class DesktopSettings {
public:
    std::optional<std::string> LastPort() const;
    void SetLastPort(const std::string& port);

    // The window frame's top-left corner on the desktop.
    std::optional<QPoint> WindowPosition() const;
    void SetWindowPosition(QPoint position);

    LanguageChoice Language() const;
    void SetLanguage(LanguageChoice choice);
    // The language ID the dialog is to use; nothing: the system's.
    static std::optional<uint16_t> LangIdOf(LanguageChoice choice);
};

}  // namespace desktop
