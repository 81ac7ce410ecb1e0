/*
 * Writes a dialog template as a run of 16-bit words, in the order the dialog manager reads them.
 * The constructor puts down the header, the caption and the font, then hands each control to
 * AddControl, which pads to a DWORD boundary and appends one item. The static methods only
 * translate the program's kinds and style flags into Windows values and leave the words alone.
 * Because the format has no field names or offsets, one word too many or too few shifts the
 * meaning of everything after it.
 */
#include "platform/win32/Win32DialogTemplate.h"

#include "platform/win32/Win32Api.h"

#include "platform/win32/WideText.h"

namespace platform {

namespace {

bool Has(uint32_t style, uint32_t flag) {
    return (style & flag) != 0;
}

// The caller decides which button is the default; the template's own mark is not looked at here.
uint32_t ButtonStyle(const ControlTemplate& control, bool defaultButton) {
    switch (control.kind) {
        case ControlKind::PushButton:
            return defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        case ControlKind::CheckBox:
            return Has(control.style, kStyleAutoCheck) ? BS_AUTOCHECKBOX : BS_CHECKBOX;
        default:
            return BS_GROUPBOX;
    }
}

uint32_t StaticStyle(const ControlTemplate& control) {
    // The static types are numbers in one field, not separate bits: SS_RIGHT is 2 and SS_ICON is
    // 3, so an alignment must not be mixed into an icon's style.
    if (control.kind == ControlKind::Icon) return SS_ICON;
    uint32_t style = Has(control.style, kStyleAlignRight) ? SS_RIGHT : SS_LEFT;
    if (Has(control.style, kStyleNoPrefix)) style |= SS_NOPREFIX;
    return style;
}

uint32_t ComboStyle(const ControlTemplate& control) {
    uint32_t style = Has(control.style, kStyleDropDown) ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
    // The field scrolls: a port name longer than the box is still typed whole.
    style |= CBS_AUTOHSCROLL;
    if (Has(control.style, kStyleSort)) style |= CBS_SORT;
    if (Has(control.style, kStyleVScroll)) style |= WS_VSCROLL;
    return style;
}

uint32_t EditStyle(const ControlTemplate& control) {
    uint32_t style = ES_LEFT;
    // In a multi-line edit this flag also turns word wrap off.
    if (Has(control.style, kStyleAutoHScroll)) style |= ES_AUTOHSCROLL;
    if (Has(control.style, kStyleMultiLine)) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (Has(control.style, kStyleReadOnly)) style |= ES_READONLY;
    if (Has(control.style, kStyleNumber)) style |= ES_NUMBER;
    if (Has(control.style, kStyleVScroll)) style |= WS_VSCROLL;
    return style;
}

}  // namespace

Win32DialogTemplate::Win32DialogTemplate(const DialogTemplate& dialogTemplate) {
    AddDword(DialogStyle(dialogTemplate));
    AddDword(DialogExStyle(dialogTemplate));
    // The dialog manager reads exactly this many items, so the loop below must add one for every
    // control, without skipping any.
    Add(static_cast<uint16_t>(dialogTemplate.controls.size()));
    Add(0);  // x, y: the view places the window
    Add(0);
    Add(static_cast<uint16_t>(dialogTemplate.width));
    Add(static_cast<uint16_t>(dialogTemplate.height));
    Add(0);  // no menu
    Add(0);  // the dialog class
    AddText(dialogTemplate.caption);
    // The size and font name are read only because DialogStyle sets DS_SETFONT. Without that flag
    // these words would be taken for the first control.
    Add(static_cast<uint16_t>(dialogTemplate.fontPointSize));
    AddText(dialogTemplate.fontName);
    // One default push button at a time: the first the template marks.
    bool defaultTaken = false;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // With two marked push buttons, the first gets BS_DEFPUSHBUTTON and the second
        // BS_PUSHBUTTON. A mark on another kind of control does not use up the default.
        const bool isDefault = control.kind == ControlKind::PushButton && !defaultTaken &&
                               Has(control.style, kStyleDefaultButton);
        defaultTaken = defaultTaken || isDefault;
        AddControl(control, isDefault);
    }
}

