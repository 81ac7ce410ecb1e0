/*
 * Plays a dialog's user from whatever thread calls it, by running a small lambda on the dialog's
 * window thread and bringing the answer back in a local variable. The public methods go through
 * Run, which finds the dialog, checks that its view is a headless one and passes that view to the
 * lambda. The local holds the neutral value beforehand, so that is what the caller gets when the
 * lambda does not run. Nothing is remembered between calls: with a template ID, two calls in a row
 * can reach different dialogs.
 */
#include "platform/headless/HeadlessDialogUser.h"

#include "platform/dialog/CDialog.h"
#include "platform/headless/HeadlessDialogView.h"

namespace platform {

// The result says only that fn ran, not that the view accepted the action; callers take that from
// their own variable. The lambdas capture locals by reference, which works because the call waits
// until the window thread has finished with them.
bool HeadlessDialogUser::Run(const std::function<void(HeadlessDialogView&)>& fn) const {
    bool ran = false;
    const auto act = [&](CDialog* dialog) {
        // Null when the dialog found by template ID was destroyed before this step got its turn on
        // the window thread.
        if (dialog == nullptr) return;
        // The cast gives null both for a dialog without a view and for a view of another backend,
        // so both end with false.
        auto* view = dynamic_cast<HeadlessDialogView*>(dialog->GetView());
        if (view == nullptr) return;
        fn(*view);
        ran = true;
    };
    // A dialog named by object is used directly, without a lookup, so the object itself must still
    // exist when the call is made.
    if (m_pDialog != nullptr) {
        m_pDialog->InvokeOnWindowThread([&] { act(m_pDialog); });
        return ran;
    }
    // The lookup and the action form one step on the window thread of the dialog found, where
    // it is destroyed, so that it cannot go away in between.
    const WindowHandle window = CDialog::FindCreatedWindow(m_nTemplateId);
    if (window == kNoWindow) return false;
    Ui().InvokeFor(window, [&] { act(CDialog::FromWindow(window)); });
    return ran;
}

bool HeadlessDialogUser::Click(int id, bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.Click(id, post); });
    return done;
}

bool HeadlessDialogUser::Type(int id, const std::string& text) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.Type(id, text); });
    return done;
}

bool HeadlessDialogUser::Retype(int id, const std::string& text) {
    bool done = false;
    // Selecting and typing share one step, so no other work of the window thread can move the
    // selection in between. With "12" in the field, 0 to -1 selects both characters and typing "5"
    // leaves "5". If Type refuses, the text stays but remains selected.
    Run([&](HeadlessDialogView& view) {
        view.SetSel(id, 0, -1);
        done = view.Type(id, text);
    });
    return done;
}

bool HeadlessDialogUser::SelectItem(int id, int index, bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.SelectItem(id, index, post); });
    return done;
}

bool HeadlessDialogUser::PressEnter(bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.PressEnter(post); });
    return done;
}

bool HeadlessDialogUser::PressEsc(bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.PressEsc(post); });
    return done;
}

bool HeadlessDialogUser::ClickCloseBox(bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.ClickCloseBox(post); });
    return done;
}

bool HeadlessDialogUser::ChooseSystemMenuItem(uint32_t command, bool post) {
    bool done = false;
    Run([&](HeadlessDialogView& view) { done = view.ChooseSystemMenuItem(command, post); });
    return done;
}

bool HeadlessDialogUser::IsVisible() const {
    bool visible = false;
    Run([&](HeadlessDialogView& view) { visible = view.IsVisible(); });
    return visible;
}

bool HeadlessDialogUser::HasControl(int id) const {
    bool has = false;
    Run([&](HeadlessDialogView& view) { has = view.HasControl(id); });
    return has;
}

std::string HeadlessDialogUser::Text(int id) const {
    std::string text;
    Run([&](HeadlessDialogView& view) { text = view.GetText(id); });
    return text;
}

bool HeadlessDialogUser::IsEnabled(int id) const {
    bool enabled = false;
    Run([&](HeadlessDialogView& view) { enabled = view.IsEnabled(id); });
    return enabled;
}

int HeadlessDialogUser::Check(int id) const {
    int check = 0;
    Run([&](HeadlessDialogView& view) { check = view.GetCheck(id); });
    return check;
}

std::vector<std::string> HeadlessDialogUser::Items(int id) const {
    std::vector<std::string> items;
    // The list is copied on the window thread, so later changes to the combo box do not show in
    // it.
    Run([&](HeadlessDialogView& view) { items = view.Items(id); });
    return items;
}

std::string HeadlessDialogUser::ItemToolTip(int id, int index) const {
    std::string tip;
    Run([&](HeadlessDialogView& view) { tip = view.ItemToolTip(id, index); });
    return tip;
}

ControlMark HeadlessDialogUser::Mark(int id) const {
    ControlMark mark = ControlMark::None;
    Run([&](HeadlessDialogView& view) { mark = view.GetMark(id); });
    return mark;
}

std::string HeadlessDialogUser::MarkToolTip(int id) const {
    std::string tip;
    Run([&](HeadlessDialogView& view) { tip = view.MarkToolTip(id); });
    return tip;
}

int HeadlessDialogUser::CurSel(int id) const {
    // -1 is also what a combo box without a selected item reports, so the caller cannot tell that
    // from a missing view.
    int index = -1;
    Run([&](HeadlessDialogView& view) { index = view.GetCurSel(id); });
    return index;
}

int HeadlessDialogUser::FocusId() const {
    int id = 0;
    Run([&](HeadlessDialogView& view) { id = view.GetFocus(); });
    return id;
}

int HeadlessDialogUser::Limit(int id) const {
    int limit = 0;
    Run([&](HeadlessDialogView& view) { limit = view.GetLimitText(id); });
    return limit;
}

std::pair<int, int> HeadlessDialogUser::Selection(int id) const {
    std::pair<int, int> selection{0, 0};
    Run([&](HeadlessDialogView& view) { selection = view.GetSel(id); });
    return selection;
}

std::vector<SystemMenuItem> HeadlessDialogUser::SystemMenu() const {
    std::vector<SystemMenuItem> menu;
    Run([&](HeadlessDialogView& view) { menu = view.SystemMenu(); });
    return menu;
}

const IconResource* HeadlessDialogUser::Icon(bool big) const {
    // The pointer is handed out, not a copy of the icon, so the icon must still exist when the
    // caller uses it.
    const IconResource* icon = nullptr;
    Run([&](HeadlessDialogView& view) { icon = view.Icon(big); });
    return icon;
}

}  // namespace platform
