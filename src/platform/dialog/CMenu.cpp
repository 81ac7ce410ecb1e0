/*
 * Builds a system menu entry and hands it to the owner's view, returning false if there is no
 * view.
 */
#include "platform/dialog/CMenu.h"

#include "platform/dialog/CDialog.h"

bool CMenu::AppendMenu(uint32_t flags, uint32_t id, const std::string& text) {
    platform::SystemMenuItem item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    if (!item.separator) {
        item.command = id;
        item.text = text;
    }
    return m_owner.RunOnView([&](platform::DialogView& view) { view.AppendSystemMenuItem(item); });
}
