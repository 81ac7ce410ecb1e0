#pragma once
// The program's resources as data: dialog templates, the string table and the icon. Both window
// backends build their dialogs from these; nothing is read from files.

#include <string>

#include "platform/dialog/DialogTemplate.h"
#include "res/ResourceIds.h"

namespace res {

// The dialog template with this ID, or nullptr.
const platform::DialogTemplate* FindDialogTemplate(int id);
// The string with this ID; empty when there is none.
std::string LoadString(int id);
// The icon with this ID, or nullptr.
const platform::IconResource* LoadIcon(int id);

}  // namespace res