uint32_t Win32DialogTemplate::DialogStyle(const DialogTemplate& dialogTemplate) {
    const uint32_t style = dialogTemplate.style;
    // DS_SETFONT: the font below; dialog units then follow that font, as the template wants.
    // DS_CENTER: the dialog opens in the middle of the screen (or of its owner).
    uint32_t result = DS_SETFONT | DS_CENTER;
    if (Has(style, kDialogPopup)) result |= WS_POPUP;
    if (Has(style, kDialogCaption)) result |= WS_CAPTION;
    if (Has(style, kDialogSysMenu)) result |= WS_SYSMENU;
    if (Has(style, kDialogMinimizeBox)) result |= WS_MINIMIZEBOX;
    if (Has(style, kDialogModalFrame)) result |= DS_MODALFRAME;
    return result;
}

uint32_t Win32DialogTemplate::DialogExStyle(const DialogTemplate& dialogTemplate) {
    // This is an extended style, so it cannot go in with DialogStyle's flags. It gives the window
    // a taskbar button even when it has an owner.
    return Has(dialogTemplate.style, kDialogAppWindow) ? WS_EX_APPWINDOW : 0;
}

uint16_t Win32DialogTemplate::ClassAtom(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::GroupBox:
            return 0x0080;
        case ControlKind::Edit:
            return 0x0081;
        case ControlKind::Static:
        case ControlKind::Icon:
            return 0x0082;
        case ControlKind::ComboBox:
            return 0x0085;
    }
    // Reached only by a value outside the enumeration; it is treated as static text.
    return 0x0082;
}

uint32_t Win32DialogTemplate::ControlStyle(const ControlTemplate& control, bool defaultButton) {
    uint32_t style = WS_CHILD;
    if (Has(control.style, kStyleVisible)) style |= WS_VISIBLE;
    if (Has(control.style, kStyleTabStop)) style |= WS_TABSTOP;
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::GroupBox:
            return style | ButtonStyle(control, defaultButton);
        case ControlKind::Static:
        case ControlKind::Icon:
            return style | StaticStyle(control);
        case ControlKind::ComboBox:
            return style | ComboStyle(control);
        case ControlKind::Edit:
            return style | EditStyle(control);
    }
    return style;
}

uint32_t Win32DialogTemplate::ControlExStyle(const ControlTemplate& control) {
    // A bordered edit is drawn sunken, as edits of dialogs are.
    const bool sunken = control.kind == ControlKind::Edit && Has(control.style, kStyleBorder);
    return sunken ? WS_EX_CLIENTEDGE : 0;
}

void Win32DialogTemplate::AddControl(const ControlTemplate& control, bool defaultButton) {
    // The padding goes before an item, not after it, so the variable length of the previous texts
    // does not matter and the last item gets none.
    AlignToDword();
    AddDword(ControlStyle(control, defaultButton));
    AddDword(ControlExStyle(control));
    // Positions are signed 16-bit fields: -1 is stored as 0xFFFF and read back as -1.
    Add(static_cast<uint16_t>(control.x));
    Add(static_cast<uint16_t>(control.y));
    Add(static_cast<uint16_t>(control.width));
    Add(static_cast<uint16_t>(control.height));
    Add(static_cast<uint16_t>(control.id));  // IDC_STATIC becomes 0xFFFF
    Add(0xFFFF);                              // a predefined class, by atom
    Add(ClassAtom(control.kind));
    // Combo boxes and icons take their content after creation.
    const bool titled = control.kind != ControlKind::ComboBox && control.kind != ControlKind::Icon;
    // An untitled control still needs its terminating zero word, which AddText writes for an empty
    // string.
    AddText(titled ? control.text : std::string());
    Add(0);  // no creation data
}

void Win32DialogTemplate::Add(uint16_t word) {
    m_words.push_back(word);
}

void Win32DialogTemplate::AddDword(uint32_t value) {
    // The low word comes first, as a little-endian DWORD lies in memory: 0x80000840 (WS_POPUP,
    // DS_CENTER and DS_SETFONT) becomes 0x0840, then 0x8000.
    Add(static_cast<uint16_t>(value & 0xFFFFu));
    Add(static_cast<uint16_t>(value >> 16));
}

void Win32DialogTemplate::AddText(const std::string& utf8) {
    // One word per UTF-16 unit, so a character outside the basic plane takes two.
    for (wchar_t c : Widen(utf8))
        Add(static_cast<uint16_t>(c));
    Add(0);
}

// Example: the header takes 11 words, the caption "Hi" 3, the point size 1 and the font name
// "Arial" 6. That makes 21, so one zero word is added and the first control starts at word 22,
// byte 44.
void Win32DialogTemplate::AlignToDword() {
    // The vector's storage is 4-aligned at least; its even positions are DWORD boundaries.
    if (m_words.size() % 2 != 0) Add(0);
}

}  // namespace platform
