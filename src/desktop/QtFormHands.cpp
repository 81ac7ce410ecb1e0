#include "desktop/QtFormHands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "platform/qt/QtDialogView.h"

namespace desktop {

bool QtFormHands::Retype(int id, const std::string& text) {
    QWidget* widget = m_view.Widget(id);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) edit = combo->lineEdit();
    if (edit == nullptr || !widget->isEnabled()) return false;
    edit->selectAll();
    edit->insert(QString::fromStdString(text));  // an edit the user made: textEdited
    return true;
}

bool QtFormHands::SelectItem(int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(m_view.Widget(id));
    if (combo == nullptr || !combo->isEnabled() || index < 0 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);  // what a choice in the list sends
    return true;
}

bool QtFormHands::Click(int id) {
    auto* button = qobject_cast<QAbstractButton*>(m_view.Widget(id));
    if (button == nullptr || !button->isEnabled()) return false;
    button->click();
    return true;
}

std::string QtFormHands::Text(int id) const {
    return m_view.GetText(id);
}

bool QtFormHands::IsEnabled(int id) const {
    return m_view.IsEnabled(id);
}

int QtFormHands::Check(int id) const {
    return m_view.GetCheck(id);
}

std::vector<std::string> QtFormHands::Items(int id) const {
    std::vector<std::string> items;
    for (int i = 0; i < m_view.GetCount(id); ++i)
        items.push_back(m_view.GetLBText(id, i));
    return items;
}

int QtFormHands::CurSel(int id) const {
    return m_view.GetCurSel(id);
}

}  // namespace desktop
