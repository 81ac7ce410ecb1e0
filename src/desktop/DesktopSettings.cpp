/*
 * Reads and writes three remembered values through a QSettings object opened anew for each call.
 * Nothing is cached here, so a getter sees what an earlier setter stored. Missing or unusable
 * values come back as nothing, or as the system's language.
 */
#include "desktop/DesktopSettings.h"

#include <QSettings>

namespace desktop {

namespace {

// Names under which earlier runs stored their values; a changed key no longer finds them.
const QString kPortKey = QStringLiteral("port/last");
const QString kPositionKey = QStringLiteral("window/position");
const QString kLanguageKey = QStringLiteral("language");
const QString kEnglish = QStringLiteral("en");
const QString kChinese = QStringLiteral("zh");

// QSettings cannot be copied; returning the temporary directly builds it in the caller.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quenlo"),
                     QStringLiteral("Quenlo"));
}

}  // namespace

std::optional<std::string> DesktopSettings::LastPort() const {
    const QVariant port = Store().value(kPortKey);
    if (!port.isValid() || port.toString().isEmpty()) return std::nullopt;
    return port.toString().toStdString();
}

void DesktopSettings::SetLastPort(const std::string& port) {
    // An empty port leaves the one stored before in place.
    if (port.empty()) return;
    Store().setValue(kPortKey, QString::fromStdString(port));
}

std::optional<QPoint> DesktopSettings::WindowPosition() const {
    const QVariant position = Store().value(kPositionKey);
    // A missing key gives an invalid variant, which does not convert to a point.
    if (!position.canConvert<QPoint>()) return std::nullopt;
    return position.toPoint();
}

void DesktopSettings::SetWindowPosition(QPoint position) {
    Store().setValue(kPositionKey, position);
}

LanguageChoice DesktopSettings::Language() const {
    const QString language = Store().value(kLanguageKey).toString();
    if (language == kEnglish) return LanguageChoice::English;
    if (language == kChinese) return LanguageChoice::Chinese;
    // Reached for a missing key and for any unknown code.
    return LanguageChoice::System;
}

void DesktopSettings::SetLanguage(LanguageChoice choice) {
    QSettings store = Store();
    switch (choice) {
        case LanguageChoice::System:
            // System is stored as the absence of the key, which Language() reads back as System.
            store.remove(kLanguageKey);
            break;
        case LanguageChoice::English:
            store.setValue(kLanguageKey, kEnglish);
            break;
        case LanguageChoice::Chinese:
            store.setValue(kLanguageKey, kChinese);
            break;
    }
}

std::optional<uint16_t> DesktopSettings::LangIdOf(LanguageChoice choice) {
    return platform::LangIdOf(choice);
}

}  // namespace desktop
