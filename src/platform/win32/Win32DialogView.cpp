#include "platform/win32/Win32DialogView.h"

#include <algorithm>
#include <utility>

#include "platform/dialog/DialogConstants.h"
#include "platform/win32/Win32ComboToolTips.h"
#include "platform/win32/Win32ControlMarks.h"
#include "platform/win32/Win32DialogTemplate.h"
#include "platform/win32/Win32FormFit.h"
#include "platform/win32/Win32IconImages.h"
#include "platform/win32/WideText.h"
#include "res/Resources.h"

namespace platform {

namespace {

// Posted to the dialog once an open list has closed: the choice made in it is delivered then,
// whichever order the list's own notices came in.
constexpr UINT kDeliverChoice = WM_APP + 10;
// Posted after a key: the focus it may have moved is scrolled into view.
constexpr UINT kShowFocus = WM_APP + 11;

std::string WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return Narrow(text);
}

int ComboCount(HWND combo) {
    return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
}

std::string ComboItem(HWND combo, int index) {
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Narrow(text);
}

}  // namespace

Win32DialogView::Win32DialogView(const DialogTemplate& dialogTemplate, WindowHandle window,
                                 Win32WindowSystem& windowSystem)
    : m_template(dialogTemplate), m_window(window), m_windowSystem(windowSystem) {
    const Win32DialogTemplate native(dialogTemplate);
    // A dialog opened over another is owned by it, and modal to it while shown.
    m_owner = windowSystem.ActiveDialog();
    m_hwnd = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), static_cast<const DLGTEMPLATE*>(native.Data()), m_owner,
        &Win32DialogView::DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_hwnd == nullptr) return;
    m_pToolTips = std::make_unique<Win32ComboToolTips>(m_hwnd);
    m_pMarks = std::make_unique<Win32ControlMarks>(m_hwnd);
    m_pFit = std::make_unique<Win32FormFit>(m_hwnd);
    FillControls();
    windowSystem.AttachDialog(window, this);
}

Win32DialogView::~Win32DialogView() {
    if (m_hwnd == nullptr) return;
    m_windowSystem.AttachDialog(m_window, nullptr);
    Close();
    // No message reaches this object from here on.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    m_pToolTips.reset();
    m_pMarks.reset();
    ::DestroyWindow(m_hwnd);
    for (HICON icon : m_icons)
        DestroyIcon(icon);
}

void Win32DialogView::FillControls() {
    m_controls.reserve(m_template.controls.size());
    bool defaultSet = false;
    for (const ControlTemplate& tmpl : m_template.controls) {
        Control control;
        control.tmpl = &tmpl;
        control.hwnd = tmpl.id == IDC_STATIC ? nullptr : GetDlgItem(m_hwnd, tmpl.id);
        if (tmpl.kind == ControlKind::ComboBox) {
            m_pToolTips->Watch(control.hwnd);
            for (const std::string& item : tmpl.items) {
                SendMessageW(control.hwnd, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(Widen(item).c_str()));
            }
        }
        if (tmpl.kind == ControlKind::PushButton && !defaultSet &&
            (tmpl.style & kStyleDefaultButton) != 0) {
            // Enter presses this one (with the focus on no other push button).
            SendMessageW(m_hwnd, DM_SETDEFID, static_cast<WPARAM>(tmpl.id), 0);
            defaultSet = true;
        }
        if (control.hwnd != nullptr) m_controls.push_back(control);
    }
    // Icon pictures: made from the program's own icon data.
    HWND child = nullptr;
    for (const ControlTemplate& tmpl : m_template.controls) {
        child = FindWindowExW(m_hwnd, child, nullptr, nullptr);
        if (child == nullptr) break;
        if (tmpl.kind != ControlKind::Icon) continue;
        const IconResource* icon = res::LoadIcon(tmpl.iconId);
        HICON image = icon != nullptr ? MakeNativeIcon(*icon, GetSystemMetrics(SM_CXICON)) : nullptr;
        if (image == nullptr) continue;
        m_icons.push_back(image);
        SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
    }
}

// ---- Showing ----

void Win32DialogView::Show() {
    if (m_hwnd == nullptr) return;
    if (m_owner != nullptr && (m_template.style & kDialogModalFrame) != 0 &&
        IsWindowEnabled(m_owner)) {
        EnableWindow(m_owner, FALSE);
        m_ownerDisabled = true;
    }
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
}

