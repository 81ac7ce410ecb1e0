/*
 * Checks what ListPorts and SimulatorRegistry make of a machine built for each test. A test plants
 * devices in the udev testbed, and nodes, process folders and registration files under a temporary
 * root, then lists the ports and compares their order and details. Devices from the testbed keep
 * their literal /dev paths, while simulators live under the temporary dev folder. The registry
 * tests let Register write the entries instead of planting them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ports/PortScanner.h"
#include "ports/SimulatorRegistry.h"
#include "ports/UdevTestbed.h"

namespace fs = std::filesystem;
using ports::PortInfo;

namespace {

// A fake machine: the device manager's devices in a testbed; /dev, /proc and the simulators'
// runtime folder in a temporary folder.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ports-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        roots.dev = Make("dev");
        roots.proc = Make("proc");
        roots.runtime = Make("run");
        // Registrations in a folder that others can write are ignored, so the rights are set
        // outright instead of being left to the umask.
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
    void Simulator(const std::string& file, const std::string& text) {
        Write(fs::path(roots.runtime) / file, text);
    }
    std::string Dev(const std::string& name) const { return (fs::path(roots.dev) / name).string(); }

    UdevTestbed udev;
    fs::path m_root;
    ports::PortRoots roots;
};

TEST_F(FakeMachine, UsbDevicesAreDescribedFromTheirUsbDevice) {
    udev.PlugUsbAdapter("ttyUSB0", "1-2", "A10K3Z");
    const std::string usb = udev.Add("usb", "3-1", "", {{"idVendor", "1546"}, {"idProduct", "01a8"}},
                                     {{"DEVTYPE", "usb_device"}});
    // The tty hangs below an interface, 3-1:1.0, which hangs below the USB device 3-1. The ids and
    // the USB path belong to the device, two steps up from the tty. With no manufacturer or
    // product given, the description comes down to the ids alone.
    udev.Add("tty", "ttyACM0", udev.Add("usb", "3-1:1.0", usb, {}), {}, {{"DEVNAME", "/dev/ttyACM0"}});

    auto list = ports::ListPorts(roots);
    // An ASSERT, since the indexing that follows would run past the end of a shorter list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, "/dev/ttyUSB0");
    EXPECT_EQ(list[0].kind, PortInfo::Kind::Usb);
    EXPECT_EQ(list[0].description, "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(list[0].manufacturer, "FTDI");
    EXPECT_EQ(list[0].product, "FT232R USB UART");
    EXPECT_EQ(list[0].serialNumber, "A10K3Z");
    EXPECT_EQ(list[0].usbPath, "1-2");
    EXPECT_EQ(list[1].path, "/dev/ttyACM0");
    EXPECT_EQ(list[1].kind, PortInfo::Kind::Acm);
    EXPECT_EQ(list[1].description, "(1546:01a8)");
    EXPECT_EQ(list[1].usbPath, "3-1");
}

TEST_F(FakeMachine, BuiltInPortsAreListedOnlyWithAUart) {
    // The second argument decides for these ports: 4 is listed, 0 and unknown are not, and an
    // empty one still counts as a port.
    udev.AddPlatformTty("ttyS0", "4");
    udev.AddPlatformTty("ttyS1", "0");
    udev.AddPlatformTty("ttyS2", "unknown");
    udev.AddPlatformTty("ttyAMA0", "");                            // a UART outside the serial core
    udev.Add("tty", "tty1", "", {}, {{"DEVNAME", "/dev/tty1"}});   // a virtual terminal
    udev.Add("tty", "ptmx", "", {}, {{"DEVNAME", "/dev/ptmx"}});
    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, "/dev/ttyAMA0");
    EXPECT_EQ(list[1].path, "/dev/ttyS0");
    EXPECT_EQ(list[1].kind, PortInfo::Kind::Uart);
}

TEST_F(FakeMachine, StableNameReplacesItsTarget) {
    udev.PlugUsbAdapter("ttyUSB0", "1-2", "A10K3Z");
    udev.AddPlatformTty("ttyS4", "4");
    const fs::path byId = fs::path(roots.dev) / "serial/by-id";
    fs::create_directories(byId);
    // Seen from serial/by-id the link leads to ttyUSB0 in the temporary dev folder. It is paired
    // with the testbed's /dev/ttyUSB0, whose serial number and description it takes over, and the
    // plain entry disappears: two entries remain, not three.
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R-if00-port0");
    fs::create_symlink("../../ttyUSB9", byId / "usb-gone-if00-port0");  // its device has gone

    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, PortInfo::Kind::ById);
    EXPECT_EQ(list[0].path, (byId / "usb-FTDI_FT232R-if00-port0").string());
    EXPECT_EQ(list[0].target, "/dev/ttyUSB0");
    EXPECT_EQ(list[0].serialNumber, "A10K3Z");
    EXPECT_EQ(list[0].description, "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(list[1].path, "/dev/ttyS4");
    EXPECT_EQ(list[1].description, "");
}

TEST_F(FakeMachine, NumbersInNamesSortByValue) {
    // Plain text order would put ttyS10 between ttyS1 and ttyS2. The names are also added out of
    // order, so the result cannot be an echo of insertion.
    for (const char* name : {"ttyS10", "ttyS2", "ttyS1"})
        udev.AddPlatformTty(name, "4");
    auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, "/dev/ttyS1");
    EXPECT_EQ(list[1].path, "/dev/ttyS2");
    EXPECT_EQ(list[2].path, "/dev/ttyS10");
}

TEST_F(FakeMachine, OnlyLiveSimulatorsAreListed) {
    DeviceNode("pts/3");
    fs::create_directories(fs::path(roots.proc) / "4242");
    // The third field of stat is the process state, and Z marks a zombie. Process 4242 has a
    // folder without a stat file and still counts as running.
    Write(fs::path(roots.proc) / "4244/stat", "4244 (quenlo-dtusim) Z 1 4244 4244 0 -1\n");
    // The lines are path, description, process id, link and state file. The last two may be
    // missing, as in the next test; nopid.port shows that the process id may not.
    Simulator("dtu.port", Dev("pts/3") + "\nSimulated DTU\n4242\n/home/u/dtu\n/home/u/dtu.json\n");
    Simulator("deadproc.port", Dev("pts/3") + "\nold\n4243\n");   // process gone
    Simulator("zombie.port", Dev("pts/3") + "\nold\n4244\n");     // ended, not yet reaped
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
    EXPECT_EQ(list[0].processId, 4242);
    EXPECT_EQ(list[0].link, "/home/u/dtu");
    EXPECT_EQ(list[0].stateFile, "/home/u/dtu.json");
}

TEST_F(FakeMachine, APathRegisteredTwiceBelongsToTheNewestRegistration) {
    // A simulator whose line hung up still runs; the system gave its path to a newer one.
    DeviceNode("pts/3");
    fs::create_directories(fs::path(roots.proc) / "4242");
    fs::create_directories(fs::path(roots.proc) / "4250");
    Simulator("new.port", Dev("pts/3") + "\nnew\n4250\n");
    Simulator("old.port", Dev("pts/3") + "\nold\n4242\n");
    // Both processes run, so the file times have to decide. They are set by hand because the two
    // files are written almost together, and old.port last, so the time of writing would favour
    // the wrong one.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(fs::path(roots.runtime) / "old.port", now - std::chrono::seconds(60));
    fs::last_write_time(fs::path(roots.runtime) / "new.port", now);

    const auto list = ports::ListPorts(roots);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].processId, 4250);
    EXPECT_EQ(list[0].description, "new");
}

TEST_F(FakeMachine, SimulatorsInAFolderOthersCanWriteAreIgnored) {
    DeviceNode("pts/3");
    fs::create_directories(fs::path(roots.proc) / "4242");
    Simulator("dtu.port", Dev("pts/3") + "\nSimulated DTU\n4242\n");
    // The registration would be listed otherwise; the folder's rights alone make it ignored.
    fs::permissions(roots.runtime, fs::perms::all, fs::perm_options::replace);
    EXPECT_TRUE(ports::ListPorts(roots).empty());
}

TEST_F(FakeMachine, MissingFoldersGiveAnEmptyList) {
    ports::PortRoots nowhere{m_root / "x", m_root / "y", m_root / "z"};
    EXPECT_TRUE(ports::ListPorts(nowhere).empty());
}

TEST_F(FakeMachine, RegisteredSimulatorIsListedUntilUnregistered) {
    DeviceNode("pts/5");
    // The live /proc: the entry carries this test's own process id.
    const std::string folder = (m_root / "run/quenlo").string();
    // The folder does not exist yet; Register has to create it, with rights for the owner only.
    ports::SimulatorRegistry registry(folder, "/proc");
    // An entry holds one field per line, so the line break in the description becomes a space. The
    // relative link is made absolute against the current folder.
    ASSERT_TRUE(registry.Register("dtusim-1", Dev("pts/5"), "DTU simulator\nsecond line",
                                  "dtu-link", ""));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

    auto list = registry.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, Dev("pts/5"));
    EXPECT_EQ(list[0].description, "DTU simulator second line");
    EXPECT_EQ(list[0].processId, getpid());
    EXPECT_EQ(list[0].link, (fs::current_path() / "dtu-link").string());
    EXPECT_EQ(list[0].stateFile, "");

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
    // A line break in the path or link would push the following fields out of place: here
    // /etc/passwd would be read as the description.
    EXPECT_FALSE(registry.Register("dtu", Dev("pts/5") + "\n/etc/passwd", ""));
    EXPECT_FALSE(registry.Register("dtu", Dev("pts/5"), "", "/tmp/link\n4242"));
    fs::permissions(roots.runtime, fs::perms::all, fs::perm_options::replace);
    EXPECT_FALSE(registry.Register("dtu", Dev("pts/5"), ""));
    EXPECT_TRUE(fs::is_empty(roots.runtime));
}

}  // namespace
