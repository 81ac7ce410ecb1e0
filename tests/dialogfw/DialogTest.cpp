/*
 * Drives the dialog classes through a headless window system and checks what their handlers,
 * controls and return values do. TestDlg counts the calls that reach it, and HeadlessDialogUser
 * plays the person at the screen, so a test acts through one and reads the result from the other.
 * Handlers belong on the window thread while the test body runs on its own, which is why the
 * shared counters are atomic and the timer list has a mutex. Two further tests call controls from
 * worker threads, one of them across the destruction of the window.
 */
#include "platform/dialog/CDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "platform/dialog/CButton.h"
#include "platform/dialog/CComboBox.h"
#include "platform/dialog/CEdit.h"
#include "platform/headless/HeadlessDialogUser.h"
#include "platform/headless/HeadlessDialogView.h"

namespace dialogtest {
namespace {

using platform::HeadlessDialogUser;
using platform::Ui;

constexpr uint32_t kRxMessage = platform::WM_USER + 101;
constexpr uint32_t kAboutCommand = 16;

// A dialog that records what reaches its handlers, and on which thread.
class TestDlg : public CDialog {
public:
    explicit TestDlg(int templateId = 900, bool sysMenu = true)
        : CDialog(&TestTemplate(templateId, sysMenu)) {}
    // Destroys the window while the members and overrides of this class still exist; in the base
    // destructor they would already be gone.
    ~TestDlg() override { DestroyWindow(); }

    CEdit m_editKey;
    CComboBox m_combo;
    CButton m_check;
    std::string m_strKey = "abc";

    // Written by handlers and read by the test thread while the dialog runs, hence atomic.
    std::atomic<int> clicks{0}, checkClicks{0}, oks{0}, cancels{0}, rx{0}, offThread{0};
    // aboutResult starts at -100, a value no test expects from DoModal, so a change shows that the
    // nested dialog has returned.
    std::atomic<int> initsBeforeShow{0}, shows{0}, aboutResult{-100};
    std::function<void()> onButton;  // runs inside the button's handler

    // Hands out a copy made under the lock, so a caller can walk it while further ticks are
    // appended.
    std::vector<uintptr_t> Timers() const {
        std::lock_guard lock(m_mutex);
        return m_timers;
    }

protected:
    const MessageMap& GetMessageMap() const override {
        // Built on first use and shared by all instances, the nested About dialog included; it
        // holds member pointers, not objects.
        static const MessageMap map = {
            MapBnClicked(kButtonId, &TestDlg::OnButton),
            MapBnClicked(kCheckId, &TestDlg::OnCheck),
            MapTimer(&TestDlg::OnTimer),
            MapShowWindow(&TestDlg::OnShowWindow),
            MapMessage(kRxMessage, &TestDlg::OnRx),
            MapSysCommand(&TestDlg::OnSysCommand),
        };
        return map;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kEditId, m_editKey);
        DDX_Control(pDX, kComboId, m_combo);
        DDX_Control(pDX, kCheckId, m_check);
        DDX_Text(pDX, kEditId, m_strKey);
        // Works in both directions: on load it gives the edit its limit of 10, on save it makes
        // UpdateData fail for longer text.
        DDV_MaxChars(pDX, m_strKey, 10);
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        Note();
        // Counts only while no show has been seen, so a value of 1 proves that initialisation came
        // first.
        if (shows == 0) ++initsBeforeShow;
        return true;
    }
    // Saving does not end this dialog, as in the program's main form.
    void OnOK() override {
        Note();
        ++oks;
    }
    void OnCancel() override {
        Note();
        ++cancels;
        CDialog::OnCancel();
    }

private:
    void Note() {
        // Only counts, so that a call on the wrong thread shows up when the test body compares
        // offThread with 0.
        if (!Ui().IsWindowThread()) ++offThread;
    }
    void OnButton() {
        Note();
        ++clicks;
        if (onButton) onButton();
    }
    void OnCheck() { ++checkClicks; }
    void OnTimer(uintptr_t id) {
        Note();
        {
            // The lock covers just the append and is released before the base class handler runs.
            std::lock_guard lock(m_mutex);
            m_timers.push_back(id);
        }
        CDialog::OnTimer(id);
    }
    void OnShowWindow(bool show, uint32_t status) {
        Note();
        if (show) ++shows;
        CDialog::OnShowWindow(show, status);
    }
    intptr_t OnRx(uintptr_t wParam, intptr_t) {
        Note();
        ++rx;
        // The answer depends on the argument, so 41 coming back as 42 shows that both the
        // parameter and the result made the trip.
        return static_cast<intptr_t>(wParam) + 1;
    }
    void OnSysCommand(uint32_t command, intptr_t lParam) {
        Note();
        // The low four bits of a system command are reserved for the system and masked off: 0x10
        // to 0x1F all match kAboutCommand, which is 0x10.
        if ((command & 0xFFF0u) == kAboutCommand) {
            TestDlg about(901);
            // Blocks this handler until the nested dialog ends, so aboutResult changes only after
            // that.
            aboutResult = static_cast<int>(about.DoModal());
            return;
        }
        CDialog::OnSysCommand(command, lParam);
    }

