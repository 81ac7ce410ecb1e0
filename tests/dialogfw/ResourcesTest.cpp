/*
 * Checks the built-in resources against literal expected values: the configuration form, the About
 * box, a string and the icon. Each test looks a resource up by its id and compares the fields; the
 * form's controls are found by id through ControlById, or by position where the id is -1. Unknown
 * ids are covered too, giving null or an empty string. A deliberate change to a form therefore
 * needs the matching numbers changed here.
 */
#include "res/Resources.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Returns the first control with this id. When there is none, it records a failure and returns an
// empty static template, so the caller's reference stays valid and its remaining checks still run.
const ControlTemplate& ControlById(const platform::DialogTemplate& d, int id) {
    for (const ControlTemplate& c : d.controls) {
        if (c.id == id) return c;
    }
    ADD_FAILURE() << "no control " << id;
    static const ControlTemplate none;
    return none;
}

TEST(ConfigDialogTemplate, HoldsTheFormInTabOrder) {
    const platform::DialogTemplate* d = res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    // Stops the test here on null, since the lines below dereference the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, "QuenloV1.2.1");
    EXPECT_EQ(d->width, 363);
    EXPECT_EQ(d->height, 294);
    EXPECT_EQ(d->fontName, "Arial");
    EXPECT_EQ(d->fontPointSize, 9);
    EXPECT_NE(d->style & platform::kDialogSysMenu, 0u);

    // The order of the controls is the tab order. Comparing the whole list catches a missing,
    // added or moved control alike; the single -1 at index 31 is a label.
    const std::vector<int> tabOrder = {1,    2,    1015, 1000, 1001, 1014, 1016, 1017, 1002,
                                       1021, 1003, 1018, 1004, 1005, 1019, 1006, 1022, 1007,
                                       1020, 1008, 1023, 1024, 1025, 1011, 1012, 1013, 3,
                                       4,    1026, 1027, 1028, -1,   1031, 1029, 1032, 1030};
    std::vector<int> ids;
    for (const ControlTemplate& c : d->controls)
        ids.push_back(c.id);
    EXPECT_EQ(ids, tabOrder);
}

TEST(ConfigDialogTemplate, ControlsCarryTheirTextsPositionsAndItems) {
    const platform::DialogTemplate& d = *res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    struct Expected {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, w, h;
    };
    // A sample across the control kinds, with position and size in the order x, y, width, height.
    const Expected rows[] = {
        {1, ControlKind::PushButton, "保存配置", 37, 273, 50, 14},
        {1022, ControlKind::Static, "短信中心号码(若为空则用SIM卡中心号码)：", 169, 106, 80, 23},
        {1011, ControlKind::Edit, "", 21, 207, 320, 53},
        {1026, ControlKind::PushButton, "恢复出厂配值", 153, 273, 50, 14},
        {1031, ControlKind::Static, "Key值读取：", 15, 156, 54, 8},
        {1030, ControlKind::Edit, "", 254, 155, 72, 12},
        {1027, ControlKind::CheckBox, "对HEX短信进行编码与解码", 111, 177, 110, 10},
    };
    for (const Expected& e : rows) {
        // Adds the control's id to a failure message, which otherwise would not tell which row
        // failed.
        SCOPED_TRACE(e.id);
        const ControlTemplate& c = ControlById(d, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.w);
        EXPECT_EQ(c.height, e.h);
    }
    EXPECT_EQ(ControlById(d, 1002).items.size(), 13u);
    EXPECT_EQ(ControlById(d, 1002).items.back(), "115200");
    EXPECT_EQ(ControlById(d, 1000).items.back(), "COM10");
    EXPECT_EQ(ControlById(d, 1004).items,
              (std::vector<std::string>{"TRNS", "SMSSER", "SMSCLI", "CSD"}));
    EXPECT_TRUE(ControlById(d, 1029).items.empty());
    // This label's id is -1, so it is reached by its place in the tab order, index 31.
    EXPECT_EQ(d.controls[31].text, "ms");
}

