/*
 * Picks an installed font for a dialog template and scales template coordinates to pixels by that
 * font's metrics. The font from ResolveFont goes to the constructor, which reduces it to two base
 * values. The conversions read only those, so another font needs a new object.
 */
#include "platform/qt/QtDialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cmath>
#include <map>

namespace platform {

namespace {

// Stand-ins for families that Windows dialogs name, best match first.
const std::map<QString, QStringList>& Substitutes() {
    static const std::map<QString, QStringList> table = {
        {"arial", {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"}},
        {"ms sans serif", {"Liberation Sans", "DejaVu Sans"}},
        {"ms shell dlg", {"Liberation Sans", "DejaVu Sans"}},
        // Song (Ming) faces are serif CJK faces.
        {QString::fromUtf8("宋体"),
         {"Noto Serif CJK SC", "AR PL UMing CN", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}},
        {"simsun",
         {"Noto Serif CJK SC", "AR PL UMing CN", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}},
    };
    return table;
}

// MulDiv's rounding: value * numerator / denominator to the nearest integer, halves away
// from zero.
int MulDivRound(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

}  // namespace

QFont QtDialogUnits::ResolveFont(const std::string& family, int pointSize) {
    const QString requested = QString::fromStdString(family);
    // Keeps the application's default family when neither the requested family nor a substitute is
    // installed.
    QFont font;
    if (QFontDatabase::hasFamily(requested)) {
        font.setFamily(requested);
    } else {
        // The table's keys are lower case, so the name must be lowered to match.
        const auto substitutes = Substitutes().find(requested.toLower());
        if (substitutes != Substitutes().end()) {
            for (const QString& candidate : substitutes->second) {
                if (!QFontDatabase::hasFamily(candidate)) continue;
                font.setFamily(candidate);
                break;
            }
        }
    }
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

QtDialogUnits::QtDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 338
    // gives 13, then 7.
    m_nBaseX = (letters / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

int QtDialogUnits::ToPixelsX(int du) const {
    return MulDivRound(du, m_nBaseX, 4);
}

int QtDialogUnits::ToPixelsY(int du) const {
    return MulDivRound(du, m_nBaseY, 8);
}

QRect QtDialogUnits::ToPixels(int x, int y, int width, int height) const {
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // With a base of 6, x = 1 and width = 1 give edges 2 and 3, so one pixel; converting the width
    // alone would give 2 and overlap a neighbour at x = 2.
    return QRect(left, top, ToPixelsX(x + width) - left, ToPixelsY(y + height) - top);
}

}  // namespace platform
