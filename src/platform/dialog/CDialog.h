#pragma once
// A dialog built from a dialog template: its window (on the installed window system), its
// view (controls, made by the installed view factory), its message map, data exchange,
// timers and system menu.
//
// Lifecycle: Create (or DoModal) makes the window and view on the window thread, runs
// OnInitDialog there, gives the focus to the first tab stop when OnInitDialog returns true,
// then shows the dialog (WM_SHOWWINDOW, show = true). EndDialog records the result, hides the
// dialog and ends DoModal. DestroyWindow (also run by DoModal on its way out and by the
// destructor) destroys the window: from then on no handler of this dialog runs, pending sends
// to it return undelivered, and control operations do nothing. A derived class whose handlers
// use its own members calls DestroyWindow in its destructor, before those members go.
//
// Threads: message handlers, OnInitDialog and DoDataExchange run on the window thread. Every
// public operation may be called from any thread; control operations are carried to the
// window thread and wait there (see CWnd). No lock is held while waiting for the window thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Kernel.h"
#include "platform/Window.h"
#include "platform/dialog/CDataExchange.h"
#include "platform/dialog/CMenu.h"
#include "platform/dialog/CWnd.h"
#include "platform/dialog/DialogConstants.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/DialogView.h"
#include "platform/dialog/MessageMap.h"

class CDialog : public CWnd, public platform::MessageHandler {
public:
    // The dialog of resource template templateId (a missing template makes Create fail).
    explicit CDialog(int templateId);
    // A dialog of a template held elsewhere, which must outlive the dialog.
    explicit CDialog(const platform::DialogTemplate* dialogTemplate);
    ~CDialog() override;

    // Creates and shows the dialog, then waits until EndDialog (or until the window is
    // destroyed), destroys the window and returns EndDialog's result (IDCANCEL when the window
    // went away without it). -1 when the dialog could not be created. On the window thread it
    // keeps handling messages while it waits.
    intptr_t DoModal();
    // Creates and shows the dialog without waiting; false when it could not be created or
    // already exists. End it with DestroyWindow.
    bool Create();
    void DestroyWindow();
    // Ends the dialog: DoModal returns result. Callable from handlers and from any thread.
    void EndDialog(intptr_t result);
    // True from EndDialog (or DestroyWindow) until the next Create.
    bool IsEnded() const { return m_bEnded.load(); }

    // Runs DoDataExchange: false (load) puts members into controls, true (save) reads them
    // back and validates; false when a validation failed.
    bool UpdateData(bool saveAndValidate = true);

    // The system menu, for appending entries; nullptr when the template has no system menu or
    // the window does not exist. revert true: no menu is returned (restoring is not offered).
    CMenu* GetSystemMenu(bool revert);

    // Timer id of this dialog: WM_TIMER with wParam id every periodMs on the window thread.
    bool SetTimer(uintptr_t id, uint32_t periodMs);
    bool KillTimer(uintptr_t id);

    int GetTemplateId() const { return m_nTemplateId; }
    const platform::DialogTemplate* GetTemplate() const { return m_pTemplate; }
    platform::WindowHandle GetWindowHandle() const { return m_hWnd.load(); }

    // Runs fn on this dialog's window thread and waits (at once when called there); false
    // when fn did not run. The thread is the one its window lives on, also once the window
    // is destroyed, so that what the dialog does on a window thread never runs on two at once.
    bool InvokeOnWindowThread(const std::function<void()>& fn) const;
    // Runs fn with the view on the window thread and waits; false when there is no view.
    bool RunOnView(const std::function<void(platform::DialogView&)>& fn) const;
    // The view; window thread only, nullptr while the window does not exist.
    platform::DialogView* GetView() const { return m_pView.get(); }
    // The control object of control id (of the class that fits its kind: CButton, CEdit,
    // CComboBox or CWnd), nullptr for IDC_STATIC and IDs the template does not have.
    CWnd* FindControl(int id) const;

    // The most recently created dialog of template templateId whose window still exists, or
    // nullptr. The dialog may be used only on its own window thread (where it is destroyed):
    // with one window thread, there; with several, see FindCreatedWindow.
    static CDialog* FindCreated(int templateId);
    // The window of that dialog (kNoWindow for none), from any thread; FromWindow on that
    // window's thread then gives the dialog, as long as it exists.
    static platform::WindowHandle FindCreatedWindow(int templateId);
    static CDialog* FromWindow(platform::WindowHandle window);

    // Window thread: dispatches through the message map, else DefWindowProc.
    intptr_t HandleMessage(const platform::Message& message) final;

protected:
    virtual const MessageMap& GetMessageMap() const;
    virtual void DoDataExchange(CDataExchange* pDX);
    // Runs the data exchange in the load direction; returns true (focus to the first tab
    // stop). Overrides call it first.
    virtual bool OnInitDialog();
    // The defaults for IDOK (UpdateData(true), then EndDialog(IDOK)) and IDCANCEL
    // (EndDialog(IDCANCEL)).
    virtual void OnOK();
    virtual void OnCancel();
    // Default processing of any message without a map entry.
    virtual intptr_t DefWindowProc(const platform::Message& message);

    // The default handlers that mapped handlers pass a message on to.
    void OnTimer(uintptr_t timerId);
    void OnShowWindow(bool show, uint32_t status);
    // SC_CLOSE (close box) becomes IDCANCEL, unless button IDCANCEL exists and is disabled.
    void OnSysCommand(uint32_t command, intptr_t lParam);

private:
    bool CreateOnWindowThread();
    void DestroyOnWindowThread();
    void WaitUntilEnded(platform::WindowHandle window);
    void CreateControlObjects();
    void FocusFirstTabStop();

    const int m_nTemplateId;
    const platform::DialogTemplate* const m_pTemplate;
    std::map<int, std::unique_ptr<CWnd>> m_controls;  // immutable after construction
    CMenu m_systemMenu;

    std::atomic<platform::WindowHandle> m_hWnd{platform::kNoWindow};
    // The window the dialog last had, kept once it is destroyed: it names its window thread.
    std::atomic<platform::WindowHandle> m_homeWindow{platform::kNoWindow};
    std::unique_ptr<platform::DialogView> m_pView;  // window thread only
    std::atomic<bool> m_bEnded{false};
    std::atomic<intptr_t> m_nModalResult{IDCANCEL};
};
