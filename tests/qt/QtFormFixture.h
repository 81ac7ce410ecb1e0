#pragma once
// The main dialog in a real Qt window (offscreen), against an in-process simulated unit. The
// test body runs on the GUI thread and acts through the widgets: mouse clicks and key presses.

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CConfigDlg.h"
#include "platform/qt/QtDialogView.h"
#include "platform/qt/QtDialogViewFactory.h"
#include "platform/qt/QtWindowSystem.h"
#include "sim/DtuSimulator.h"
#include "support/DialogFixture.h"

namespace qttest {

inline constexpr uint16_t kEnglish = apptest::kEnglish;
inline constexpr uint16_t kChinese = apptest::kChinese;

class QtFormFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool StartDialog(uint16_t langId = kEnglish,
                     const JobTimings& timings = apptest::ShortTimings());
    bool StartSimulator(const SimOptions& options = apptest::QuickSimOptions());
    void DestroyDialog();

    // Handles the GUI thread's events until cond holds (generous bound); returns cond().
    bool PumpUntil(const std::function<bool()>& cond, uint32_t timeoutMs = apptest::kLongMs);
    void Pump(uint32_t ms);

    platform::QtDialogView& view() const;
    QWidget* widget(int id) const { return view().Widget(id); }
    template <class W>
    W* widget(int id) const {
        return qobject_cast<W*>(widget(id));
    }

    // The user's hands: a left click in the middle of the control; typing replaces the text.
    void Click(int id);
    void Retype(int id, const std::string& text);
    std::string Log() const { return m_dialog->LogText(); }
    bool WaitIdle();

    DialogObserver* m_pObserver = nullptr;  // given to the dialog StartDialog makes
    ports::PortListSource* m_pPortSource = nullptr;  // likewise
    std::shared_ptr<platform::SerialDriver> m_serialDriver;  // likewise; nothing: the system's
    platform::QtWindowSystem m_ui;
    platform::QtDialogViewFactory m_views{&m_ui};
    std::unique_ptr<CConfigDlg> m_dialog;
    std::unique_ptr<DtuSimulator> m_sim;
};

}  // namespace qttest
