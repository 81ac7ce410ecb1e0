/*
 * Stands in for a window by keeping the state of a dialog's controls in memory and acting out user
 * input on it. The program's setters change that state silently. User actions first check that the
 * control would take the input, then update value, mark and focus, and last send or post the
 * resulting message, so a handler sees the finished state; Type alone sends none. Selections and
 * limits count UTF-8 characters and become byte offsets only where text is cut. There is no
 * locking, so calls must come on the window thread.
 */
#include "platform/headless/HeadlessDialogView.h"

#include <algorithm>
#include <utility>

#include "platform/dialog/DialogConstants.h"

namespace platform {

namespace {

// In UTF-8 the bytes after a character's first have 10 as their top two bits, which the mask 0xC0
// isolates: 0xA9 & 0xC0 is 0x80, while '1' (0x31) gives 0.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts the bytes that begin a character. "é1" is the three bytes C3 A9 31; A9 is skipped, so the
// result is 2.
int CountChars(const std::string& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// Byte offset of character index (clamped to the text's end).
size_t ByteOffset(const std::string& text, int charIndex) {
    // Each round steps over one first byte and the continuation bytes behind it. In "é1" index 1
    // gives offset 2, not 1. An index of 0 or below gives 0.
    size_t offset = 0;
    for (int i = 0; i < charIndex && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && IsContinuationByte(text[offset]))
            ++offset;
    }
    return offset;
}

// The first maxChars characters of text.
std::string FirstChars(const std::string& text, int maxChars) {
    // Cutting at a character's start keeps a multi-byte character from being split.
    return text.substr(0, ByteOffset(text, maxChars));
}

}  // namespace

// Text and items are copied because they change while the dialog runs. ID, kind and style are read
// through a pointer into the template passed in, so that template must outlive the view. No
// control is added or removed afterwards, which keeps the pointers returned by Find valid.
HeadlessDialogView::HeadlessDialogView(const DialogTemplate& dialogTemplate, WindowHandle window)
    : m_template(dialogTemplate), m_window(window), m_caption(dialogTemplate.caption) {
    m_controls.reserve(dialogTemplate.controls.size());
    for (const ControlTemplate& tmpl : dialogTemplate.controls) {
        Control control;
        control.tmpl = &tmpl;
        control.text = tmpl.text;
        control.items = tmpl.items;
        m_controls.push_back(std::move(control));
    }
}

HeadlessDialogView::Control* HeadlessDialogView::Find(int id) {
    // Shares the const lookup; casting const away is allowed because this object is not const
    // here.
    return const_cast<Control*>(std::as_const(*this).Find(id));
}

const HeadlessDialogView::Control* HeadlessDialogView::Find(int id) const {
    // Neither value names a single control: IDC_STATIC is never looked up, and kDialogItself is
    // the window, which SetText and GetText handle before they call Find.
    if (id == IDC_STATIC || id == kDialogItself) return nullptr;
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [id](const Control& c) { return c.tmpl->id == id; });
    return it != m_controls.end() ? &*it : nullptr;
}

// Accepts null so that callers can pass the result of Find unchecked; true also means that c may
// be dereferenced.
bool HeadlessDialogView::IsKind(const Control* c, ControlKind kind) const {
    return c != nullptr && c->tmpl->kind == kind;
}

bool HeadlessDialogView::HasControl(int id) const {
    return Find(id) != nullptr;
}

void HeadlessDialogView::SetText(int id, const std::string& text) {
    if (id == kDialogItself) {
        m_caption = text;
        return;
    }
    Control* c = Find(id);
    if (c == nullptr) return;
    c->text = text;
    if (IsKind(c, ControlKind::ComboBox)) {
        // The whole text must match, and the first of equal items wins: with items A, B, B the
        // text "B" selects index 1. "C" selects nothing but stays in the edit field.
        const auto it = std::find(c->items.begin(), c->items.end(), text);
        c->curSel = it != c->items.end() ? static_cast<int>(it - c->items.begin()) : -1;
    }
    // The old positions belonged to the old text and could lie beyond the end of the new one.
    c->selStart = c->selEnd = 0;
}