void Win32DialogView::Close() {
    if (m_hwnd == nullptr) return;
    // The owner first, so that it takes the activation back when this one hides.
    if (m_ownerDisabled) {
        EnableWindow(m_owner, TRUE);
        m_ownerDisabled = false;
    }
    ShowWindow(m_hwnd, SW_HIDE);
}

bool Win32DialogView::IsVisible() const {
    return m_hwnd != nullptr && IsWindowVisible(m_hwnd);
}

void Win32DialogView::FitOnScreen(std::optional<FitPoint> wanted,
                                  std::optional<FitRect> workArea) {
    if (m_pFit) m_pFit->Place(wanted, workArea);
}

FitPoint Win32DialogView::ScrollPosition() const {
    return m_pFit ? m_pFit->ScrollPosition() : FitPoint{};
}

// ---- Lookup ----

Win32DialogView::Control* Win32DialogView::Find(int id) {
    return const_cast<Control*>(std::as_const(*this).Find(id));
}

const Win32DialogView::Control* Win32DialogView::Find(int id) const {
    if (id == IDC_STATIC || id == kDialogItself) return nullptr;
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [id](const Control& control) { return control.tmpl->id == id; });
    return it != m_controls.end() ? &*it : nullptr;
}

const Win32DialogView::Control* Win32DialogView::Combo(int id) const {
    const Control* control = Find(id);
    return control != nullptr && control->tmpl->kind == ControlKind::ComboBox ? control : nullptr;
}

HWND Win32DialogView::Target(int id) const {
    if (id == kDialogItself) return m_hwnd;
    const Control* control = Find(id);
    return control != nullptr ? control->hwnd : nullptr;
}

bool Win32DialogView::HasControl(int id) const {
    return Find(id) != nullptr;
}

// ---- Text, state and focus ----

void Win32DialogView::SetText(int id, const std::string& text) {
    const bool setting = std::exchange(m_bSettingText, true);
    SetTextOf(id, text);
    m_bSettingText = setting;
}

void Win32DialogView::SetTextOf(int id, const std::string& text) {
    if (const Control* combo = Combo(id)) {
        const int count = ComboCount(combo->hwnd);
        int match = -1;
        // Exact and case-sensitive, unlike the box's own search.
        for (int i = 0; i < count && match < 0; ++i) {
            if (ComboItem(combo->hwnd, i) == text) match = i;
        }
        SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
        if (match < 0) SetWindowTextW(combo->hwnd, Widen(text).c_str());
        Find(id)->selectionValid = true;
        return;
    }
    if (HWND target = Target(id)) SetWindowTextW(target, Widen(text).c_str());
}

std::string Win32DialogView::GetText(int id) const {
    HWND target = Target(id);
    return target != nullptr ? WindowText(target) : std::string();
}

void Win32DialogView::Enable(int id, bool enable) {
    if (HWND target = Target(id)) EnableWindow(target, enable ? TRUE : FALSE);
}

bool Win32DialogView::IsEnabled(int id) const {
    HWND target = Target(id);
    return target != nullptr && IsWindowEnabled(target);
}

void Win32DialogView::SetFocus(int id) {
    const Control* control = Find(id);
    if (control == nullptr) return;
    // Another window of the program's in front (the console, a message box) keeps the keyboard:
    // a control's focus would activate the dialog's window and take it away. The dialog gets
    // back the focus it had when the user returns to it.
    const HWND active = GetActiveWindow();
    if (active != nullptr && active != GetAncestor(control->hwnd, GA_ROOT)) return;
    // Straight to the control: the dialog manager's way would also select an edit's text.
    ::SetFocus(control->hwnd);
}

int Win32DialogView::GetFocus() const {
    HWND focus = ::GetFocus();
    for (const Control& control : m_controls) {
        if (focus != nullptr && (focus == control.hwnd || IsChild(control.hwnd, focus))) {
            return control.tmpl->id;
        }
    }
    return 0;
}

