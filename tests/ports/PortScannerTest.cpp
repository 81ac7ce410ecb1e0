#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ports/PortScanner.h"
#include "ports/SimulatorRegistry.h"

namespace fs = std::filesystem;
using ports::PortInfo;

namespace {

// A fake machine: /dev, /sys, /proc and the simulators' runtime folder in a temporary folder.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ports-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        roots.dev = Make("dev");
        roots.sys = Make("sys");
        roots.proc = Make("proc");
        roots.runtime = Make("run");
        fs::permissions(roots.runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string Make(const std::string& dir) {
        fs::create_directories(m_root / dir);
        return (m_root / dir).string();
    }
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void DeviceNode(const std::string& name) { Write(fs::path(roots.dev) / name, ""); }
    // sys/class/tty/<name>/device pointing at deviceDir below sys/devices.
    void TtyDevice(const std::string& name, const std::string& deviceDir) {
        fs::path device = fs::path(roots.sys) / "devices" / deviceDir;
        fs::create_directories(device);
        fs::path tty = fs::path(roots.sys) / "class/tty" / name;
        fs::create_directories(tty);
        fs::create_directory_symlink(device, tty / "device");
    }
    void Uart(const std::string& name, const char* type) {
        DeviceNode(name);
        TtyDevice(name, "platform/serial8250/" + name);
        if (type != nullptr) Write(fs::path(roots.sys) / "class/tty" / name / "type", type);
    }
    void UsbAdapter(const std::string& name) {
        DeviceNode(name);
        const fs::path usb = fs::path(roots.sys) / "devices/pci0/usb1/1-2";
        Write(usb / "idVendor", "0403\n");
        Write(usb / "idProduct", "6001\n");
        Write(usb / "manufacturer", "FTDI\n");
        Write(usb / "product", "FT232R USB UART\n");
        TtyDevice(name, "pci0/usb1/1-2/1-2:1.0/" + name);
    }
    void Simulator(const std::string& file, const std::string& text) {
        Write(fs::path(roots.runtime) / file, text);
    }
    std::string Dev(const std::string& name) const { return (fs::path(roots.dev) / name).string(); }

    fs::path m_root;
    ports::PortRoots roots;
};

TEST_F(FakeMachine, UsbAdapterIsDescribedFromItsUsbDevice) {
    UsbAdapter("ttyUSB0");
    DeviceNode("ttyACM0");  // nothing in sysfs about it
    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, Dev("ttyUSB0"));
    EXPECT_EQ(list[0].kind, PortInfo::Kind::Usb);
    EXPECT_EQ(list[0].description, "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(list[1].kind, PortInfo::Kind::Acm);
    EXPECT_EQ(list[1].description, "");
}

TEST_F(FakeMachine, LegacyPortsAreListedOnlyWithAUart) {
    Uart("ttyS0", "4\n");
    Uart("ttyS1", "0\n");
    Uart("ttyS2", "unknown\n");
    DeviceNode("ttyS3");  // no sysfs device at all
    DeviceNode("tty0");   // not a serial port
    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, Dev("ttyS0"));
    EXPECT_EQ(list[0].kind, PortInfo::Kind::Uart);
}

TEST_F(FakeMachine, StableNameReplacesItsTarget) {
    UsbAdapter("ttyUSB0");
    DeviceNode("ttyUSB1");
    const fs::path byId = fs::path(roots.dev) / "serial/by-id";
    fs::create_directories(byId);
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R-if00-port0");
    fs::create_symlink("../../ttyUSB9", byId / "usb-gone-if00-port0");  // dangling

    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, PortInfo::Kind::ById);
    EXPECT_EQ(list[0].path, (byId / "usb-FTDI_FT232R-if00-port0").string());
    EXPECT_EQ(list[0].target, Dev("ttyUSB0"));
    EXPECT_EQ(list[0].description, "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(list[0].Label(),
              list[0].path + " (FTDI FT232R USB UART (0403:6001), " + Dev("ttyUSB0") + ")");
    EXPECT_EQ(list[1].path, Dev("ttyUSB1"));
    EXPECT_EQ(list[1].Label(), Dev("ttyUSB1"));
}

