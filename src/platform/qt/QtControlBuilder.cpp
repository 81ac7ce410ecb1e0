#include "platform/qt/QtControlBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>

#include "platform/qt/QtIconImages.h"
#include "res/Resources.h"

namespace platform {

namespace {

bool Has(const ControlTemplate& control, uint32_t style) {
    return (control.style & style) != 0;
}

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QString QtControlBuilder::LabelText(const ControlTemplate& control, const std::string& text) {
    QString shown = ToQString(text);
    if (Has(control, kStyleNoPrefix)) return shown;
    // "&&" is a literal '&'; a single '&' only underlines the next letter, which a label
    // without a buddy cannot use.
    QString result;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == u'&' && i + 1 < shown.size()) ++i;
        result += shown[i];
    }
    return result;
}

QWidget* QtControlBuilder::Build(const ControlTemplate& control) const {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::PushButton:
            widget = BuildButton(control);
            break;
        case ControlKind::CheckBox:
            widget = BuildCheckBox(control);
            break;
        case ControlKind::Static:
            widget = BuildLabel(control);
            break;
        case ControlKind::GroupBox:
            widget = BuildGroupBox(control);
            break;
        case ControlKind::ComboBox:
            widget = BuildComboBox(control);
            break;
        case ControlKind::Edit:
            widget = BuildEdit(control);
            break;
        case ControlKind::Icon:
            widget = BuildIcon(control);
            break;
    }
    if (widget == nullptr) return nullptr;
    if (!Has(control, kStyleTabStop)) widget->setFocusPolicy(Qt::NoFocus);
    widget->setVisible(Has(control, kStyleVisible));
    return widget;
}

QWidget* QtControlBuilder::BuildButton(const ControlTemplate& control) const {
    auto* button = new QPushButton(ToQString(control.text), m_pParent);
    // Enter is the dialog's business (QtDialogWindow), not the focused button's.
    button->setAutoDefault(false);
    button->setGeometry(m_units.ToPixels(control.x, control.y, control.width, control.height));
    return button;
}

QWidget* QtControlBuilder::BuildCheckBox(const ControlTemplate& control) const {
    auto* check = new QCheckBox(ToQString(control.text), m_pParent);
    check->setGeometry(m_units.ToPixels(control.x, control.y, control.width, control.height));
    return check;
}

QWidget* QtControlBuilder::BuildLabel(const ControlTemplate& control) const {
    auto* label = new QLabel(LabelText(control, control.text), m_pParent);
    label->setTextFormat(Qt::PlainText);
    // Static texts wrap within their rectangle and start at its top.
    label->setWordWrap(true);
    const Qt::Alignment across = Has(control, kStyleAlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(across | Qt::AlignTop);
    QRect rect = m_units.ToPixels(control.x, control.y, control.width, control.height);
    // A line mixing Latin and CJK faces is taller than the template's font allows for; the
    // label grows by up to one line rather than cut the descenders off.
    const int needed = label->heightForWidth(rect.width());
    const int oneLine = label->fontMetrics().height();
    if (needed > rect.height()) rect.setHeight(std::min(needed, rect.height() + oneLine));
    label->setGeometry(rect);
    return label;
}

QWidget* QtControlBuilder::BuildGroupBox(const ControlTemplate& control) const {
    auto* group = new QGroupBox(ToQString(control.text), m_pParent);
    // A frame drawn around sibling controls: beneath them, and deaf to the mouse.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The caption sits on the frame's top line, as the template's layout expects: controls
    // placed just below the caption are inside the frame.
    group->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                       " margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: %2px;"
                       " padding: 0 2px; background-color: palette(window); }")
            .arg(m_pParent->fontMetrics().height() / 2)
            .arg(m_units.ToPixelsX(2)));
    group->setGeometry(m_units.ToPixels(control.x, control.y, control.width, control.height));
    group->lower();
    return group;
}

QWidget* QtControlBuilder::BuildComboBox(const ControlTemplate& control) const {
    auto* combo = new QComboBox(m_pParent);
    combo->setEditable(Has(control, kStyleDropDown));
    if (combo->isEditable()) {
        // The text typed is the value; it is neither added to the list nor completed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
    }
    for (const std::string& item : control.items)
        combo->addItem(ToQString(item));
    combo->setCurrentIndex(-1);

    // The template's height is the extent of the open list; closed, the box is as high as a
    // combo box of this font.
    const QRect extent = m_units.ToPixels(control.x, control.y, control.width, control.height);
    const int closedHeight = combo->sizeHint().height();
    combo->setGeometry(extent.x(), extent.y(), extent.width(), closedHeight);
    const int rowHeight = std::max(1, combo->fontMetrics().height());
    combo->setMaxVisibleItems(std::max(1, (extent.height() - closedHeight) / rowHeight));
    return combo;
}

QWidget* QtControlBuilder::BuildEdit(const ControlTemplate& control) const {
    const QRect rect = m_units.ToPixels(control.x, control.y, control.width, control.height);
    if (!Has(control, kStyleMultiLine)) {
        auto* edit = new QLineEdit(m_pParent);
        edit->setFrame(Has(control, kStyleBorder));
        edit->setReadOnly(Has(control, kStyleReadOnly));
        if (Has(control, kStyleNumber)) {
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        edit->setGeometry(rect);
        return edit;
    }
    auto* edit = new QPlainTextEdit(m_pParent);
    edit->setReadOnly(Has(control, kStyleReadOnly));
    // A multi-line edit that scrolls sideways does not wrap its lines.
    edit->setLineWrapMode(Has(control, kStyleAutoHScroll) ? QPlainTextEdit::NoWrap
                                                          : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Has(control, kStyleVScroll) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
    if (!Has(control, kStyleBorder)) edit->setFrameShape(QFrame::NoFrame);
    edit->setGeometry(rect);
    return edit;
}

QWidget* QtControlBuilder::BuildIcon(const ControlTemplate& control) const {
    auto* label = new QLabel(m_pParent);
    const IconResource* icon = res::LoadIcon(control.iconId);
    QRect rect = m_units.ToPixels(control.x, control.y, control.width, control.height);
    if (icon != nullptr && !icon->images.empty()) {
        // An icon shows at its own (largest) size, whatever the template's rectangle.
        const QImage image = ToQImage(icon->images.front());
        label->setPixmap(QPixmap::fromImage(image));
        rect.setSize(image.size());
    }
    label->setGeometry(rect);
    return label;
}

}  // namespace platform
