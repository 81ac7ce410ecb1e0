#pragma once
// Icon resources (16-colour palette pictures) as Qt images and icons.

#include <QIcon>
#include <QImage>

#include "platform/dialog/DialogTemplate.h"

namespace platform {

// One image, its palette's alpha kept (index 0 of the program's icon is transparent).
QImage ToQImage(const IconImage& image);
// Every image of the resource, so the window system picks the size it shows.
QIcon ToQIcon(const IconResource& icon);

}  // namespace platform