std::string HeadlessDialogView::GetText(int id) const {
    if (id == kDialogItself) return m_caption;
    const Control* c = Find(id);
    return c != nullptr ? c->text : std::string();
}

void HeadlessDialogView::Enable(int id, bool enable) {
    Control* c = Find(id);
    if (c == nullptr) return;
    c->enabled = enable;
    // A disabled control cannot keep the keyboard focus.
    if (!enable && m_nFocusId == id) m_nFocusId = 0;
}

bool HeadlessDialogView::IsEnabled(int id) const {
    const Control* c = Find(id);
    return c != nullptr && c->enabled;
}

void HeadlessDialogView::SetFocus(int id) {
    if (Find(id) != nullptr) m_nFocusId = id;
}

void HeadlessDialogView::SetCheck(int id, int state) {
    Control* c = Find(id);
    // Any state other than 0 counts as checked.
    if (IsKind(c, ControlKind::CheckBox)) c->check = state != 0 ? BST_CHECKED : BST_UNCHECKED;
}

int HeadlessDialogView::GetCheck(int id) const {
    const Control* c = Find(id);
    return IsKind(c, ControlKind::CheckBox) ? c->check : BST_UNCHECKED;
}

int HeadlessDialogView::AddString(int id, const std::string& text) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox)) return CB_ERR;
    // The tool tip list is not lengthened here. It may be shorter than the items but never longer,
    // and ItemToolTip reads a missing entry as empty.
    c->items.push_back(text);
    return static_cast<int>(c->items.size()) - 1;
}

void HeadlessDialogView::SetCurSel(int id, int index) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox)) return;
    const bool valid = index >= 0 && index < static_cast<int>(c->items.size());
    // Selection and text change together, so an index out of range, such as 2 in a list of two
    // items, leaves -1 and an empty field.
    c->curSel = valid ? index : -1;
    c->text = valid ? c->items[index] : std::string();
    c->selStart = c->selEnd = 0;
}

int HeadlessDialogView::GetCurSel(int id) const {
    const Control* c = Find(id);
    return IsKind(c, ControlKind::ComboBox) ? c->curSel : CB_ERR;
}

int HeadlessDialogView::GetCount(int id) const {
    const Control* c = Find(id);
    return IsKind(c, ControlKind::ComboBox) ? static_cast<int>(c->items.size()) : 0;
}

std::string HeadlessDialogView::GetLBText(int id, int index) const {
    const Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox) || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return {};
    }
    return c->items[index];
}

int HeadlessDialogView::InsertString(int id, int index, const std::string& text) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox) || index < 0 ||
        index > static_cast<int>(c->items.size())) {
        return CB_ERR;
    }
    c->items.insert(c->items.begin() + index, text);
    // Tips must shift with their items. Past the end of the shorter tip list there is nothing to
    // shift.
    if (index < static_cast<int>(c->tips.size())) c->tips.insert(c->tips.begin() + index, {});
    // Keeps the same item selected: with item 2 selected, inserting at 1 moves the selection to 3,
    // while inserting at 3 leaves it. No selection (-1) is below any valid index and stays as it
    // is.
    if (c->curSel >= index) ++c->curSel;
    return index;
}

int HeadlessDialogView::DeleteString(int id, int index) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox) || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return CB_ERR;
    }
    c->items.erase(c->items.begin() + index);
    if (index < static_cast<int>(c->tips.size())) c->tips.erase(c->tips.begin() + index);
    // The text is left alone in both branches. With item 3 selected, deleting item 1 makes the
    // selection 2; deleting item 3 makes it -1.
    if (c->curSel == index) {
        c->curSel = -1;
    } else if (c->curSel > index) {
        --c->curSel;
    }
    return static_cast<int>(c->items.size());
}

void HeadlessDialogView::SetItemToolTip(int id, int index, const std::string& toolTip) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox) || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return;
    }
    // Brings the tip list up to the number of items, so the index checked above is valid for it
    // too.
    c->tips.resize(c->items.size());
    c->tips[static_cast<size_t>(index)] = toolTip;
}