    mutable std::mutex m_mutex;
    std::vector<uintptr_t> m_timers;
};

TEST_F(DialogTest, CreateRunsInitDataExchangeAndShowOnTheWindowThread) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);
    EXPECT_TRUE(user.IsVisible());
    // Together with the single show below, this fixes the order: initialised once, then shown
    // once.
    EXPECT_EQ(dlg.initsBeforeShow, 1);
    EXPECT_EQ(dlg.shows, 1);
    EXPECT_EQ(dlg.offThread, 0);
    EXPECT_EQ(user.Text(platform::DialogView::kDialogItself), "Test");
    // Load-direction exchange: the member's text and the input limit reach the edit.
    EXPECT_EQ(user.Text(kEditId), "abc");
    EXPECT_EQ(dlg.m_editKey.GetLimitText(), 10);
    EXPECT_EQ(user.FocusId(), 1);  // first tab stop
    EXPECT_FALSE(dlg.Create());    // already created

    // No template has this id, so Create fails and DoModal returns -1 without running a dialog.
    CDialog noTemplate(12345);
    EXPECT_FALSE(noTemplate.Create());
    EXPECT_EQ(noTemplate.DoModal(), -1);
}

TEST_F(DialogTest, ClicksReachTheMapAndDisabledButtonsTakeNone) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);

    EXPECT_TRUE(user.Click(kButtonId));
    EXPECT_EQ(dlg.clicks, 1);
    dlg.GetDlgItem(kButtonId)->EnableWindow(false);
    EXPECT_FALSE(dlg.GetDlgItem(kButtonId)->IsWindowEnabled());
    EXPECT_FALSE(user.Click(kButtonId));
    // Still 1: the refused click did not reach the handler.
    EXPECT_EQ(dlg.clicks, 1);
    dlg.GetDlgItem(kButtonId)->EnableWindow(true);
    EXPECT_TRUE(user.Click(kButtonId));
    EXPECT_EQ(dlg.clicks, 2);

    // An automatic check box toggles before its handler runs; SetCheck takes any non-zero
    // value as checked.
    EXPECT_TRUE(user.Click(kCheckId));
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(user.Click(kCheckId));
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_UNCHECKED);
    // One for each click, whether it set or cleared the mark.
    EXPECT_EQ(dlg.checkClicks, 2);
    dlg.m_check.SetCheck(5);
    EXPECT_EQ(user.Check(kCheckId), BST_CHECKED);

    EXPECT_FALSE(user.Click(kEditId));  // not a button
    EXPECT_FALSE(user.Click(12345));    // no such control
    // The template does hold a label with the id -1, but that id is shared by labels in general
    // and finds no control.
    EXPECT_EQ(dlg.GetDlgItem(IDC_STATIC), nullptr);
    EXPECT_EQ(dlg.offThread, 0);
}

