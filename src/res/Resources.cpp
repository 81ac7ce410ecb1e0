/*
 * Holds the program's resources as code: two dialog templates, one menu string and the application
 * icon, each looked up by number. The three functions at the end are the entry points.
 * FindDialogTemplate and LoadIcon build their data on first use, keep it in function-local statics
 * and hand out pointers to it, while LoadString returns its text by value. The dialogs are put
 * together from Control calls, and the icon from pictures written as text, which MakeImage turns
 * into palette indices. An unknown number gives null or an empty string, so a caller has to test
 * the pointers.
 */
#include "res/Resources.h"

#include <array>
#include <cstdint>
#include <vector>

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;

namespace res {

namespace {

// The button styles build on this one, so a flag added here reaches push buttons, default buttons
// and check boxes alike.
constexpr uint32_t kButton = platform::kStyleVisible | platform::kStyleTabStop;
constexpr uint32_t kDefButton = kButton | platform::kStyleDefaultButton;
constexpr uint32_t kCheck = kButton | platform::kStyleAutoCheck;
constexpr uint32_t kRightLabel = platform::kStyleVisible | platform::kStyleAlignRight;
constexpr uint32_t kLeftLabel = platform::kStyleVisible | platform::kStyleAlignLeft;
// Without a tab stop, as for the labels: a frame takes no input.
constexpr uint32_t kGroup = platform::kStyleVisible;
// Editable drop-down, vertical scroll bar, unsorted.
constexpr uint32_t kCombo = platform::kStyleVisible | platform::kStyleTabStop |
                            platform::kStyleDropDown | platform::kStyleVScroll;
constexpr uint32_t kEdit = platform::kStyleVisible | platform::kStyleTabStop |
                           platform::kStyleBorder | platform::kStyleAutoHScroll;
// An edit for a number: typing takes digits only.
constexpr uint32_t kNumberEdit = kEdit | platform::kStyleNumber;
// Multi-line, read-only, vertical scroll bar, no word wrap.
constexpr uint32_t kLogEdit =
    kEdit | platform::kStyleMultiLine | platform::kStyleReadOnly | platform::kStyleVScroll;

// Position and size are four plain ints in a row, so swapped arguments still compile; the order is
// x, y, width, height. Only combo boxes pass items.
ControlTemplate Control(int id, ControlKind kind, uint32_t style, const char* text, int x, int y,
                        int width, int height, std::vector<std::string> items = {}) {
    // Fields that have no parameter, such as iconId, keep what the type gives them and must be set
    // by the caller afterwards.
    ControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.style = style;
    control.text = text;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    control.items = std::move(items);
    return control;
}

// The list is flat: a group box encloses its controls by coordinates alone. Box 1014 spans x 14 to
// 348 and y 11 to 38, and button 1001 lies inside it at 161 to 211 and 18 to 32. Moving a box
// therefore means moving its contents too.
DialogTemplate MakeConfigDialog() {
    using K = ControlKind;
    DialogTemplate d;
    // FindDialogTemplate compares its argument with the constant, not with this field, so the two
    // places have to be changed together.
    d.id = IDD_CONFIG_DIALOG;
    d.caption = "QuenloV1.2.1";
    // Everything below is laid out for this size: the frames end at x 348 and the bottom buttons
    // at y 287, which leaves a margin of 15 and 7.
    d.width = 363;
    d.height = 294;
    d.fontName = "Arial";
    d.fontPointSize = 9;
    d.style = platform::kDialogPopup | platform::kDialogCaption | platform::kDialogSysMenu |
              platform::kDialogMinimizeBox | platform::kDialogModalFrame |
              platform::kDialogAppWindow;
    // Ids are written as literals, so a changed number has to be changed wherever the control is
    // addressed. The -1 of the "ms" label is also used by the About icon and identifies no
    // particular control. Combo box 1029 is the only one that starts without items.
    d.controls = {
        Control(1, K::PushButton, kDefButton, "保存配置", 37, 273, 50, 14),
        Control(2, K::PushButton, kButton, "退出", 269, 273, 50, 14),
        Control(1015, K::Static, kRightLabel, "串口号：", 36, 22, 33, 11),
        Control(1000, K::ComboBox, kCombo, "", 74, 19, 72, 72,
                {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"}),
        Control(1001, K::PushButton, kButton, "打开串口", 161, 18, 50, 14),
        Control(1014, K::GroupBox, kGroup, "串口操作", 14, 11, 334, 27),
        Control(1016, K::GroupBox, kGroup, "参数配置", 14, 44, 334, 148),
        Control(1017, K::Static, kRightLabel, "串口波特率：", 7, 63, 63, 10),
        Control(1002, K::ComboBox, kCombo, "", 75, 61, 72, 78,
                {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                 "56000", "57600", "115200"}),
        Control(1021, K::Static, kRightLabel, "数据位、校验位、停止位：", 162, 63, 86, 11),
        Control(1003, K::ComboBox, kCombo, "", 254, 60, 72, 41, {"8N1", "8E1", "8O1"}),
        Control(1018, K::Static, kRightLabel, "工作模式：", 19, 87, 50, 16),
        Control(1004, K::ComboBox, kCombo, "", 75, 85, 72, 57, {"TRNS", "SMSSER", "SMSCLI", "CSD"}),
        Control(1005, K::CheckBox, kCheck, "HEX短信方式", 34, 176, 74, 12),
        Control(1019, K::Static, kRightLabel, "对端手机号码：", 14, 109, 56, 12),
        Control(1006, K::Edit, kEdit, "", 75, 108, 88, 14),
        Control(1022, K::Static, kRightLabel, "短信中心号码(若为空则用SIM卡中心号码)：", 169, 106,
                80, 23),
        Control(1007, K::Edit, kEdit, "", 254, 108, 88, 14),
        Control(1020, K::Static, kRightLabel, "调试等级：", 203, 86, 45, 12),
        Control(1008, K::ComboBox, kCombo, "", 254, 84, 72, 49, {"0", "1", "2"}),
        Control(1023, K::Static, kRightLabel, "重发次数：", 19, 134, 50, 12),
        Control(1024, K::Static, kRightLabel, "数据帧时间间隔：", 192, 135, 58, 12),
        Control(1025, K::GroupBox, kGroup, "配置状态", 14, 198, 334, 67),
        Control(1011, K::Edit, kLogEdit, "", 21, 207, 320, 53),
        Control(1012, K::Edit, kNumberEdit, "", 75, 133, 72, 12),
        Control(1013, K::Edit, kNumberEdit, "", 254, 133, 72, 12),
        Control(3, K::PushButton, kDefButton, "清除信息", 211, 273, 50, 14),
        Control(4, K::PushButton, kDefButton, "加载参数", 95, 273, 50, 14),
        Control(1026, K::PushButton, kButton, "恢复出厂配值", 153, 273, 50, 14),
        Control(1027, K::CheckBox, kCheck, "对HEX短信进行编码与解码", 111, 177, 110, 10),
        Control(1028, K::CheckBox, kCheck, "收到短信后显示短信号码", 225, 177, 121, 10),
        Control(-1, K::Static, kLeftLabel, "ms", 327, 135, 11, 8),
        Control(1031, K::Static, kRightLabel, "Key值读取：", 15, 156, 54, 8),
        Control(1029, K::ComboBox, kCombo, "", 75, 155, 72, 32),
        Control(1032, K::Static, kRightLabel, "Key值：", 200, 157, 48, 8),
        Control(1030, K::Edit, kEdit, "", 254, 155, 72, 12),
    };
    return d;
}

DialogTemplate MakeAboutBox() {
    using K = ControlKind;
    DialogTemplate d;
    d.id = IDD_ABOUTBOX;
    d.caption = "关于 Quenlo";
    d.width = 235;
    d.height = 55;
    d.fontName = "宋体";
    d.fontPointSize = 9;
    // Unlike the main form, this box has neither a minimize box nor the application-window style.
    d.style = platform::kDialogPopup | platform::kDialogCaption | platform::kDialogSysMenu |
              platform::kDialogModalFrame;
    // Built ahead of the list because Control takes no icon number; without the next assignment
    // the control would not refer to the application icon.
    ControlTemplate icon = Control(-1, K::Icon, platform::kStyleVisible, "", 11, 17, 20, 20);
    icon.iconId = IDR_MAINFRAME;
    d.controls = {
        icon,
        Control(IDC_ABOUT_VERSION, K::Static, kLeftLabel | platform::kStyleNoPrefix,
                "Quenlo 1.2.1 版", 40, 10, 119, 8),
        Control(IDC_ABOUT_NOTICE, K::Static, kLeftLabel, "版权所有 (C) 2026 Quenlo 开发者", 40, 25, 119, 8),
        Control(1, K::PushButton, kDefButton, "确定", 178, 7, 50, 14),
    };
    return d;
}

// Icon pictures, one hex digit (palette index) per pixel; index 0 is transparent.
// A nine-pin serial plug: metal flange with screw holes, blue insulator, gold pins, cable.
// clang-format off
const char* const kPlug32[] = {
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "08888888888888888888888888888850",
    "08777777777777777777777777777750",
    "08777775555555555555555557777750",
    "08777775222222222222222257777750",
    "08777777599299299299299577777750",
    "0875557759a29a29a29a29a577555750",
    "08751577522222222222222577515750",
    "08751577522222222222222577515750",
    "08755577752992992992995777555750",
    "087777777529a29a29a29a5777777750",
    "08777777752222222222225777777750",
    "08777777775555555555555777777750",
    "08777777777777777777777777777750",
    "08555555555555555555555555555550",
    "00000000000056666665000000000000",
    "00000000000056666665000000000000",
    "00000000000056666665000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
    "00000000000000151100000000000000",
};

// A drawing of its own, not a reduction of the large one, so a change to the plug has to be made
// in both. It needs 16 rows of 16 characters, the size MakeAppIcon passes along with it.
const char* const kPlug16[] = {
    "0000000000000000",
    "0000000000000000",
    "0000000000000000",
    "0000000000000000",
    "8888888888888885",
    "8752222222225775",
    "8752222222225775",
    "8152929292925175",
    "8175222222257175",
    "8775292929257775",
    "8775222222257775",
    "8555555555555555",
    "0000066666000000",
    "0000001510000000",
    "0000001510000000",
    "0000001510000000",
};
// clang-format on

constexpr std::array<uint32_t, 16> kPalette = {
    0x00000000, 0xFF000000, 0xFF1F3F7F, 0xFF3F6FBF, 0xFF9FBFEF, 0xFF5F5F5F, 0xFF8F8F8F, 0xFFC7C7C7,
    0xFFF7F7F7, 0xFFE8B828, 0xFFA07818, 0xFF2F9F4F, 0xFF8FDFAF, 0xFFBF2F2F, 0xFF1F5F2F, 0xFFFFFFFF,
};

// '7' gives 7 and 'a' gives 10. Only digits and lower-case a to f are valid: 'A' would give 17,
// beyond the 16 palette entries.
int HexValue(char c) {
    return c >= 'a' ? c - 'a' + 10 : c - '0';
}

// Reads size rows of size characters with no check of its own, so the picture must be at least
// that large. Pixels are stored row by row from the first string on: pixel x 3, y 2 of the
// 32-pixel image lands at index 2 * 32 + 3 = 67.
platform::IconImage MakeImage(const char* const* rows, int size) {
    platform::IconImage image;
    image.width = size;
    image.height = size;
    // Each image gets the full palette, so a digit means the same colour in both sizes.
    image.palette = kPalette;
    // Room for all pixels at once, 1024 for size 32, so the loop appends without reallocating.
    image.pixels.reserve(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.pixels.push_back(HexValue(rows[y][x]));
    }
    return image;
}

platform::IconResource MakeAppIcon() {
    platform::IconResource icon;
    icon.id = IDR_MAINFRAME;
    // The number beside each picture must match its rows and columns.
    icon.images = {MakeImage(kPlug32, 32), MakeImage(kPlug16, 16)};
    return icon;
}

}  // namespace

const platform::DialogTemplate* FindDialogTemplate(int id) {
    // The first call builds both templates, whichever id it asks for. Initialization of local
    // statics runs once even with several threads, and the pointers returned stay valid until the
    // program's statics are destroyed. The caller must not delete them.
    static const DialogTemplate config = MakeConfigDialog();
    static const DialogTemplate about = MakeAboutBox();
    if (id == IDD_CONFIG_DIALOG) return &config;
    if (id == IDD_ABOUTBOX) return &about;
    return nullptr;
}

std::string LoadString(int id) {
    // An unknown id gives an empty string and no other sign of failure.
    return id == IDS_ABOUTBOX ? "关于 Quenlo(&A)..." : std::string();
}

const platform::IconResource* LoadIcon(int id) {
    // Built on the first call even if the id is unknown; later calls return the same object, which
    // stays owned here.
    static const platform::IconResource appIcon = MakeAppIcon();
    return id == IDR_MAINFRAME ? &appIcon : nullptr;
}

}  // namespace res
