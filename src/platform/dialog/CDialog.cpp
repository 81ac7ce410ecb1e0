#include "platform/dialog/CDialog.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/dialog/CButton.h"
#include "platform/dialog/CComboBox.h"
#include "platform/dialog/CEdit.h"
#include "res/Resources.h"

using platform::DialogView;
using platform::Message;
using platform::Ui;

namespace {

// Dialogs whose window exists, oldest first. Each dialog adds and removes itself on its own
// window thread; with several window threads, several do so at once.
struct CreatedDialogs {
    std::mutex mutex;
    std::vector<CDialog*> dialogs;  // guarded by mutex

    // The newest dialog of the template, or nullptr. Needs the mutex.
    CDialog* NewestOf(int templateId) const {
        const auto it = std::find_if(dialogs.rbegin(), dialogs.rend(), [&](const CDialog* dialog) {
            return dialog->GetTemplateId() == templateId;
        });
        return it != dialogs.rend() ? *it : nullptr;
    }
};

CreatedDialogs& Created() {
    static CreatedDialogs created;
    return created;
}

std::unique_ptr<CWnd> MakeControlObject(platform::ControlKind kind) {
    switch (kind) {
        case platform::ControlKind::PushButton:
        case platform::ControlKind::CheckBox:
            return std::make_unique<CButton>();
        case platform::ControlKind::Edit:
            return std::make_unique<CEdit>();
        case platform::ControlKind::ComboBox:
            return std::make_unique<CComboBox>();
        default:
            return std::make_unique<CWnd>();
    }
}

}  // namespace

CDialog::CDialog(int templateId) : CDialog(res::FindDialogTemplate(templateId)) {}

// A null template is accepted here: the dialog gets template ID 0 and no control objects, and
// Create later returns false.
CDialog::CDialog(const platform::DialogTemplate* dialogTemplate)
    : m_nTemplateId(dialogTemplate != nullptr ? dialogTemplate->id : 0),
      m_pTemplate(dialogTemplate),
      m_systemMenu(*this) {
    // Attaching the dialog to itself lets the inherited CWnd operations, such as SetWindowText,
    // work on the dialog through the same path as on a control.
    Attach(this, DialogView::kDialogItself);
    CreateControlObjects();
}

CDialog::~CDialog() {
    DestroyWindow();
}

void CDialog::CreateControlObjects() {
    if (m_pTemplate == nullptr) return;
    for (const platform::ControlTemplate& control : m_pTemplate->controls) {
        // For a repeated ID the first template entry wins, so FindControl has one answer per ID.
        if (control.id == IDC_STATIC || m_controls.count(control.id) != 0) continue;
        std::unique_ptr<CWnd> object = MakeControlObject(control.kind);
        object->Attach(this, control.id);
        m_controls.emplace(control.id, std::move(object));
    }
}

CWnd* CDialog::FindControl(int id) const {
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second.get() : nullptr;
}

CDialog* CDialog::FindCreated(int templateId) {
    CreatedDialogs& created = Created();
    std::lock_guard lock(created.mutex);
    return created.NewestOf(templateId);
}

platform::WindowHandle CDialog::FindCreatedWindow(int templateId) {
    // A listed dialog is alive: it leaves the list, under the lock, before it can go.
    CreatedDialogs& created = Created();
    std::lock_guard lock(created.mutex);
    const CDialog* dialog = created.NewestOf(templateId);
    return dialog != nullptr ? dialog->GetWindowHandle() : platform::kNoWindow;
}

CDialog* CDialog::FromWindow(platform::WindowHandle window) {
    if (window == platform::kNoWindow) return nullptr;
    CreatedDialogs& created = Created();
    std::lock_guard lock(created.mutex);
    const auto it =
        std::find_if(created.dialogs.begin(), created.dialogs.end(),
                     [&](const CDialog* dialog) { return dialog->m_hWnd.load() == window; });
    return it != created.dialogs.end() ? *it : nullptr;
}

bool CDialog::InvokeOnWindowThread(const std::function<void()>& fn) const {
    return Ui().InvokeFor(m_homeWindow.load(), fn);
}

bool CDialog::RunOnView(const std::function<void(DialogView&)>& fn) const {
    bool ran = false;
    InvokeOnWindowThread([&] {
        if (m_pView != nullptr) {
            fn(*m_pView);
            ran = true;
        }
    });
    return ran;
}

intptr_t CDialog::DoModal() {
    if (!Create()) return -1;
    WaitUntilEnded(m_hWnd.load());
    DestroyWindow();
    // Teardown leaves m_nModalResult alone, so EndDialog's value is still there after
    // DestroyWindow.
    return m_nModalResult.load();
}

void CDialog::WaitUntilEnded(platform::WindowHandle window) {
    // The window thread keeps handling messages (it runs this dialog); another thread sleeps.
    // EndDialog and the window's destruction (also behind our back) wake the wait.
    Ui().WaitPumpingFor(
        window, [&] { return m_bEnded.load() || !Ui().IsWindow(window); }, platform::kInfinite);
}

bool CDialog::Create() {
    if (m_pTemplate == nullptr) return false;
    bool created = false;
    // A dialog created again stays on the thread it had: its window is made on it.
    InvokeOnWindowThread([&] { created = CreateOnWindowThread(); });
    return created;
}

