/*
 * Passes each question straight to the view held by reference, which must outlive this object;
 * nothing is cached.
 */
#include "desktop-common/DialogViewHands.h"

namespace desktop {

std::string DialogViewHands::Text(int id) const {
    return m_view.GetText(id);
}

bool DialogViewHands::IsEnabled(int id) const {
    return m_view.IsEnabled(id);
}

int DialogViewHands::Check(int id) const {
    return m_view.GetCheck(id);
}

std::vector<std::string> DialogViewHands::Items(int id) const {
    std::vector<std::string> items;
    // A count of zero or less gives an empty list.
    for (int i = 0; i < m_view.GetCount(id); ++i)
        items.push_back(m_view.GetLBText(id, i));
    return items;
}

int DialogViewHands::CurSel(int id) const {
    return m_view.GetCurSel(id);
}

}  // namespace desktop
