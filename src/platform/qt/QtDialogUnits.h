#pragma once
// Dialog units of a template's font on this screen. A horizontal unit is a quarter of the
// font's average character width (the width of the 52 letters A-Z a-z, averaged and rounded as
// dialog managers always have), a vertical unit an eighth of the font's height. Rectangles are
// converted by their edges, each rounded to the nearest pixel, so neighbouring controls meet
// without gaps.
//
// The template names a font family that a Linux desktop seldom has; the closest one present
// takes its place (a metric-compatible family first, then one of the same kind).

#include <QFont>
#include <QRect>
#include <string>

namespace platform {

class QtDialogUnits {
public:
    explicit QtDialogUnits(const QFont& font);

    // The template's font, or the closest family installed, at pointSize.
    static QFont ResolveFont(const std::string& family, int pointSize);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};

}  // namespace platform
