#include "platform/qt/QtDialogView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTextCursor>
#include <algorithm>
#include <utility>

#include "platform/dialog/DialogConstants.h"
#include "platform/qt/QtControlBuilder.h"
#include "platform/qt/QtIconImages.h"
#include "platform/qt/QtWheelGuard.h"

namespace platform {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// The log's lines end in "\r\n"; the widget keeps lines ended by '\n' alone.
QString ToDisplayLines(const std::string& text) {
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.remove(u'\r');
    return shown;
}

std::string FromDisplayLines(const QString& shown) {
    QString text = shown;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toStdString();
}

// A selection as edits take it: positions past the end, and -1, mean the end; a negative start
// leaves only the caret at the end position.
std::pair<int, int> ClampSelection(int start, int end, int length) {
    const auto clamp = [length](int pos) { return pos < 0 || pos > length ? length : pos; };
    const int to = clamp(end);
    const int from = start < 0 ? to : clamp(start);
    return from <= to ? std::make_pair(from, to) : std::make_pair(to, from);
}

Qt::WindowFlags FlagsOf(uint32_t style) {
    // A window shown in the task bar must be one the window manager lets minimise.
    Qt::WindowFlags flags = (style & kDialogAppWindow) != 0 ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if ((style & kDialogCaption) != 0) flags |= Qt::WindowTitleHint;
    if ((style & kDialogSysMenu) != 0) flags |= Qt::WindowSystemMenuHint;
    if ((style & kDialogMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

}  // namespace

QtDialogView::QtDialogView(const DialogTemplate& dialogTemplate, WindowHandle window)
    : m_template(dialogTemplate),
      m_window(window),
      m_units(QtDialogUnits::ResolveFont(dialogTemplate.fontName, dialogTemplate.fontPointSize)),
      m_pWindow(new QtDialogWindow),
      m_connections(std::make_unique<QObject>()) {
    m_pWindow->setFont(
        QtDialogUnits::ResolveFont(dialogTemplate.fontName, dialogTemplate.fontPointSize));
    m_pWindow->setWindowFlags(FlagsOf(dialogTemplate.style));
    m_pWindow->setWindowTitle(ToQString(dialogTemplate.caption));
    m_pWindow->setModal((dialogTemplate.style & kDialogModalFrame) != 0);
    const QSize size(m_units.ToPixelsX(dialogTemplate.width),
                     m_units.ToPixelsY(dialogTemplate.height));
    m_pWindow->setFixedSize(size);
    BuildFormArea(size);
    BuildControls();
    SetTabOrder();
    m_pWindow->SetListener(this);
}

QtDialogView::~QtDialogView() {
    // No signal reaches this view from here on, whatever happens to the widgets.
    m_connections.reset();
    if (m_pWindow.isNull()) return;
    m_pWindow->SetListener(nullptr);
    m_pWindow->hide();
    // Destroyed by a handler of one of its own widgets' actions: that widget is still on the
    // stack, so the window goes once the event loop is back.
    if (*m_pDelivering > 0) {
        m_pWindow->deleteLater();
    } else {
        delete m_pWindow.data();
    }
}

// ---- Building ----

void QtDialogView::BuildFormArea(QSize size) {
    // The controls sit on a form of the template's size in a frameless scroll area that fills
    // the window: at the template's size nothing scrolls and nothing moves; a window made
    // smaller to fit a small screen scrolls the form instead of cutting it off.
    auto* scroll = new QScrollArea(m_pWindow.data());
    scroll->setObjectName(QStringLiteral("formScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    m_pForm = new QWidget;
    m_pForm->setObjectName(QStringLiteral("form"));
    m_pForm->setFixedSize(size);
    scroll->setWidget(m_pForm);
    auto* layout = new QVBoxLayout(m_pWindow.data());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void QtDialogView::BuildControls() {
    const QtControlBuilder builder(m_units, m_pForm);
    m_controls.reserve(m_template.controls.size());
    for (const ControlTemplate& tmpl : m_template.controls) {
        Control control;
        control.tmpl = &tmpl;
        control.widget = builder.Build(tmpl);
        if (control.widget == nullptr) continue;
        control.labelText = tmpl.text;
        m_controls.push_back(control);
    }
    // The first button of default style is the dialog's default button (one at a time in Qt).
    for (Control& control : m_controls) {
        auto* button = qobject_cast<QPushButton*>(control.widget);
        if (button == nullptr || (control.tmpl->style & kStyleDefaultButton) == 0) continue;
        button->setDefault(true);
        break;
    }
    for (Control& control : m_controls) {
        ConnectControl(control);
        // Every control the template gives: the wheel changes a value only with the focus.
        QtWheelGuard::Guard(control.widget);
        m_pWindow->WatchKeysOf(control.widget);
        for (QWidget* inner : control.widget->findChildren<QWidget*>()) {
            m_pWindow->WatchKeysOf(inner);
        }
    }
}

void QtDialogView::ConnectControl(Control& control) {
    const int id = control.tmpl->id;
    QObject* context = m_connections.get();
    if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
        QObject::connect(button, &QPushButton::clicked, context,
                         [this, id] { DeliverCommand(id, BN_CLICKED); });
    } else if (auto* check = qobject_cast<QCheckBox*>(control.widget)) {
        const bool autoCheck = (control.tmpl->style & kStyleAutoCheck) != 0;
        QObject::connect(check, &QCheckBox::clicked, context, [this, id, check, autoCheck] {
            // Qt toggles every check box; only an automatic one keeps the new state.
            if (!autoCheck) check->setChecked(!check->isChecked());
            m_marks.Set(check, ControlMark::None, {});
            DeliverCommand(id, BN_CLICKED);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
        QObject::connect(combo, &QComboBox::activated, context, [this, id, combo](int) {
            if (Control* c = Find(id)) c->selectionValid = true;
            m_marks.Set(combo, ControlMark::None, {});
            DeliverCommand(id, CBN_SELCHANGE);
        });
        QObject::connect(combo, &QComboBox::currentTextChanged, context,
                         [this, combo] { ShowCurrentToolTip(combo); });
        if (combo->lineEdit() != nullptr) ConnectLineEdit(control, combo->lineEdit());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
        ConnectLineEdit(control, edit);
    }
}

void QtDialogView::ConnectLineEdit(Control& control, QLineEdit* edit) {
    const int id = control.tmpl->id;
    QObject::connect(edit, &QLineEdit::textEdited, m_connections.get(), [this, id, edit] {
        Control* c = Find(id);
        if (c == nullptr) return;
        // Typing into a combo box's field leaves no item selected.
        c->selectionValid = false;
        m_marks.Set(c->widget, ControlMark::None, {});
        EnforceLimit(*c, edit);
    });
}

void QtDialogView::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const Control& control : m_controls) {
        if ((control.tmpl->style & kStyleTabStop) == 0) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, control.widget);
        previous = control.widget;
    }
}

// ---- Lookup ----

QtDialogView::Control* QtDialogView::Find(int id) {
    return const_cast<Control*>(std::as_const(*this).Find(id));
}

const QtDialogView::Control* QtDialogView::Find(int id) const {
    if (id == IDC_STATIC || id == kDialogItself) return nullptr;
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [id](const Control& c) { return c.tmpl->id == id; });
    return it != m_controls.end() ? &*it : nullptr;
}

QWidget* QtDialogView::Widget(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->widget : nullptr;
}

QComboBox* QtDialogView::Combo(int id) const {
    return qobject_cast<QComboBox*>(Widget(id));
}

QLineEdit* QtDialogView::LineEdit(int id) const {
    if (QComboBox* combo = Combo(id)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(Widget(id));
}

QPlainTextEdit* QtDialogView::TextEdit(int id) const {
    return qobject_cast<QPlainTextEdit*>(Widget(id));
}

bool QtDialogView::HasControl(int id) const {
    return Find(id) != nullptr;
}

// ---- Window ----

void QtDialogView::Show() {
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
}

void QtDialogView::Close() {
    m_pWindow->hide();
}

bool QtDialogView::IsVisible() const {
    return m_pWindow->isVisible();
}

void QtDialogView::AppendSystemMenuItem(const SystemMenuItem& item) {
    QMenu& menu = m_pWindow->SystemMenu();
    if (item.separator) {
        menu.addSeparator();
        return;
    }
    QAction* action = menu.addAction(ToQString(item.text));
    const uint32_t command = item.command;
    // Posted: the entry's handler may run a modal dialog, which should not run inside the
    // menu's own event handling.
    QObject::connect(action, &QAction::triggered, m_connections.get(),
                     [this, command] { Deliver(WM_SYSCOMMAND, command, /*post=*/true); });
}

void QtDialogView::SetMark(int id, ControlMark mark, const std::string& toolTip) {
    m_marks.Set(Widget(id), mark, ToQString(toolTip));
}

ControlMark QtDialogView::GetMark(int id) const {
    return m_marks.Get(Widget(id));
}

void QtDialogView::SetIcon(const IconResource* icon, bool /*big*/) {
    // One QIcon holds both sizes; the window manager picks the one it shows.
    m_pWindow->setWindowIcon(icon != nullptr ? ToQIcon(*icon) : QIcon());
}

// ---- Texts ----

void QtDialogView::SetText(int id, const std::string& text) {
    if (id == kDialogItself) {
        m_pWindow->setWindowTitle(ToQString(text));
        return;
    }
    Control* c = Find(id);
    if (c == nullptr) return;
    QWidget* w = c->widget;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const QString wanted = ToQString(text);
        int index = -1;
        for (int i = 0; i < combo->count() && index < 0; ++i) {
            if (combo->itemText(i) == wanted) index = i;
        }
        combo->setCurrentIndex(index);
        if (index < 0) combo->setEditText(wanted);
        c->selectionValid = true;
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(ToQString(text));
        line->setCursorPosition(0);
        c->acceptedText = line->text();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(ToDisplayLines(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(ToQString(text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        c->labelText = text;
        label->setText(QtControlBuilder::LabelText(*c->tmpl, text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(ToQString(text));
    }
}

std::string QtDialogView::GetText(int id) const {
    if (id == kDialogItself) return m_pWindow->windowTitle().toStdString();
    const Control* c = Find(id);
    if (c == nullptr) return {};
    QWidget* w = c->widget;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().toStdString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        return FromDisplayLines(plain->toPlainText());
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    // Labels show their text without accelerator marks; the text set is what is read.
    return c->labelText;
}

// ---- State ----

void QtDialogView::Enable(int id, bool enable) {
    if (id == kDialogItself) {
        m_pWindow->setEnabled(enable);
        return;
    }
    if (QWidget* w = Widget(id)) w->setEnabled(enable);
}

bool QtDialogView::IsEnabled(int id) const {
    if (id == kDialogItself) return m_pWindow->isEnabled();
    QWidget* w = Widget(id);
    return w != nullptr && w->isEnabled();
}

void QtDialogView::SetFocus(int id) {
    if (QWidget* w = Widget(id)) w->setFocus(Qt::OtherFocusReason);
}

int QtDialogView::GetFocus() const {
    // The window's focus child, also while the window is not the active one.
    for (QWidget* w = m_pWindow->focusWidget(); w != nullptr && w != m_pWindow;
         w = w->parentWidget()) {
        const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                     [w](const Control& c) { return c.widget == w; });
        if (it != m_controls.end()) return it->tmpl->id;
    }
    return 0;
}

void QtDialogView::SetCheck(int id, int state) {
    if (auto* check = qobject_cast<QCheckBox*>(Widget(id))) check->setChecked(state != 0);
}

int QtDialogView::GetCheck(int id) const {
    auto* check = qobject_cast<QCheckBox*>(Widget(id));
    return check != nullptr && check->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// ---- Combo boxes ----

int QtDialogView::AddString(int id, const std::string& text) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) return CB_ERR;
    const int before = combo->currentIndex();
    const QString field = combo->currentText();
    combo->addItem(ToQString(text));
    // Qt selects the first item added to an empty box; the dialog's field stays as it was.
    if (before < 0 && combo->currentIndex() >= 0) {
        combo->setCurrentIndex(-1);
        combo->setEditText(field);
    }
    return combo->count() - 1;
}

void QtDialogView::SetCurSel(int id, int index) {
    Control* c = Find(id);
    QComboBox* combo = Combo(id);
    if (c == nullptr || combo == nullptr) return;
    const bool valid = index >= 0 && index < combo->count();
    combo->setCurrentIndex(valid ? index : -1);
    if (!valid) combo->setEditText(QString());
    c->selectionValid = true;
}

int QtDialogView::GetCurSel(int id) const {
    const Control* c = Find(id);
    QComboBox* combo = Combo(id);
    if (c == nullptr || combo == nullptr) return CB_ERR;
    return c->selectionValid ? combo->currentIndex() : -1;
}

int QtDialogView::GetCount(int id) const {
    QComboBox* combo = Combo(id);
    return combo != nullptr ? combo->count() : 0;
}

std::string QtDialogView::GetLBText(int id, int index) const {
    QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count()) return {};
    return combo->itemText(index).toStdString();
}

int QtDialogView::InsertString(int id, int index, const std::string& text) {
    Control* c = Find(id);
    QComboBox* combo = Combo(id);
    if (c == nullptr || combo == nullptr || index < 0 || index > combo->count()) return CB_ERR;
    KeepEditField(*c, combo, [&] { combo->insertItem(index, ToQString(text)); });
    return index;
}

int QtDialogView::DeleteString(int id, int index) {
    Control* c = Find(id);
    QComboBox* combo = Combo(id);
    if (c == nullptr || combo == nullptr || index < 0 || index >= combo->count()) return CB_ERR;
    KeepEditField(*c, combo, [&] {
        const bool wasCurrent = combo->currentIndex() == index;
        combo->removeItem(index);
        if (wasCurrent) combo->setCurrentIndex(-1);
    });
    return combo->count();
}

template <typename Change>
void QtDialogView::KeepEditField(Control& control, QComboBox* combo, Change change) {
    QLineEdit* edit = combo->lineEdit();
    const QString text = combo->currentText();
    const int cursor = edit != nullptr ? edit->cursorPosition() : 0;
    const bool selectionValid = control.selectionValid;
    change();
    if (edit != nullptr && edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
    control.selectionValid = selectionValid && combo->currentIndex() >= 0;
}

void QtDialogView::SetItemToolTip(int id, int index, const std::string& toolTip) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count()) return;
    combo->setItemData(index, toolTip.empty() ? QVariant() : QVariant(ToQString(toolTip)),
                       Qt::ToolTipRole);
    ShowCurrentToolTip(combo);
}

// The box itself shows the tool tip of the item whose text it shows, selected or typed.
void QtDialogView::ShowCurrentToolTip(QComboBox* combo) const {
    const int index = combo->findText(combo->currentText(), Qt::MatchExactly);
    combo->setToolTip(index >= 0 ? combo->itemData(index, Qt::ToolTipRole).toString() : QString());
}

// ---- Edits ----

void QtDialogView::SetSel(int id, int start, int end) {
    if (QLineEdit* line = LineEdit(id)) {
        const auto [from, to] = ClampSelection(start, end, static_cast<int>(line->text().size()));
        if (from == to) {
            line->setCursorPosition(to);
        } else {
            line->setSelection(from, to - from);
        }
        return;
    }
    if (QPlainTextEdit* plain = TextEdit(id)) {
        const int length = plain->document()->characterCount() - 1;
        const auto [from, to] = ClampSelection(start, end, length);
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
        plain->ensureCursorVisible();
    }
}

void QtDialogView::LimitText(int id, int maxChars) {
    if (Control* c = Find(id)) c->limit = std::max(0, maxChars);
}

int QtDialogView::GetLimitText(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->limit : 0;
}

void QtDialogView::EnforceLimit(Control& control, QLineEdit* edit) {
    const QString typed = edit->text();
    const QString& before = control.acceptedText;
    const qsizetype limit = control.limit;
    // Deleting is always allowed, also from a text the program set beyond the limit.
    if (limit <= 0 || typed.size() <= limit || typed.size() <= before.size()) {
        control.acceptedText = typed;
        return;
    }
    // What the user put in is what lies between the unchanged start and end.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < typed.size() && before[prefix] == typed[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < typed.size() - prefix &&
           before[before.size() - 1 - suffix] == typed[typed.size() - 1 - suffix]) {
        ++suffix;
    }
    const QString inserted = typed.mid(prefix, typed.size() - prefix - suffix);
    const qsizetype room = std::max<qsizetype>(0, limit - (typed.size() - inserted.size()));
    const QString kept = inserted.left(room);
    const QString result = typed.left(prefix) + kept + typed.right(suffix);
    edit->setText(result);
    edit->setCursorPosition(static_cast<int>(prefix + kept.size()));
    control.acceptedText = result;
}

// ---- User actions ----

void QtDialogView::Deliver(uint32_t msg, uintptr_t wParam, bool post) {
    // The handler may destroy this view: nothing of it is touched after the send.
    const std::shared_ptr<int> delivering = m_pDelivering;
    ++*delivering;
    if (post) {
        Ui().PostMessage(m_window, msg, wParam, 0);
    } else {
        Ui().SendMessage(m_window, msg, wParam, 0);
    }
    --*delivering;
}

void QtDialogView::DeliverCommand(int id, uint32_t code) {
    Deliver(WM_COMMAND, MakeCommandWParam(id, code));
}

void QtDialogView::OnEnterKey() {
    // Enter presses the focused push button, otherwise the default command IDOK.
    const Control* focused = Find(GetFocus());
    const bool onButton = focused != nullptr && focused->tmpl->kind == ControlKind::PushButton;
    const int id = onButton ? focused->tmpl->id : IDOK;
    if (HasControl(id) && !IsEnabled(id)) return;
    DeliverCommand(id, BN_CLICKED);
}

void QtDialogView::OnEscapeKey() {
    // With Cancel grey, Esc is refused as the close box is: the dialog gets the close box's
    // command, which it refuses (and may say why) instead of a click on a grey button.
    if (HasControl(IDCANCEL) && !IsEnabled(IDCANCEL)) return Deliver(WM_SYSCOMMAND, SC_CLOSE);
    DeliverCommand(IDCANCEL, BN_CLICKED);
}

void QtDialogView::OnCloseBox() {
    Deliver(WM_SYSCOMMAND, SC_CLOSE);
}

}  // namespace platform
