// The port box follows the machine's ports while the dialog runs, and leaves what the user
// typed or picked alone.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/PortBoxFollower.h"
#include "texts/Texts.h"
#include "ports/DemoPort.h"
#include "sim/DemoUnit.h"
#include "platform/SerialDriver.h"
#include "support/DialogFixture.h"

using apptest::DialogFixture;
using ports::PortInfo;

namespace {

// A port source the test drives: each Report comes from a thread of its own, as a watcher's.
class ScriptedPortSource : public ports::PortListSource {
public:
    // Only keeps the listener and reports nothing by itself, so the box holds just its starting
    // items until a test calls Report.
    bool Start(Listener listener) override {
        std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
        return true;
    }
    // Takes the lock that Report holds during its call, so it waits for a report under way, and
    // after it returns the old listener is not called again. A listener must therefore not call
    // Start or Stop, nor wait for a thread that is in Stop.
    void Stop() override {
        std::lock_guard lock(m_mutex);
        m_listener = nullptr;
        ++stops;
    }
    // Returns after the listener has, because the thread is joined; this also lets the thread
    // capture ports by reference. The box may change later than that, so tests wait for it. With
    // no listener set, the report is dropped.
    void Report(const std::vector<PortInfo>& ports) {
        std::thread([&] {
            std::lock_guard lock(m_mutex);
            if (m_listener) m_listener(ports);
        }).join();
    }
    // Read by tests without the lock, hence atomic.
    std::atomic<int> stops{0};

private:
    std::mutex m_mutex;
    Listener m_listener;
};

PortInfo Port(const std::string& path) {
    PortInfo port;
    port.path = path;
    return port;
}

// Indexes 0 to 9 of the box; the first port listed after them is at index 10.
const std::vector<std::string> kComItems = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                            "COM6", "COM7", "COM8", "COM9", "COM10"};

class PortBoxTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        UsePortSource(&source);
        ASSERT_TRUE(StartDialog());
    }
    // Reports ports and waits until the box lists exactly them after its COM items.
    bool ShowPorts(const std::vector<std::string>& paths,
                   const std::vector<std::string>& expected) {
        std::vector<PortInfo> ports;
        for (const std::string& path : paths) ports.push_back(Port(path));
        source.Report(ports);
        std::vector<std::string> items = kComItems;
        items.insert(items.end(), expected.begin(), expected.end());
        // Compares the whole list, so a missing, extra or misplaced item ends in false. The
        // expected ports differ from the reported ones when the box keeps a picked port that is
        // gone.
        return apptest::WaitUntil([&] { return user().Items(IDC_COMBO_PORT) == items; });
    }

    ScriptedPortSource source;
};

