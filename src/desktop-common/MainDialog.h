#pragma once
// The main dialog as the desktop windows' own menus reach it: the one made from its template,
// while it exists. Window thread only.

#include "app/CConfigDlg.h"
#include "res/ResourceIds.h"

namespace desktop {

inline CConfigDlg* MainDialog() {
    return dynamic_cast<CConfigDlg*>(CDialog::FindCreated(IDD_CONFIG_DIALOG));
}

}  // namespace desktop
