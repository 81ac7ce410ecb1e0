#pragma once
// Chinese for the few texts of Qt's file dialogs that Qt's own Chinese catalogue lacks (the
// file type column's "Folder", "Drive", "Unknown"), so that a Chinese window shows no English
// word there. Installed beside Qt's catalogue; other texts it leaves to that one.

#include <QTranslator>

namespace desktop {

class QtTextGaps final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace desktop