TEST_F(PortBoxTest, PortsComeAndGoInTheListsOrder) {
    ASSERT_TRUE(ShowPorts({"/dev/ttyUSB0", "/dev/ttyUSB2"}, {"/dev/ttyUSB0", "/dev/ttyUSB2"}));
    ASSERT_TRUE(ShowPorts({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/pts/4"},
                          {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/pts/4"}));
    ASSERT_TRUE(ShowPorts({"/dev/ttyUSB1"}, {"/dev/ttyUSB1"}));
    ASSERT_TRUE(ShowPorts({}, {}));
    DestroyDialog();
    EXPECT_EQ(source.stops.load(), 1);
}

TEST_F(PortBoxTest, WhatTheUserTypedOrPickedStays) {
    ASSERT_TRUE(ShowPorts({"/dev/ttyUSB0", "/dev/ttyUSB1"}, {"/dev/ttyUSB0", "/dev/ttyUSB1"}));

    // Half typed: the text stays and no item gets selected under it.
    ASSERT_TRUE(user().Retype(IDC_COMBO_PORT, "/dev/ttyU"));
    // The typed text is the start of two listed ports, so a search by prefix while the list
    // changes would select one of them.
    ASSERT_TRUE(ShowPorts({"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"},
                          {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(user().Text(IDC_COMBO_PORT), "/dev/ttyU");
    EXPECT_EQ(user().CurSel(IDC_COMBO_PORT), -1);

    // Picked: the same port stays picked while others come before it.
    ASSERT_TRUE(user().SelectItem(IDC_COMBO_PORT, 12));  // /dev/ttyUSB1
    // After the ten COM items, ttyACM0 was at 10, ttyUSB0 at 11 and ttyUSB1 at 12; the new port in
    // front moves the pick to 13.
    ASSERT_TRUE(ShowPorts({"/dev/pts/1", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"},
                          {"/dev/pts/1", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(user().Text(IDC_COMBO_PORT), "/dev/ttyUSB1");
    EXPECT_EQ(user().CurSel(IDC_COMBO_PORT), 13);

    // Unplugged while picked (it may be open): it stays listed and picked...
    ASSERT_TRUE(ShowPorts({"/dev/pts/1"}, {"/dev/pts/1", "/dev/ttyUSB1"}));
    EXPECT_EQ(user().Text(IDC_COMBO_PORT), "/dev/ttyUSB1");
    EXPECT_EQ(user().CurSel(IDC_COMBO_PORT), 11);
    // ...until the box shows another port.
    ASSERT_TRUE(user().SelectItem(IDC_COMBO_PORT, 10));
    // The same port is reported as before, but ttyUSB1 is no longer picked and so loses its place.
    ASSERT_TRUE(ShowPorts({"/dev/pts/1"}, {"/dev/pts/1"}));
    EXPECT_EQ(user().Text(IDC_COMBO_PORT), "/dev/pts/1");
}

TEST_F(PortBoxTest, AClassicPortIsListedOnceAsItsItemWithItsDetails) {
    PortInfo classic = Port(platform::ComPortDevicePath(3));
    classic.description = "USB-SERIAL CH340";
    classic.serialNumber = "A10K3Z";
    source.Report({classic, Port("/dev/ttyUSB0")});
    std::vector<std::string> items = kComItems;
    items.push_back("/dev/ttyUSB0");
    ASSERT_TRUE(apptest::WaitUntil([&] { return user().Items(IDC_COMBO_PORT) == items; }));
    // The item's own text is COM3, so the tip starts with the path; fields left empty, such as the
    // maker, give no line.
    EXPECT_EQ(user().ItemToolTip(IDC_COMBO_PORT, 2),
              classic.path + "\nUSB-SERIAL CH340\nSerial number: A10K3Z");
    EXPECT_EQ(user().ItemToolTip(IDC_COMBO_PORT, 1), "");
    // Gone again: the item stays, without the details.
    source.Report({});
    // The list itself does not change here, so the wait has to be on the tip.
    EXPECT_TRUE(apptest::WaitUntil([&] { return user().ItemToolTip(IDC_COMBO_PORT, 2).empty(); }));
}

TEST(PortToolTipTest, NamesWhatIsKnownOfTheDevice) {
    PortInfo usb = Port("/dev/serial/by-id/usb-FTDI_FT232R_A10K3Z-if00-port0");
    usb.kind = PortInfo::Kind::ById;
    usb.description = "FTDI FT232R USB UART (0403:6001)";
    usb.target = "/dev/ttyUSB0";
    usb.manufacturer = "FTDI";
    usb.product = "FT232R USB UART";
    usb.serialNumber = "A10K3Z";
    usb.usbPath = "1-1.4";
    PortInfo simulator = Port("/dev/pts/4");
    simulator.kind = PortInfo::Kind::Simulator;
    simulator.description = "Simulated DTU (quenlo-dtusim)";
    simulator.processId = 4242;
    simulator.link = "/home/u/dtu";
    simulator.stateFile = "/home/u/dtu.json";

    struct Case {
        bool chinese;
        const PortInfo& port;
        std::string tip;
    };
    // The temporary port in the last row lives as long as cases, because binding it to a reference
    // member in a braced aggregate extends its lifetime. Only the labels change with the language,
    // and a port with nothing but a path has an empty tip.
    const Case cases[] = {
        {false, usb,
         "FTDI FT232R USB UART (0403:6001)\nDevice: /dev/ttyUSB0\nMaker: FTDI\n"
         "Product: FT232R USB UART\nSerial number: A10K3Z\nUSB path: 1-1.4"},
        {true, usb,
         "FTDI FT232R USB UART (0403:6001)\n设备: /dev/ttyUSB0\n厂商: FTDI\n"
         "产品: FT232R USB UART\n序列号: A10K3Z\nUSB 位置: 1-1.4"},
        {false, simulator,
         "Simulated DTU (quenlo-dtusim)\nProcess id: 4242\nLink: /home/u/dtu\n"
         "State file: /home/u/dtu.json"},
        {false, Port("/dev/ttyS0"), ""},
    };
    for (const Case& c : cases) {
        g_bChinese = c.chinese;
        EXPECT_EQ(PortBoxFollower::ToolTip(c.port), c.tip);
    }
    // The flag is shared by the whole test program, so it is left at English whatever the order of
    // the rows.
    g_bChinese = false;
}

}  // namespace

namespace {

// A program that offers the demo unit: its entry ends the box, the machine's ports come in
// before it, and picking it and clicking open reads the unit inside the program.
class DemoEntryTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        SimOptions unit;
        unit.pace = false;
        unit.latencyMs = 0;
        // Has to come before StartDialog: the test expects the entry in the box right after the
        // start, without waiting.
        InstallDemoUnit(unit);
        UsePortSource(&source);
        ASSERT_TRUE(StartDialog());
    }
    // The test does not close the port, so the dialog, which may still be using the unit, ends
    // before the unit is taken away.
    void TearDown() override {
        DestroyDialog();
        UninstallDemoUnit();
        DialogFixture::TearDown();
    }
    ScriptedPortSource source;
};

TEST_F(DemoEntryTest, TheDemoEntryEndsTheBoxAndOpensTheUnitInside) {
    const std::string entry(ports::kDemoPortEntry);
    std::vector<std::string> items = kComItems;
    items.push_back(entry);
    EXPECT_EQ(user().Items(IDC_COMBO_PORT), items);
    source.Report({Port("/dev/ttyUSB0")});
    // Goes in before the last item: ttyUSB0 gets index 10 and the entry moves to 11.
    items.insert(items.end() - 1, "/dev/ttyUSB0");
    ASSERT_TRUE(apptest::WaitUntil([&] { return user().Items(IDC_COMBO_PORT) == items; }));

    ASSERT_TRUE(user().SelectItem(IDC_COMBO_PORT, static_cast<int>(items.size()) - 1));
    ASSERT_TRUE(user().Click(IDC_BUTTON_OPEN));
    // No simulator is started here, so this text has to come from the unit inside the program. The
    // job may still be running when it appears, hence the wait for idle before the box is read.
    ASSERT_TRUE(WaitForLog("Access Point Name:"));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(user().Text(IDC_COMBO_PORT), entry);
}

}  // namespace
