// The window's port box against the live port watcher, with the device manager faked by
// umockdev: a USB adapter plugged in and out, and a simulator that starts and stops.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <filesystem>

#include "QtFormFixture.h"
#include "res/ControlIds.h"
#include "ports/PortWatcher.h"
#include "ports/SimulatorRegistry.h"
#include "ports/UdevTestbed.h"

namespace fs = std::filesystem;

namespace {

class QtPortHotplugTest : public qttest::QtFormFixture {
protected:
    void SetUp() override {
        QtFormFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "hotplug-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_roots.dev = (m_root / "dev").string();
        m_roots.runtime = (m_root / "run").string();
        fs::create_directories(m_roots.dev);
        m_watcher = std::make_unique<ports::PortWatcher>(m_roots);
        m_pPortSource = m_watcher.get();
        ASSERT_TRUE(StartDialog());
    }
    void TearDown() override {
        QtFormFixture::TearDown();
        m_watcher.reset();
        fs::remove_all(m_root);
    }
    QComboBox* PortBox() const { return widget<QComboBox>(IDC_COMBO_PORT); }
    // Waits until the box's last item is text (or, with text empty, until the box holds
    // nothing after its ten COM items).
    bool BoxEndsWith(const std::string& text) {
        return PumpUntil([&] {
            QComboBox* box = PortBox();
            if (text.empty()) return box->count() == 10;
            return box->count() > 10 && box->itemText(box->count() - 1).toStdString() == text;
        });
    }
    std::string LastToolTip() const {
        return PortBox()->itemData(PortBox()->count() - 1, Qt::ToolTipRole).toString().toStdString();
    }

    UdevTestbed m_udev;
    fs::path m_root;
    ports::PortRoots m_roots;
    std::unique_ptr<ports::PortWatcher> m_watcher;
};

TEST_F(QtPortHotplugTest, AUsbAdapterAppearsWithItsDetailsAndGoesWhenPulled) {
    ASSERT_TRUE(BoxEndsWith(""));
    const std::string adapter = m_udev.PlugUsbAdapter("ttyUSB0", "1-1.4", "A10K3Z");
    ASSERT_TRUE(BoxEndsWith("/dev/ttyUSB0"));
    EXPECT_EQ(LastToolTip(),
              "FTDI FT232R USB UART (0403:6001)\nMaker: FTDI\nProduct: FT232R USB UART\n"
              "Serial number: A10K3Z\nUSB path: 1-1.4");

    m_udev.Unplug(adapter);
    EXPECT_TRUE(BoxEndsWith(""));
}

TEST_F(QtPortHotplugTest, ASimulatorAppearsWhenItRegistersAndGoesWhenItLeaves) {
    ASSERT_TRUE(BoxEndsWith(""));
    ASSERT_TRUE(StartSimulator());
    const ports::SimulatorRegistry registry(m_roots);
    ASSERT_TRUE(registry.Register("dtusim-test", m_sim->PortPath(), "Simulated DTU"));
    ASSERT_TRUE(BoxEndsWith(m_sim->PortPath()));
    EXPECT_EQ(LastToolTip(), "Simulated DTU\nProcess id: " + std::to_string(getpid()));

    registry.Unregister("dtusim-test");
    EXPECT_TRUE(BoxEndsWith(""));
}

}  // namespace