TEST_F(DialogTest, OkAndCancelRouteToTheirVirtuals) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);

    // Enter in an edit and a click on button 1 reach OnOK; this dialog stays open.
    dlg.m_editKey.SetFocus();
    EXPECT_TRUE(user.PressEnter());
    EXPECT_TRUE(user.Click(IDOK));
    // One from Enter and one from the click.
    EXPECT_EQ(dlg.oks, 2);
    EXPECT_FALSE(dlg.IsEnded());
    // Enter on a focused push button presses that button.
    dlg.GetDlgItem(kButtonId)->SetFocus();
    EXPECT_TRUE(user.PressEnter());
    EXPECT_EQ(dlg.clicks, 1);
    // Unchanged, so Enter went to the focused button and not to the default one.
    EXPECT_EQ(dlg.oks, 2);

    // With Cancel greyed, neither Esc nor the close box leaves the dialog.
    dlg.GetDlgItem(IDCANCEL)->EnableWindow(false);
    EXPECT_FALSE(user.PressEsc());
    // The click itself is accepted, yet the count below shows that OnCancel was not called.
    EXPECT_TRUE(user.ClickCloseBox());
    EXPECT_EQ(dlg.cancels, 0);
    EXPECT_FALSE(dlg.IsEnded());

    dlg.GetDlgItem(IDCANCEL)->EnableWindow(true);
    EXPECT_TRUE(user.ClickCloseBox());
    // OnCancel calls the base class, which ends the dialog; OnOK does not, which is why the
    // earlier presses left it open.
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_FALSE(user.IsVisible());
    EXPECT_EQ(dlg.offThread, 0);
}

TEST_F(DialogTest, DoModalReturnsTheEndResultAndPumpsWhenNested) {
    TestDlg dlg;
    std::atomic<intptr_t> result{-100};
    // DoModal returns only when the dialog ends, so it gets a thread of its own and this one is
    // free to play the user.
    std::thread modal([&] { result = dlg.DoModal(); });
    HeadlessDialogUser user(dlg);
    ASSERT_TRUE(WaitFor([&] { return user.IsVisible(); }));

    // The system menu item runs a nested modal dialog inside a handler on the window thread;
    // that dialog still takes clicks and ends.
    ASSERT_TRUE(dlg.GetSystemMenu(false) != nullptr);
    ASSERT_TRUE(dlg.GetSystemMenu(false)->AppendMenu(MF_SEPARATOR));
    ASSERT_TRUE(dlg.GetSystemMenu(false)->AppendMenu(MF_STRING, kAboutCommand, "About"));
    ASSERT_EQ(user.SystemMenu().size(), 2u);
    EXPECT_TRUE(user.SystemMenu()[0].separator);
    // The handler does not return before the About dialog ends, and it is this thread that ends
    // it, so the command is posted; waiting for it here would hang.
    EXPECT_TRUE(user.ChooseSystemMenuItem(kAboutCommand, /*post=*/true));
    // Found by template id because the nested dialog is a local variable of the handler, out of
    // reach from here.
    HeadlessDialogUser about(901);
    ASSERT_TRUE(WaitFor([&] { return about.IsVisible(); }));
    EXPECT_TRUE(about.Click(kButtonId));  // the nested dialog handles messages while modal
    ASSERT_TRUE(about.PressEsc());
    ASSERT_TRUE(WaitFor([&] { return dlg.aboutResult != -100; }));
    // Esc goes through OnCancel to the base class, which ends the dialog with IDCANCEL.
    EXPECT_EQ(dlg.aboutResult, IDCANCEL);
    EXPECT_FALSE(about.HasControl(kButtonId));  // destroyed on the way out of DoModal

    dlg.EndDialog(7);  // from this thread
    // After the join, result holds what DoModal returned.
    modal.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(dlg.GetWindowHandle(), platform::kNoWindow);

    TestDlg plain(902, false);
    ASSERT_TRUE(plain.Create());
    // The template lacks kDialogSysMenu, so there is no menu to extend.
    EXPECT_EQ(plain.GetSystemMenu(false), nullptr);
}

