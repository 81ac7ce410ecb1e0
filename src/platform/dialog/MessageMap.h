#pragma once
// A dialog's message map: the list of messages and commands it handles and the member function
// that handles each. A dialog class returns its map from GetMessageMap:
//
//     const MessageMap& CMyDlg::GetMessageMap() const {
//         static const MessageMap map = {
//             MapSysCommand(&CMyDlg::OnSysCommand),
//             MapBnClicked(1001, &CMyDlg::OnOpenClose),
//             MapTimer(&CMyDlg::OnTimer),
//             MapShowWindow(&CMyDlg::OnShowWindow),
//             MapMessage(WM_COMM_RXCHAR, &CMyDlg::OnRxMessage),
//         };
//         return map;
//     }
//
// The first matching entry handles a message; a message without an entry gets CDialog's
// default processing (IDOK and IDCANCEL reach OnOK and OnCancel there). Handlers run on the
// window thread. Handlers that are virtual are called virtually.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Window.h"
#include "platform/dialog/DialogConstants.h"

class CDialog;

struct MessageMapEntry {
    uint32_t message = 0;
    int id = 0;         // WM_COMMAND only: the control ID
    uint32_t code = 0;  // WM_COMMAND only: the notification code
    std::function<intptr_t(CDialog&, const platform::Message&)> handler;

    bool Matches(const platform::Message& m) const {
        if (m.msg != message) return false;
        return message != platform::WM_COMMAND ||
               (CommandId(m.wParam) == id && CommandCode(m.wParam) == code);
    }
};

using MessageMap = std::vector<MessageMapEntry>;

// WM_COMMAND with notification code of control id -> void T::handler().
template <class T>
MessageMapEntry MapCommand(int id, uint32_t code, void (T::*handler)()) {
    return {platform::WM_COMMAND, id, code, [handler](CDialog& dlg, const platform::Message&) {
                (static_cast<T&>(dlg).*handler)();
                return intptr_t{0};
            }};
}

// BN_CLICKED of button id -> void T::handler().
template <class T>
MessageMapEntry MapBnClicked(int id, void (T::*handler)()) {
    return MapCommand(id, platform::BN_CLICKED, handler);
}

// WM_TIMER -> void T::handler(uintptr_t timerId).
template <class T>
MessageMapEntry MapTimer(void (T::*handler)(uintptr_t)) {
    return {platform::WM_TIMER, 0, 0, [handler](CDialog& dlg, const platform::Message& m) {
                (static_cast<T&>(dlg).*handler)(m.wParam);
                return intptr_t{0};
            }};
}

// WM_SHOWWINDOW -> void T::handler(bool show, uint32_t status).
template <class T>
MessageMapEntry MapShowWindow(void (T::*handler)(bool, uint32_t)) {
    return {platform::WM_SHOWWINDOW, 0, 0, [handler](CDialog& dlg, const platform::Message& m) {
                (static_cast<T&>(dlg).*handler)(m.wParam != 0, static_cast<uint32_t>(m.lParam));
                return intptr_t{0};
            }};
}

// WM_SYSCOMMAND -> void T::handler(uint32_t command, intptr_t lParam).
template <class T>
MessageMapEntry MapSysCommand(void (T::*handler)(uint32_t, intptr_t)) {
    return {platform::WM_SYSCOMMAND, 0, 0, [handler](CDialog& dlg, const platform::Message& m) {
                (static_cast<T&>(dlg).*handler)(static_cast<uint32_t>(m.wParam), m.lParam);
                return intptr_t{0};
            }};
}

// Any message, for instance a user message above WM_USER -> T::handler(wParam, lParam); its
// result is the message's result.
template <class T>
MessageMapEntry MapMessage(uint32_t message, intptr_t (T::*handler)(uintptr_t, intptr_t)) {
    return {message, 0, 0, [handler](CDialog& dlg, const platform::Message& m) {
                return (static_cast<T&>(dlg).*handler)(m.wParam, m.lParam);
            }};
}