TEST(ConfigDialogTemplate, StylesFollowTheControlKinds) {
    const platform::DialogTemplate& d = *res::FindDialogTemplate(IDD_CONFIG_DIALOG);
    for (const ControlTemplate& c : d.controls) {
        SCOPED_TRACE(c.id);
        EXPECT_NE(c.style & platform::kStyleVisible, 0u);
        const bool tabStop = (c.style & platform::kStyleTabStop) != 0;
        // Compares both ways: labels and group boxes must not be tab stops, and every other kind
        // must be one.
        EXPECT_EQ(tabStop, c.kind != ControlKind::Static && c.kind != ControlKind::GroupBox);
        if (c.kind == ControlKind::ComboBox) {
            EXPECT_NE(c.style & platform::kStyleDropDown, 0u);
            EXPECT_NE(c.style & platform::kStyleVScroll, 0u);
            // A sorted list would reorder its items, and an index would no longer match the
            // template's order.
            EXPECT_EQ(c.style & platform::kStyleSort, 0u);
        }
        if (c.kind == ControlKind::Edit) {
            EXPECT_NE(c.style & platform::kStyleAutoHScroll, 0u);
            EXPECT_NE(c.style & platform::kStyleBorder, 0u);
            // Here too both directions count: edit 1011 must be read-only and multi-line, and no
            // other edit may be either.
            EXPECT_EQ((c.style & platform::kStyleReadOnly) != 0, c.id == 1011);
            EXPECT_EQ((c.style & platform::kStyleMultiLine) != 0, c.id == 1011);
        }
        if (c.kind == ControlKind::CheckBox) {
            EXPECT_NE(c.style & platform::kStyleAutoCheck, 0u);
        }
    }
    // Enter presses the default button, so that style must sit on button 1 and not on button 2.
    EXPECT_NE(ControlById(d, 1).style & platform::kStyleDefaultButton, 0u);
    EXPECT_EQ(ControlById(d, 2).style & platform::kStyleDefaultButton, 0u);
    EXPECT_NE(ControlById(d, 1015).style & platform::kStyleAlignRight, 0u);
    EXPECT_NE(d.controls[31].style & platform::kStyleAlignLeft, 0u);
}

TEST(OtherResources, AboutBoxStringAndIcon) {
    const platform::DialogTemplate* about = res::FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->caption, "关于 Quenlo");
    // Must hold before the indexes up to 3 are used below.
    ASSERT_EQ(about->controls.size(), 4u);
    EXPECT_EQ(about->controls[0].iconId, IDR_MAINFRAME);
    EXPECT_EQ(about->controls[1].text, "Quenlo 1.2.1 版");
    EXPECT_EQ(about->controls[3].id, 1);
    EXPECT_EQ(about->controls[3].text, "确定");
    // No dialog has this id, so the lookup gives null.
    EXPECT_EQ(res::FindDialogTemplate(101), nullptr);

    EXPECT_EQ(res::LoadString(IDS_ABOUTBOX), "关于 Quenlo(&A)...");
    // An unknown string id gives an empty string, not an error.
    EXPECT_EQ(res::LoadString(102), "");

    const platform::IconResource* icon = res::LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->images.size(), 2u);
    for (const platform::IconImage& image : icon->images) {
        SCOPED_TRACE(image.width);
        // One entry per pixel: 1024 for the 32 by 32 image and 256 for the 16 by 16 one.
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width * image.height));
        std::set<uint8_t> used(image.pixels.begin(), image.pixels.end());
        // The set is sorted, so its last element is the largest value used; below 16 means that
        // four bits are enough for each pixel.
        EXPECT_LT(*used.rbegin(), 16);
        EXPECT_GE(used.size(), 4u);                    // a picture, not a blank square
        // The top byte of the colour is its opacity, and 0 there means fully transparent.
        EXPECT_EQ(image.PixelColour(0, 0) >> 24, 0u);  // corners are transparent
    }
    // The order of the images matters as well: the large one comes first.
    EXPECT_EQ(icon->images[0].width, 32);
    EXPECT_EQ(icon->images[1].width, 16);
    EXPECT_EQ(res::LoadIcon(1), nullptr);
}

}  // namespace