TEST_F(FakeMachine, NumbersInNamesSortByValue) {
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB1"})
        DeviceNode(name);
    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, Dev("ttyUSB1"));
    EXPECT_EQ(list[1].path, Dev("ttyUSB2"));
    EXPECT_EQ(list[2].path, Dev("ttyUSB10"));
}

TEST_F(FakeMachine, OnlyLiveSimulatorsAreListed) {
    DeviceNode("pts/3");
    fs::create_directories(fs::path(roots.proc) / "4242");
    Simulator("dtu.port", Dev("pts/3") + "\nSimulated DTU\n4242\n");
    Simulator("deadproc.port", Dev("pts/3") + "\nold\n4243\n");   // process gone
    Simulator("nodevice.port", Dev("pts/9") + "\nold\n4242\n");   // path gone
    Simulator("nopid.port", Dev("pts/3") + "\nold\n");            // cannot tell
    Simulator("badpid.port", Dev("pts/3") + "\nold\n../4242\n");  // not a pid
    Simulator("relative.port", "pts/3\nold\n4242\n");             // not absolute
    Simulator("dtu.txt", Dev("pts/3") + "\nnot a registration\n4242\n");

    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, PortInfo::Kind::Simulator);
    EXPECT_EQ(list[0].path, Dev("pts/3"));
    EXPECT_EQ(list[0].description, "Simulated DTU");
}

TEST_F(FakeMachine, SimulatorsInAFolderOthersCanWriteAreIgnored) {
    DeviceNode("pts/3");
    fs::create_directories(fs::path(roots.proc) / "4242");
    Simulator("dtu.port", Dev("pts/3") + "\nSimulated DTU\n4242\n");
    fs::permissions(roots.runtime, fs::perms::all, fs::perm_options::replace);
    EXPECT_TRUE(ports::ListPorts(roots).empty());
}

TEST_F(FakeMachine, MissingFoldersGiveAnEmptyList) {
    ports::PortRoots nowhere{m_root / "x", m_root / "y", m_root / "z", m_root / "w"};
    EXPECT_TRUE(ports::ListPorts(nowhere).empty());
}

TEST_F(FakeMachine, RegisteredSimulatorIsListedUntilUnregistered) {
    DeviceNode("pts/5");
    // The live /proc: the entry carries this test's own process id.
    const std::string folder = (m_root / "run/quenlo").string();
    ports::SimulatorRegistry registry(folder, "/proc");
    ASSERT_TRUE(registry.Register("dtusim-1", Dev("pts/5"), "DTU simulator\nsecond line"));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

    auto list = registry.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, Dev("pts/5"));
    EXPECT_EQ(list[0].description, "DTU simulator second line");

    EXPECT_TRUE(registry.Unregister("dtusim-1"));
    EXPECT_FALSE(registry.Unregister("dtusim-1"));
    EXPECT_TRUE(registry.List().empty());
}

TEST_F(FakeMachine, RegistrationRefusesUnsafeInput) {
    ports::SimulatorRegistry registry(roots.runtime, roots.proc);
    EXPECT_FALSE(registry.Register("../escape", Dev("pts/5"), ""));
    EXPECT_FALSE(registry.Register(".hidden", Dev("pts/5"), ""));
    EXPECT_FALSE(registry.Register("", Dev("pts/5"), ""));
    EXPECT_FALSE(registry.Register("dtu", "pts/5", ""));
    EXPECT_FALSE(registry.Register("dtu", Dev("pts/5") + "\n/etc/passwd", ""));
    fs::permissions(roots.runtime, fs::perms::all, fs::perm_options::replace);
    EXPECT_FALSE(registry.Register("dtu", Dev("pts/5"), ""));
    EXPECT_TRUE(fs::is_empty(roots.runtime));
}

}  // namespace
