#pragma once
// A headless window system installed for each test, a small dialog template and waiting
// helpers shared by the dialog framework's tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Window.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/headless/HeadlessWindowSystem.h"

namespace dialogtest {

constexpr uint32_t kLongMs = 10000;  // upper bound for waits that should end much sooner

enum TestIds { kButtonId = 10, kCheckId = 20, kComboId = 30, kEditId = 40, kLogId = 41 };

inline platform::ControlTemplate TestControl(int id, platform::ControlKind kind, uint32_t style,
                                             std::vector<std::string> items = {}) {
    platform::ControlTemplate control;
    control.id = id;
    control.kind = kind;
    control.style = style;
    control.items = std::move(items);
    return control;
}

// Labels, OK, Cancel, a button, an auto check box, a combo box with three items, an edit and a
// read-only log. Templates 900 and 901 have a system menu, 902 has none.
inline const platform::DialogTemplate& TestTemplate(int id = 900, bool sysMenu = true) {
    using K = platform::ControlKind;
    auto make = [](int templateId, bool withSysMenu) {
        constexpr uint32_t tab = platform::kStyleVisible | platform::kStyleTabStop;
        platform::DialogTemplate d;
        d.id = templateId;
        d.caption = "Test";
        d.style = withSysMenu ? uint32_t{platform::kDialogSysMenu} : 0u;
        d.controls = {
            TestControl(-1, K::Static, platform::kStyleVisible),
            TestControl(1, K::PushButton, tab | platform::kStyleDefaultButton),
            TestControl(2, K::PushButton, tab),
            TestControl(kButtonId, K::PushButton, tab),
            TestControl(kCheckId, K::CheckBox, tab | platform::kStyleAutoCheck),
            TestControl(kComboId, K::ComboBox, tab | platform::kStyleDropDown, {"a", "b", "c"}),
            TestControl(kEditId, K::Edit, tab),
            TestControl(kLogId, K::Edit,
                        tab | platform::kStyleMultiLine | platform::kStyleReadOnly),
        };
        return d;
    };
    static const platform::DialogTemplate withMenu = make(900, true);
    static const platform::DialogTemplate other = make(901, true);
    static const platform::DialogTemplate noMenu = make(902, false);
    if (!sysMenu) return noMenu;
    return id == 901 ? other : withMenu;
}

// Polls cond until it holds or kLongMs passed.
inline bool WaitFor(const std::function<bool()>& cond) {
    const uint64_t end = platform::NowMs() + kLongMs;
    while (!cond()) {
        if (platform::NowMs() > end) return false;
        platform::SleepMs(2);
    }
    return true;
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override { platform::InstallWindowSystem(&m_ui); }
    void TearDown() override {
        m_ui.Stop();
        platform::InstallWindowSystem(nullptr);
    }
    platform::HeadlessWindowSystem m_ui;
};

}  // namespace dialogtest
