#pragma once
// A dialog template in the memory layout that CreateDialogIndirectParamW takes, built from
// the program's own DialogTemplate: the dialog's styles, caption and font, then one item per
// control in template order (which is the tab order), each of a predefined window class.
// What a Win32 template cannot carry (combo box items, icons) the view adds after creation.

#include <cstdint>
#include <vector>

#include "platform/dialog/DialogTemplate.h"

namespace platform {

class Win32DialogTemplate {
public:
    explicit Win32DialogTemplate(const DialogTemplate& dialogTemplate);

    // The template's bytes, DWORD-aligned as the dialog manager needs them.
    const void* Data() const { return m_words.data(); }
    size_t SizeInBytes() const { return m_words.size() * sizeof(uint16_t); }

    // The window styles (WS_*, DS_*, BS_*...) that a control or the dialog is given.
    static uint32_t ControlStyle(const ControlTemplate& control, bool defaultButton);
    static uint32_t ControlExStyle(const ControlTemplate& control);
    static uint32_t DialogStyle(const DialogTemplate& dialogTemplate);
    static uint32_t DialogExStyle(const DialogTemplate& dialogTemplate);
    // The predefined class atom of the control's kind (0x0080 button, 0x0081 edit...).
    static uint16_t ClassAtom(ControlKind kind);

private:
    void Add(uint16_t word);
    void AddDword(uint32_t value);
    void AddText(const std::string& utf8);
    void AlignToDword();
    void AddControl(const ControlTemplate& control, bool defaultButton);

    std::vector<uint16_t> m_words;
};

}  // namespace platform