TEST_F(DialogTest, TimersAndUserMessagesReachTheirHandlersOnTheWindowThread) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.SetTimer(7, 5));
    // Two ticks show that the timer repeats and does not fire just once.
    ASSERT_TRUE(WaitFor([&] { return dlg.Timers().size() >= 2; }));
    EXPECT_TRUE(dlg.KillTimer(7));
    // The first call removed the timer, so there is nothing left to kill.
    EXPECT_FALSE(dlg.KillTimer(7));
    for (uintptr_t id : dlg.Timers())
        EXPECT_EQ(id, 7u);

    // A message sent from another thread, as the serial event thread does.
    std::optional<intptr_t> answer;
    std::thread sender([&] { answer = platform::SendMessage(dlg.GetSafeHwnd(), kRxMessage, 41); });
    // The join makes it valid to read answer, which is a plain variable written by the other
    // thread.
    sender.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(dlg.rx, 1);
    // Unmapped messages get the default processing.
    EXPECT_EQ(platform::SendMessage(dlg.GetSafeHwnd(), kRxMessage + 1, 1), 0);
    EXPECT_EQ(dlg.offThread, 0);
}

TEST_F(DialogTest, EditInputLimitAndDataExchangeBack) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);

    // Eleven characters against a limit of 10: the call succeeds, but the X is dropped.
    EXPECT_TRUE(user.Retype(kEditId, "0123456789X"));
    EXPECT_EQ(dlg.m_editKey.GetWindowText(), "0123456789");
    EXPECT_FALSE(user.Type(kEditId, "Y"));  // the eleventh character is refused
    EXPECT_EQ(user.Text(kEditId), "0123456789");
    // The limit counts characters, not bytes; typing replaces the selection.
    dlg.m_editKey.SetSel(2, 4);
    // Replacing the two selected characters "23" leaves eight, so two of the three typed ones fit.
    // The result has 10 characters but 14 bytes in UTF-8, and the caret stands after the fourth
    // character.
    EXPECT_TRUE(user.Type(kEditId, "汉字汉"));
    EXPECT_EQ(user.Text(kEditId), "01汉字456789");
    EXPECT_EQ(user.Selection(kEditId), std::make_pair(4, 4));

    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_strKey, "01汉字456789");
    // Program-set text is not cut, but does not pass validation.
    dlg.m_editKey.SetWindowText("0123456789AB");
    EXPECT_EQ(user.Text(kEditId), "0123456789AB");
    // Twelve characters exceed the 10 that DDV_MaxChars allows.
    EXPECT_FALSE(dlg.UpdateData(true));

    // SetSel(length, -1) puts the caret at the end; the read-only log refuses typing.
    dlg.m_editKey.SetSel(dlg.m_editKey.GetWindowTextLength(), -1);
    EXPECT_EQ(user.Selection(kEditId), std::make_pair(12, 12));
    EXPECT_FALSE(user.Type(kLogId, "x"));
}

TEST_F(DialogTest, ComboSelectionRules) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);
    CComboBox& combo = *static_cast<CComboBox*>(dlg.GetDlgItem(kComboId));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "");

    struct Case {
        int index;
        int result;
        const char* text;
    };
    // Valid and invalid indexes alternate, so each invalid one has a selection to clear. With
    // three items, 3 is the first index past the end.
    for (const Case& c : {Case{1, 1, "b"}, Case{-1, CB_ERR, ""}, Case{2, 2, "c"},
                          Case{3, CB_ERR, ""}, Case{0, 0, "a"}, Case{-7, CB_ERR, ""}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(combo.SetCurSel(c.index), c.result);
        EXPECT_EQ(combo.GetCurSel(), c.result);
        EXPECT_EQ(combo.GetWindowText(), c.text);
    }

    // Returns the index of the new item, which is 3 after the existing 0 to 2.
    EXPECT_EQ(combo.AddString("d"), 3);
    EXPECT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetLBText(3), "d");
    EXPECT_EQ(combo.GetLBText(4), "");
    EXPECT_EQ(combo.SetCurSel(3), 3);

    // The edit field: set text selects the equal item or none; typing drops the selection.
    combo.SetWindowText("c");
    EXPECT_EQ(combo.GetCurSel(), 2);
    // No item equals this text, so the field keeps it while the selection is dropped.
    combo.SetWindowText("01");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "01");
    EXPECT_TRUE(user.SelectItem(kComboId, 1));
    EXPECT_EQ(combo.GetWindowText(), "b");
    EXPECT_TRUE(user.Retype(kComboId, "COM3"));
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "COM3");
    // There are four items by now, so 9 is out of range.
    EXPECT_FALSE(user.SelectItem(kComboId, 9));
}

