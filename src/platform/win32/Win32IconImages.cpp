#include "platform/win32/Win32IconImages.h"

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

const IconImage* Closest(const IconResource& icon, int size) {
    const IconImage* best = nullptr;
    for (const IconImage& image : icon.images) {
        if (best == nullptr || std::abs(image.width - size) < std::abs(best->width - size)) {
            best = &image;
        }
    }
    return best;
}

}  // namespace

HICON MakeNativeIcon(const IconResource& icon, int size) {
    const IconImage* image = Closest(icon, size);
    if (image == nullptr || image->width <= 0 || image->height <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = image->width;
    header.bV5Height = -image->height;  // rows from the top, as the image holds them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) return nullptr;
    // 0xAARRGGBB is the DIB's own order with these masks; icons take the alpha as it is.
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x)
            pixels[y * image->width + x] = image->PixelColour(x, y);
    }
    // The mask is unused with an alpha channel, but CreateIconIndirect needs one.
    std::vector<uint8_t> maskBits(static_cast<size_t>((image->width + 15) / 16 * 2) *
                                      static_cast<size_t>(image->height),
                                  0);
    HBITMAP mask = CreateBitmap(image->width, image->height, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON result = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return result;
}

}  // namespace platform
