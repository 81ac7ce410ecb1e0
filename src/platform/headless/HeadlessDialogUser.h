#pragma once
// Acts as the user of a dialog that runs on the headless view, from any thread: each call is
// carried to the window thread and waits there. Actions return false when the dialog has no
// headless view (not created, destroyed, another backend) or the control refused the action;
// readers then return the neutral value. Actions with post true queue their message instead of
// waiting for its handler (use it when the handler runs a modal dialog, such as an About box
// opened from the system menu).
//
// The dialog is named either by object or by template ID; by template ID each call acts on the
// most recently created dialog of that template that still exists (a modal dialog the program
// made itself, for instance).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/DialogView.h"

class CDialog;

namespace platform {

class HeadlessDialogView;

class HeadlessDialogUser {
public:
    explicit HeadlessDialogUser(CDialog& dialog) : m_pDialog(&dialog) {}
    explicit HeadlessDialogUser(int templateId) : m_nTemplateId(templateId) {}

    bool Click(int id, bool post = false);
    bool Type(int id, const std::string& text);
    // Selects the whole text of an edit or combo box and types text over it.
    bool Retype(int id, const std::string& text);
    bool SelectItem(int id, int index, bool post = false);
    bool PressEnter(bool post = false);
    bool PressEsc(bool post = false);
    bool ClickCloseBox(bool post = false);
    bool ChooseSystemMenuItem(uint32_t command, bool post = false);

    bool IsVisible() const;
    bool HasControl(int id) const;
    std::string Text(int id) const;  // kDialogItself (0): the caption
    bool IsEnabled(int id) const;
    int Check(int id) const;
    std::vector<std::string> Items(int id) const;
    std::string ItemToolTip(int id, int index) const;
    ControlMark Mark(int id) const;
    std::string MarkToolTip(int id) const;
    int CurSel(int id) const;
    int FocusId() const;
    int Limit(int id) const;
    std::pair<int, int> Selection(int id) const;
    std::vector<SystemMenuItem> SystemMenu() const;
    const IconResource* Icon(bool big) const;

private:
    // Runs fn with the headless view on the window thread; false when there is none.
    bool Run(const std::function<void(HeadlessDialogView&)>& fn) const;

    CDialog* const m_pDialog = nullptr;
    const int m_nTemplateId = 0;
};

}  // namespace platform
