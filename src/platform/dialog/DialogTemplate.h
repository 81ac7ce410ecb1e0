#pragma once
// The description of a dialog as resources hold it: the window's caption, size, font and
// styles, and its controls in template order (which is also the tab order). Positions and
// sizes are in dialog units: a horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ControlKind {
    PushButton,
    CheckBox,  // check box; with kStyleAutoCheck a click toggles it
    Static,    // text label
    GroupBox,  // frame with a caption
    ComboBox,
    Edit,
    Icon,  // picture of an icon resource (iconId)
};

// Style flags of a control; a control has the union of those that apply.
enum ControlStyle : uint32_t {
    kStyleNone = 0,
    kStyleVisible = 1u << 0,
    kStyleTabStop = 1u << 1,
    kStyleDefaultButton = 1u << 2,  // push button drawn as the default one
    kStyleAlignLeft = 1u << 3,      // static text
    kStyleAlignRight = 1u << 4,     // static text
    kStyleNoPrefix = 1u << 5,       // static text: '&' is shown, not an accelerator mark
    kStyleAutoCheck = 1u << 6,      // check box toggled by a click
    kStyleDropDown = 1u << 7,       // combo box with an edit field the user may type into
    kStyleSort = 1u << 8,           // combo box keeps its items sorted (absent: unsorted)
    kStyleVScroll = 1u << 9,        // vertical scroll bar
    kStyleBorder = 1u << 10,        // edit with a border
    kStyleAutoHScroll = 1u << 11,   // edit scrolls sideways; a multi-line one does not wrap
    kStyleMultiLine = 1u << 12,     // edit
    kStyleReadOnly = 1u << 13,      // edit the user cannot type into
    kStyleNumber = 1u << 14,        // edit that takes typed digits only (a paste is not checked)
};

struct ControlTemplate {
    int id = -1;  // IDC_STATIC (-1) for controls the program does not address
    ControlKind kind = ControlKind::Static;
    uint32_t style = kStyleVisible;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> items;  // combo box items, in order
    int iconId = 0;                  // Icon controls: the icon resource shown
};

// Window styles of the dialog itself.
enum DialogStyle : uint32_t {
    kDialogPopup = 1u << 0,
    kDialogCaption = 1u << 1,
    kDialogSysMenu = 1u << 2,  // has a system menu (GetSystemMenu returns it)
    kDialogMinimizeBox = 1u << 3,
    kDialogModalFrame = 1u << 4,
    kDialogAppWindow = 1u << 5,  // shown in the task bar
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int width = 0, height = 0;
    std::string fontName;
    int fontPointSize = 0;
    uint32_t style = 0;
    std::vector<ControlTemplate> controls;
};

// One image of an icon: 16 colours as 0xAARRGGBB (alpha 0 is transparent) and one palette
// index per pixel, rows from top to bottom.
struct IconImage {
    int width = 0, height = 0;
    std::array<uint32_t, 16> palette{};
    std::vector<uint8_t> pixels;  // width * height indexes, each 0..15

    uint32_t PixelColour(int x, int y) const { return palette[pixels[y * width + x] & 0x0F]; }
};

struct IconResource {
    int id = 0;
    std::vector<IconImage> images;  // largest first
};

}  // namespace platform
