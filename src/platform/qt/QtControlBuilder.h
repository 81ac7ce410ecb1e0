#pragma once
// Makes the Qt widget of one control of a dialog template: its kind and style as the template
// says, its text and items, placed by its dialog units. Controls are siblings in the dialog
// window, as in the template; group boxes only draw their frame and let clicks through.

#include <QWidget>

#include "platform/dialog/DialogTemplate.h"
#include "platform/qt/QtDialogUnits.h"

namespace platform {

class QtControlBuilder {
public:
    QtControlBuilder(const QtDialogUnits& units, QWidget* parent)
        : m_units(units), m_pParent(parent) {}

    // The widget of control (nullptr for a kind it cannot show), placed and visible.
    QWidget* Build(const ControlTemplate& control) const;

    // A static's text as shown: '&' marks an accelerator letter unless the style says not to.
    static QString LabelText(const ControlTemplate& control, const std::string& text);

private:
    QWidget* BuildButton(const ControlTemplate& control) const;
    QWidget* BuildCheckBox(const ControlTemplate& control) const;
    QWidget* BuildLabel(const ControlTemplate& control) const;
    QWidget* BuildGroupBox(const ControlTemplate& control) const;
    QWidget* BuildComboBox(const ControlTemplate& control) const;
    QWidget* BuildEdit(const ControlTemplate& control) const;
    QWidget* BuildIcon(const ControlTemplate& control) const;

    const QtDialogUnits& m_units;
    QWidget* m_pParent;
};

}  // namespace platform