void Win32DialogView::SetCheck(int id, int state) {
    if (HWND target = Target(id)) SendMessageW(target, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

int Win32DialogView::GetCheck(int id) const {
    HWND target = Target(id);
    if (target == nullptr) return BST_UNCHECKED;
    return SendMessageW(target, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
}

// ---- Combo boxes ----

int Win32DialogView::AddString(int id, const std::string& text) {
    const Control* combo = Combo(id);
    if (combo == nullptr) return CB_ERR;
    return static_cast<int>(
        SendMessageW(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str())));
}

void Win32DialogView::SetCurSel(int id, int index) {
    const Control* combo = Combo(id);
    if (combo == nullptr) return;
    const bool inRange = index >= 0 && index < ComboCount(combo->hwnd);
    // -1 clears the selection and the edit field alike.
    SendMessageW(combo->hwnd, CB_SETCURSEL, static_cast<WPARAM>(inRange ? index : -1), 0);
    Find(id)->selectionValid = true;
}

int Win32DialogView::GetCurSel(int id) const {
    const Control* combo = Combo(id);
    if (combo == nullptr || !combo->selectionValid) return CB_ERR;
    return static_cast<int>(SendMessageW(combo->hwnd, CB_GETCURSEL, 0, 0));
}

int Win32DialogView::GetCount(int id) const {
    const Control* combo = Combo(id);
    return combo != nullptr ? ComboCount(combo->hwnd) : 0;
}

std::string Win32DialogView::GetLBText(int id, int index) const {
    const Control* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= ComboCount(combo->hwnd)) return {};
    return ComboItem(combo->hwnd, index);
}

int Win32DialogView::InsertString(int id, int index, const std::string& text) {
    const Control* combo = Combo(id);
    if (combo == nullptr || index < 0 || index > ComboCount(combo->hwnd)) return CB_ERR;
    return static_cast<int>(SendMessageW(combo->hwnd, CB_INSERTSTRING, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(Widen(text).c_str())));
}

int Win32DialogView::DeleteString(int id, int index) {
    const Control* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= ComboCount(combo->hwnd)) return CB_ERR;
    // The field keeps its text whatever the list does with the item that showed it.
    const std::string field = WindowText(combo->hwnd);
    const int left = static_cast<int>(
        SendMessageW(combo->hwnd, CB_DELETESTRING, static_cast<WPARAM>(index), 0));
    if (WindowText(combo->hwnd) != field) SetWindowTextW(combo->hwnd, Widen(field).c_str());
    return left;
}

void Win32DialogView::SetItemToolTip(int id, int index, const std::string& toolTip) {
    const Control* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= ComboCount(combo->hwnd)) return;
    m_pToolTips->SetItemTip(combo->hwnd, index, toolTip);
}

// ---- Edits ----

void Win32DialogView::SetSel(int id, int start, int end) {
    const Control* control = Find(id);
    if (control == nullptr) return;
    // Positions past the end, and -1, mean the end; a negative start leaves only the caret.
    const int length = GetWindowTextLengthW(control->hwnd);
    const auto clamp = [length](int pos) { return pos < 0 || pos > length ? length : pos; };
    const int to = clamp(end);
    const int from = start < 0 ? to : clamp(start);
    if (control->tmpl->kind == ControlKind::ComboBox) {
        SendMessageW(control->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(from, to));
        return;
    }
    SendMessageW(control->hwnd, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessageW(control->hwnd, EM_SCROLLCARET, 0, 0);
}

void Win32DialogView::LimitText(int id, int maxChars) {
    Control* control = Find(id);
    if (control == nullptr) return;
    control->limit = std::max(maxChars, 0);
    const UINT message = control->tmpl->kind == ControlKind::ComboBox ? CB_LIMITTEXT : EM_LIMITTEXT;
    SendMessageW(control->hwnd, message, static_cast<WPARAM>(control->limit), 0);
}

int Win32DialogView::GetLimitText(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? control->limit : 0;
}

// ---- Window decorations ----

void Win32DialogView::AppendSystemMenuItem(const SystemMenuItem& item) {
    HMENU menu = GetSystemMenu(m_hwnd, FALSE);
    if (menu == nullptr) return;
    if (item.separator) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
        AppendMenuW(menu, MF_STRING, item.command, Widen(item.text).c_str());
    }
}