// Records on which thread the view is called.
class ThreadCheckingView : public platform::HeadlessDialogView {
public:
    using HeadlessDialogView::HeadlessDialogView;
    void SetText(int id, const std::string& text) override {
        calls++;
        if (!Ui().IsWindowThread()) offThread++;
        // Passes the text on, so the dialog behaves as with the plain view.
        HeadlessDialogView::SetText(id, text);
    }
    // Static because the view is created through the factory and the test never holds the object
    // itself; the test must therefore reset calls.
    static inline std::atomic<int> calls{0}, offThread{0};
};

// Puts the checking view in place of the default one for dialogs created while it is installed.
class ThreadCheckingFactory : public platform::DialogViewFactory {
public:
    std::unique_ptr<platform::DialogView> CreateView(const platform::DialogTemplate& t,
                                                     platform::WindowHandle window) override {
        return std::make_unique<ThreadCheckingView>(t, window);
    }
};

TEST_F(DialogTest, ControlCallsFromWorkersRunOnTheWindowThread) {
    ThreadCheckingFactory factory;
    platform::InstallDialogViewFactory(&factory);
    {
        // The inner scope destroys the dialog, and the view with it, before the factory is
        // uninstalled and goes away.
        TestDlg dlg;
        ASSERT_TRUE(dlg.Create());
        // Drops whatever creation itself added, so that just the worker's two calls are counted.
        ThreadCheckingView::calls = 0;
        std::thread worker([&] {
            dlg.m_editKey.SetWindowText("from worker");
            dlg.GetDlgItem(kButtonId)->SetWindowText("Run");
        });
        worker.join();
        EXPECT_EQ(ThreadCheckingView::calls, 2);
        EXPECT_EQ(ThreadCheckingView::offThread, 0);
        EXPECT_EQ(dlg.m_editKey.GetWindowText(), "from worker");
    }
    platform::InstallDialogViewFactory(nullptr);
}

TEST_F(DialogTest, DestroyWhileWorkersCallControlsNeitherCrashesNorHangs) {
    TestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    HeadlessDialogUser user(dlg);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                dlg.m_editKey.SetWindowText("x");
                dlg.m_combo.SetCurSel(1);
                (void)dlg.m_combo.GetWindowText();
                dlg.GetDlgItem(kButtonId)->EnableWindow(rounds % 2 == 0);
                ++rounds;
            }
        });
    }
    // Makes sure the workers are busy before the window goes away, or the two would not overlap.
    ASSERT_TRUE(WaitFor([&] { return rounds > 20; }));
    // A tick every millisecond puts timer handlers in competition with the destruction as well.
    ASSERT_TRUE(dlg.SetTimer(1, 1));
    dlg.DestroyWindow();
    const int timersAtDestroy = static_cast<int>(dlg.Timers().size());
    const int roundsAtDestroy = rounds;
    // Twenty more rounds after the destruction show that the control calls still return instead of
    // waiting for a window that is gone.
    ASSERT_TRUE(WaitFor([&] { return rounds > roundsAtDestroy + 20; }));
    stop = true;
    for (std::thread& t : workers)
        t.join();

    // After destruction controls are inert and no handler runs again.
    EXPECT_EQ(dlg.m_editKey.GetWindowText(), "");
    EXPECT_EQ(dlg.m_combo.GetCurSel(), CB_ERR);
    EXPECT_FALSE(user.Click(kButtonId));
    EXPECT_EQ(dlg.SendMessage(kRxMessage), std::nullopt);
    EXPECT_FALSE(dlg.SetTimer(2, 1));
    // Time for about twenty ticks of the 1 ms timer, had it survived.
    platform::SleepMs(20);
    EXPECT_EQ(static_cast<int>(dlg.Timers().size()), timersAtDestroy);
    EXPECT_EQ(dlg.rx, 0);
    EXPECT_TRUE(dlg.IsEnded());
}

}  // namespace
}  // namespace dialogtest