bool CDialog::CreateOnWindowThread() {
    if (m_hWnd.load() != platform::kNoWindow) return false;
    const platform::WindowHandle window = Ui().CreateWindow(this);
    if (window == platform::kNoWindow) return false;
    m_pView = platform::ViewFactory().CreateView(*m_pTemplate, window);
    if (m_pView == nullptr) {
        Ui().DestroyWindow(window);
        return false;
    }
    m_bEnded.store(false);
    m_nModalResult.store(IDCANCEL);
    m_hWnd.store(window);
    m_homeWindow.store(window);
    {
        CreatedDialogs& created = Created();
        std::lock_guard lock(created.mutex);
        created.dialogs.push_back(this);
    }

    if (OnInitDialog()) FocusFirstTabStop();
    // OnInitDialog may have ended or destroyed the dialog already.
    if (m_pView != nullptr && !m_bEnded.load()) {
        m_pView->Show();
        Ui().SendMessage(window, platform::WM_SHOWWINDOW, 1, 0);
    }
    return true;
}

void CDialog::FocusFirstTabStop() {
    // OnInitDialog can return true after destroying the window, which leaves no view to focus.
    if (m_pView == nullptr) return;
    for (const platform::ControlTemplate& control : m_pTemplate->controls) {
        // Template order decides. A disabled tab stop is passed over, and if none qualifies the
        // focus is left as it is.
        if ((control.style & platform::kStyleTabStop) != 0 && control.id != IDC_STATIC &&
            m_pView->IsEnabled(control.id)) {
            m_pView->SetFocus(control.id);
            return;
        }
    }
}

void CDialog::DestroyWindow() {
    // Never created (or already destroyed): nothing to do, and no window system needed.
    if (m_hWnd.load() == platform::kNoWindow) return;
    if (!InvokeOnWindowThread([this] { DestroyOnWindowThread(); })) {
        // The window thread is gone (shutting down): nothing can run there any more.
        DestroyOnWindowThread();
    }
}

void CDialog::DestroyOnWindowThread() {
    const platform::WindowHandle window = m_hWnd.exchange(platform::kNoWindow);
    if (window != platform::kNoWindow) Ui().DestroyWindow(window);
    {
        CreatedDialogs& created = Created();
        std::lock_guard lock(created.mutex);
        std::erase(created.dialogs, this);
    }
    if (m_pView != nullptr) {
        m_pView->Close();
        m_pView.reset();
    }
    m_bEnded.store(true);
    platform::WakeWaiters(window);
}

void CDialog::EndDialog(intptr_t result) {
    m_nModalResult.store(result);
    RunOnView([](DialogView& view) { view.Close(); });
    m_bEnded.store(true);
    platform::WakeWaiters(m_hWnd.load());
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.Failed();
}

CMenu* CDialog::GetSystemMenu(bool revert) {
    if (revert || m_pTemplate == nullptr || (m_pTemplate->style & platform::kDialogSysMenu) == 0 ||
        m_hWnd.load() == platform::kNoWindow) {
        return nullptr;
    }
    return &m_systemMenu;
}

bool CDialog::SetTimer(uintptr_t id, uint32_t periodMs) {
    bool started = false;
    InvokeOnWindowThread([&] {
        const platform::WindowHandle window = m_hWnd.load();
        started = window != platform::kNoWindow && Ui().SetTimer(window, id, periodMs);
    });
    return started;
}

bool CDialog::KillTimer(uintptr_t id) {
    bool stopped = false;
    InvokeOnWindowThread([&] {
        const platform::WindowHandle window = m_hWnd.load();
        stopped = window != platform::kNoWindow && Ui().KillTimer(window, id);
    });
    return stopped;
}

intptr_t CDialog::HandleMessage(const Message& message) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        // The first match ends the dispatch, so a map entry for a click on IDOK replaces the
        // default OnOK call unless its handler makes that call itself.
        if (entry.Matches(message)) return entry.handler(*this, message);
    }
    return DefWindowProc(message);
}

const MessageMap& CDialog::GetMessageMap() const {
    static const MessageMap empty;
    return empty;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // A failed validation leaves the dialog open.
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

intptr_t CDialog::DefWindowProc(const Message& message) {
    // Only the command ID and code are looked at, so IDOK and IDCANCEL clicks work even if the
    // template has no such buttons.
    if (message.msg == platform::WM_COMMAND &&
        CommandCode(message.wParam) == platform::BN_CLICKED) {
        const int id = CommandId(message.wParam);
        if (id == IDOK) OnOK();
        if (id == IDCANCEL) OnCancel();
    } else if (message.msg == platform::WM_SYSCOMMAND) {
        OnSysCommand(static_cast<uint32_t>(message.wParam), message.lParam);
    }
    return 0;
}

void CDialog::OnTimer(uintptr_t) {}

void CDialog::OnShowWindow(bool, uint32_t) {}

void CDialog::OnSysCommand(uint32_t command, intptr_t) {
    // The mask drops the low four bits: 0xF063 becomes 0xF060 and still counts as SC_CLOSE.
    if ((command & 0xFFF0u) != SC_CLOSE) return;
    CWnd* cancel = FindControl(IDCANCEL);
    if (cancel != nullptr && !cancel->IsWindowEnabled()) return;
    // Sent through HandleMessage rather than straight to OnCancel, so a map entry for IDCANCEL
    // also handles the close box. The wParam is 2: code 0 in the high word, ID 2 in the low.
    HandleMessage({platform::WM_COMMAND, MakeCommandWParam(IDCANCEL, platform::BN_CLICKED), 0});
}