void Win32DialogView::SetMark(int id, ControlMark mark, const std::string& toolTip) {
    if (const Control* control = Find(id)) m_pMarks->Set(control->hwnd, mark, toolTip);
}

ControlMark Win32DialogView::GetMark(int id) const {
    const Control* control = Find(id);
    return control != nullptr ? m_pMarks->Get(control->hwnd) : ControlMark::None;
}

void Win32DialogView::SetIcon(const IconResource* icon, bool big) {
    if (icon == nullptr || m_hwnd == nullptr) return;
    HICON image = MakeNativeIcon(*icon, GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON));
    if (image == nullptr) return;
    m_icons.push_back(image);
    SendMessageW(m_hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(image));
}

// ---- The user's actions ----

INT_PTR CALLBACK Win32DialogView::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return FALSE;  // the dialog sets its focus itself
    }
    auto* self = reinterpret_cast<Win32DialogView*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self != nullptr ? self->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR Win32DialogView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_PAINT: {
            // The dialog's own surface: the marks' frames around their controls.
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(m_hwnd, &paint);
            m_pMarks->Paint(dc);
            EndPaint(m_hwnd, &paint);
            return TRUE;
        }
        case kDeliverChoice: {
            Control* combo = Find(static_cast<int>(wParam));
            if (combo == nullptr || !combo->choicePending) return TRUE;
            combo->choicePending = false;
            OnUserChange(*combo);
            Deliver(WM_COMMAND, MakeCommandWParam(combo->tmpl->id, CBN_SELCHANGE));
            return TRUE;
        }
        case WM_SYSCOMMAND: {
            const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0u;
            if (command == SC_CLOSE) {
                Deliver(WM_SYSCOMMAND, SC_CLOSE);
                return TRUE;
            }
            // The program's own entries: posted, since what they open runs modally.
            if (command < 0xF000u) {
                platform::PostMessage(m_window, WM_SYSCOMMAND, wParam);
                return TRUE;
            }
            return FALSE;  // moving, minimising: the system's
        }
        case WM_CLOSE:
            Deliver(WM_SYSCOMMAND, SC_CLOSE);
            return TRUE;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The window's own bars (a scroll bar control would name itself in lParam).
            if (lParam != 0) return FALSE;
            m_pFit->OnScroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
            return TRUE;
        case kShowFocus:
            m_pFit->ShowControl(::GetFocus());
            return TRUE;
        case WM_NOTIFY:
            // The tool tip of the item chosen in a box, as GetCurSel sees it.
            return m_pToolTips->Answer(lParam, [this](HWND combo) {
                const Control* control = ComboOf(combo);
                return control != nullptr ? GetCurSel(control->tmpl->id) : CB_ERR;
            });
        default:
            return FALSE;
    }
}

void Win32DialogView::OnCommand(int id, UINT code) {
    Control* control = Find(id);
    if (control != nullptr && control->tmpl->kind == ControlKind::ComboBox) {
        OnComboNotice(*control, code);
        return;
    }
    if (control != nullptr && code == EN_CHANGE && !m_bSettingText) OnUserChange(*control);
    if (code != BN_CLICKED) return;
    if (control != nullptr && control->tmpl->kind == ControlKind::CheckBox) OnUserChange(*control);
    // Enter and Esc name buttons that may be grey; a grey button takes no press.
    if (control != nullptr && !IsWindowEnabled(control->hwnd)) return;
    if (control == nullptr && id != IDOK && id != IDCANCEL) return;
    Deliver(WM_COMMAND, MakeCommandWParam(id, BN_CLICKED));
}

void Win32DialogView::OnUserChange(const Control& control) {
    m_pMarks->Set(control.hwnd, ControlMark::None, {});
}