void HeadlessDialogView::SetSel(int id, int start, int end) {
    Control* c = Find(id);
    if (c == nullptr) return;
    const int length = CountChars(c->text);
    // Negative and too large positions both become the text's end. With five characters, 1 to -1
    // selects 1 to 5.
    const auto clamp = [length](int pos) { return pos < 0 || pos > length ? length : pos; };
    // A negative start removes the selection, leaving the caret where the selection ended.
    c->selEnd = clamp(end);
    c->selStart = start < 0 ? c->selEnd : clamp(start);
    // Type relies on start not being after end when it works out what the selection replaces; 4 to
    // 2 becomes 2 to 4.
    if (c->selStart > c->selEnd) std::swap(c->selStart, c->selEnd);
}

std::pair<int, int> HeadlessDialogView::GetSel(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? std::make_pair(c->selStart, c->selEnd) : std::make_pair(0, 0);
}

void HeadlessDialogView::LimitText(int id, int maxChars) {
    Control* c = Find(id);
    // A negative limit becomes 0, which Type reads as no limit. Text already in the control is not
    // cut.
    if (c != nullptr) c->limit = std::max(0, maxChars);
}

int HeadlessDialogView::GetLimitText(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->limit : 0;
}

void HeadlessDialogView::AppendSystemMenuItem(const SystemMenuItem& item) {
    m_systemMenu.push_back(item);
}

void HeadlessDialogView::SetIcon(const IconResource* icon, bool big) {
    (big ? m_pBigIcon : m_pSmallIcon) = icon;
}

std::vector<std::string> HeadlessDialogView::Items(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->items : std::vector<std::string>();
}

std::string HeadlessDialogView::ItemToolTip(int id, int index) const {
    const Control* c = Find(id);
    // Checked against the tips rather than the items, because an item may have no entry there yet.
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->tips.size())) return {};
    return c->tips[static_cast<size_t>(index)];
}

void HeadlessDialogView::SetMark(int id, ControlMark mark, const std::string& toolTip) {
    Control* c = Find(id);
    if (c == nullptr) return;
    c->mark = mark;
    // Without a mark no tool tip is kept, so MarkToolTip is empty whenever GetMark is None.
    c->markTip = mark == ControlMark::None ? std::string() : toolTip;
}

ControlMark HeadlessDialogView::GetMark(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->mark : ControlMark::None;
}

std::string HeadlessDialogView::MarkToolTip(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->markTip : std::string();
}

// Used by the user actions that change a value, not by the program's setters. They call it before
// delivering their message, so a mark that the handler sets is not wiped out again.
void HeadlessDialogView::DropMark(Control& c) {
    c.mark = ControlMark::None;
    c.markTip.clear();
}

// A sent message runs its handler before this returns, and the handler may change the view.
// Callers therefore finish their own changes first and touch no control afterwards.
void HeadlessDialogView::Deliver(uint32_t msg, uintptr_t wParam, bool post) {
    if (post) {
        Ui().PostMessage(m_window, msg, wParam, 0);
    } else {
        Ui().SendMessage(m_window, msg, wParam, 0);
    }
}

bool HeadlessDialogView::Clickable(int id) const {
    const Control* c = Find(id);
    return c != nullptr && c->enabled &&
           (c->tmpl->kind == ControlKind::PushButton || c->tmpl->kind == ControlKind::CheckBox);
}

bool HeadlessDialogView::Click(int id, bool post) {
    // Passing this check also guarantees that the Find below returns a control.
    if (!Clickable(id)) return false;
    Control* c = Find(id);
    if (c->tmpl->kind == ControlKind::CheckBox && (c->tmpl->style & kStyleAutoCheck) != 0) {
        // Toggled before delivery, so a handler that calls GetCheck reads the new state. A check
        // box without the auto style only reports the click and keeps its state. With post the
        // toggle still happens at once, ahead of the handler.
        c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        DropMark(*c);
    }
    m_nFocusId = id;
    Deliver(WM_COMMAND, MakeCommandWParam(id, BN_CLICKED), post);
    return true;
}

