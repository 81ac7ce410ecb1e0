/*
 * Copies palette pictures pixel by pixel into 32-bit Qt images and gathers them into one icon.
 */
#include "platform/qt/QtIconImages.h"

#include <QPixmap>

namespace platform {

QImage ToQImage(const IconImage& image) {
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    // Too few pixels for the size, such as 255 for 16 by 16, give a fully transparent image of
    // that size.
    if (static_cast<int>(image.pixels.size()) < image.width * image.height) {
        result.fill(Qt::transparent);
        return result;
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            result.setPixel(x, y, image.PixelColour(x, y));
    }
    return result;
}

QIcon ToQIcon(const IconResource& icon) {
    QIcon result;
    for (const IconImage& image : icon.images)
        result.addPixmap(QPixmap::fromImage(ToQImage(image)));
    return result;
}

}  // namespace platform