void Win32DialogView::OnComboNotice(Control& control, UINT code) {
    switch (code) {
        case CBN_EDITCHANGE:
            if (m_bSettingText) break;
            control.selectionValid = false;  // typed: no item is chosen
            OnUserChange(control);
            break;
        case CBN_SELCHANGE:
            control.selectionValid = true;
            // Moving through an open list is no choice yet; the list's closing decides.
            if (SendMessageW(control.hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0) {
                control.choicePending = true;
                break;
            }
            control.choicePending = false;
            OnUserChange(control);
            Deliver(WM_COMMAND, MakeCommandWParam(control.tmpl->id, CBN_SELCHANGE));
            break;
        case CBN_SELENDCANCEL:
            control.choicePending = false;
            break;
        case CBN_CLOSEUP:
            PostMessageW(m_hwnd, kDeliverChoice, static_cast<WPARAM>(control.tmpl->id), 0);
            break;
        default:
            break;
    }
}

void Win32DialogView::Deliver(uint32_t msg, uintptr_t wParam) const {
    // Copied first: the handler may destroy this view.
    const WindowHandle window = m_window;
    platform::SendMessage(window, msg, wParam);
}

// ---- Keys and the wheel, before the dialog manager ----

Win32DialogView::Control* Win32DialogView::ComboOf(HWND window) {
    for (Control& control : m_controls) {
        if (control.tmpl->kind != ControlKind::ComboBox) continue;
        if (window == control.hwnd || IsChild(control.hwnd, window)) return &control;
    }
    return nullptr;
}

bool Win32DialogView::FocusIsIn(const Control& control) const {
    HWND focus = ::GetFocus();
    return focus != nullptr && (focus == control.hwnd || IsChild(control.hwnd, focus));
}

bool Win32DialogView::OnWheel(const MSG& message) {
    const Control* combo = ComboOf(message.hwnd);
    if (!m_pFit->Scrolls()) {
        // A box under the pointer without the focus keeps its value.
        return combo != nullptr && !FocusIsIn(*combo);
    }
    // The form scrolls: the wheel goes by where the pointer is (in the message, in screen
    // coordinates), not by the focus. A box under it turns with the focus; a pane that scrolls
    // itself (the log) scrolls; elsewhere on the dialog the form scrolls.
    const POINT pointer{static_cast<short>(LOWORD(message.lParam)),
                        static_cast<short>(HIWORD(message.lParam))};
    HWND under = WindowFromPoint(pointer);
    if (under != m_hwnd && !IsChild(m_hwnd, under)) return false;
    const Control* comboUnder = ComboOf(under);
    if (comboUnder != nullptr && FocusIsIn(*comboUnder)) return false;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(under, GWL_STYLE));
    if (comboUnder == nullptr && under != m_hwnd && (style & WS_VSCROLL) != 0) {
        if (under != message.hwnd)
            SendMessageW(under, WM_MOUSEWHEEL, message.wParam, message.lParam);
        return under != message.hwnd;
    }
    m_pFit->OnWheel(GET_WHEEL_DELTA_WPARAM(message.wParam));
    return true;
}

bool Win32DialogView::PreTranslate(MSG& message) {
    if (message.message == WM_MOUSEWHEEL) return OnWheel(message);
    // A key may move the focus (Tab, arrows, a mnemonic): once it has, the focus is shown.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && m_pFit->Scrolls())
        PostMessageW(m_hwnd, kShowFocus, 0, 0);
    if (message.message != WM_KEYDOWN) return false;
    if (message.wParam != VK_ESCAPE && message.wParam != VK_RETURN) return false;
    Control* combo = ComboOf(::GetFocus());
    if (combo != nullptr && SendMessageW(combo->hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0) {
        // The open list's keys: Esc closes it unchanged, Enter takes the item.
        if (message.wParam == VK_ESCAPE) combo->choicePending = false;
        SendMessageW(combo->hwnd, CB_SHOWDROPDOWN, FALSE, 0);
        return true;
    }
    if (message.wParam == VK_RETURN) {
        // Enter presses the push button that has the focus, however it got there; elsewhere
        // the dialog manager presses the default button.
        const int focused = GetFocus();
        const Control* button = Find(focused);
        if (button == nullptr || button->tmpl->kind != ControlKind::PushButton) return false;
        OnCommand(focused, BN_CLICKED);
        return true;
    }
    // Esc is Quit wherever the focus is (a multi-line edit would otherwise take it). With Quit
    // grey it is refused as the close box is: the dialog gets the close box's command, which
    // it refuses (and may say why) instead of a press of a grey button.
    if (HasControl(IDCANCEL) && !IsEnabled(IDCANCEL)) {
        Deliver(WM_SYSCOMMAND, SC_CLOSE);
    } else {
        OnCommand(IDCANCEL, BN_CLICKED);
    }
    return true;
}

}  // namespace platform