// Replaces the selection with as much of text as the limit allows, or inserts at the caret when
// nothing is selected. False means that text, selection, mark and focus are unchanged.
bool HeadlessDialogView::Type(int id, const std::string& text) {
    Control* c = Find(id);
    if (c == nullptr || !c->enabled) return false;
    const bool edit = c->tmpl->kind == ControlKind::Edit;
    const bool combo =
        c->tmpl->kind == ControlKind::ComboBox && (c->tmpl->style & kStyleDropDown) != 0;
    if (!(edit || combo) || (c->tmpl->style & kStyleReadOnly) != 0) return false;
    // A number edit takes no typed character but a digit.
    if ((c->tmpl->style & kStyleNumber) != 0 &&
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;

    const size_t from = ByteOffset(c->text, c->selStart);
    const size_t to = ByteOffset(c->text, c->selEnd);
    // The characters that survive outside the selection count against the limit. Take "12345" with
    // 1 to 3 selected and limit 6: three are kept, so room is 3, "6789" is cut to "678", the text
    // becomes "167845" and the caret stands at 4. Text set by the program may already exceed the
    // limit, hence the floor of 0.
    const int kept = CountChars(c->text) - (c->selEnd - c->selStart);
    const int room = c->limit > 0 ? std::max(0, c->limit - kept) : CountChars(text);
    const std::string typed = FirstChars(text, room);
    // Refused when not one character fits. An empty text is accepted and just deletes the
    // selection.
    if (typed.empty() && !text.empty()) return false;

    c->text = c->text.substr(0, from) + typed + c->text.substr(to);
    c->selStart = c->selEnd = c->selStart + CountChars(typed);
    // Typing deselects even when the result equals an item, unlike SetText.
    if (combo) c->curSel = -1;
    DropMark(*c);
    m_nFocusId = id;
    return true;
}

bool HeadlessDialogView::SelectItem(int id, int index, bool post) {
    Control* c = Find(id);
    if (!IsKind(c, ControlKind::ComboBox) || !c->enabled || index < 0 ||
        index >= static_cast<int>(c->items.size())) {
        return false;
    }
    // The item and its text are in place before the message goes out, so the handler can read
    // them. Choosing the item that is already selected sends the message as well.
    SetCurSel(id, index);
    DropMark(*c);
    m_nFocusId = id;
    Deliver(WM_COMMAND, MakeCommandWParam(id, CBN_SELCHANGE), post);
    return true;
}

bool HeadlessDialogView::PressEnter(bool post) {
    // Enter presses the focused push button, otherwise the default command IDOK.
    const Control* focused = Find(m_nFocusId);
    // Without a focus the ID is 0, Find returns null and Enter means IDOK; the same holds when an
    // edit or a check box has the focus.
    const int id = IsKind(focused, ControlKind::PushButton) ? m_nFocusId : IDOK;
    // Only an existing, disabled button blocks the key. A dialog without an IDOK button still gets
    // the command.
    if (HasControl(id) && !IsEnabled(id)) return false;
    Deliver(WM_COMMAND, MakeCommandWParam(id, BN_CLICKED), post);
    return true;
}

bool HeadlessDialogView::PressEsc(bool post) {
    // As with Enter, a dialog that has no IDCANCEL button still receives the command.
    if (HasControl(IDCANCEL) && !IsEnabled(IDCANCEL)) return false;
    Deliver(WM_COMMAND, MakeCommandWParam(IDCANCEL, BN_CLICKED), post);
    return true;
}

// Unlike Esc, this does not look at the IDCANCEL button, so it reports true in every case.
bool HeadlessDialogView::ClickCloseBox(bool post) {
    Deliver(WM_SYSCOMMAND, SC_CLOSE, post);
    return true;
}

bool HeadlessDialogView::ChooseSystemMenuItem(uint32_t command, bool post) {
    // Only items added through AppendSystemMenuItem are known here; any other command is refused.
    const bool present = std::any_of(m_systemMenu.begin(), m_systemMenu.end(),
                                     [command](const SystemMenuItem& item) {
                                         // A separator's command defaults to 0, so without this
                                         // test command 0 could match a separator.
                                         return !item.separator && item.command == command;
                                     });
    if (!present) return false;
    Deliver(WM_SYSCOMMAND, command, post);
    return true;
}

}  // namespace platform
