/*
 * Each action finds its widget by id, casts it to the Qt class it needs, and returns false without
 * acting when the cast fails or the widget is disabled.
 */
#include "desktop/QtFormHands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace desktop {

bool QtFormHands::Retype(int id, const std::string& text) {
    QWidget* widget = m_view.Widget(id);
    auto* edit = qobject_cast<QLineEdit*>(widget);
    // A combo box that is not editable has a null lineEdit(), so Retype refuses it.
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
    // setCurrentIndex does not emit activated, so a handler of user choices would miss the pick.
    emit combo->activated(index);  // what a choice in the list sends
    return true;
}

bool QtFormHands::Click(int id) {
    auto* button = qobject_cast<QAbstractButton*>(m_view.Widget(id));
    if (button == nullptr || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace desktop
