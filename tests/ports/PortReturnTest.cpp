// Where a port that went away is found again in a list of the machine's ports.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ports/PortReturn.h"

namespace fs = std::filesystem;
using ports::PortInfo;

namespace {

// The kind keeps its default, and without a second argument the serial number is empty, as for a
// device that reports none.
PortInfo Port(const std::string& path, const std::string& serialNumber = {}) {
    PortInfo port;
    port.path = path;
    port.serialNumber = serialNumber;
    return port;
}

PortInfo Simulator(const std::string& path, const std::string& link) {
    PortInfo port = Port(path);
    port.kind = PortInfo::Kind::Simulator;
    port.link = link;
    return port;
}

// The path is the stable link that the list shows, the target the node behind it; a search for the
// node has to look at the target.
PortInfo StableName(const std::string& path, const std::string& target) {
    PortInfo port = Port(path);
    port.kind = PortInfo::Kind::ById;
    port.target = target;
    return port;
}

class PortReturnTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "return-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    std::string m_folder;
};

TEST_F(PortReturnTest, TheDeviceIsFoundUnderThePathGivenOrItsSerialNumber) {
    // A link of the user's own to a device that is there (a character device any machine has).
    const std::string link = m_folder + "/my-unit";
    fs::create_symlink("/dev/null", link);
    const std::string dangling = m_folder + "/gone";
    // A symlink may be made to a target that does not exist; this one resolves to nothing.
    fs::create_symlink(m_folder + "/no-such-node", dangling);
    const std::string byId = "/dev/serial/by-id/usb-Maker_DTU_A10K3Z-if00";
    struct Case {
        const char* what;
        ports::PortIdentity identity;
        std::vector<PortInfo> ports;
        std::optional<std::string> expected;
    };
    // The expected path is the one to open again, which need not be the one listed: a port given
    // as /dev/ttyACM0 and listed under its by-id name comes back as /dev/ttyACM0. In these cases
    // only a match by serial number yields another path: A10K3Z passes over ttyUSB0 with B22 and
    // gives /dev/ttyACM1. Empty strings match nothing, even where the entry's path and serial
    // number are empty too.
    const std::vector<Case> cases = {
        {"not listed", {"/dev/ttyACM0", "A10K3Z"}, {Port("/dev/ttyUSB0", "B22")}, std::nullopt},
        {"listed under the path itself", {byId, "A10K3Z"}, {Port(byId, "A10K3Z")}, byId},
        {"a node whose stable name is listed", {"/dev/ttyACM0", ""},
         {StableName(byId, "/dev/ttyACM0")}, "/dev/ttyACM0"},
        {"a simulator's link", {link, ""}, {Simulator("/dev/pts/9", link)}, link},
        {"any link to a listed device", {link, ""}, {Port("/dev/null")}, link},
        {"a link that points nowhere", {dangling, ""}, {Port("/dev/null")}, std::nullopt},
        {"back under another node", {"/dev/ttyACM0", "A10K3Z"},
         {Port("/dev/ttyUSB0", "B22"), Port("/dev/ttyACM1", "A10K3Z")}, "/dev/ttyACM1"},
        {"no serial number matches none", {"/dev/ttyACM0", ""}, {Port("/dev/ttyACM1", "")},
         std::nullopt},
        {"the path itself outweighs the serial number", {"/dev/ttyACM0", "A10K3Z"},
         {Port("/dev/ttyACM1", "A10K3Z"), Port("/dev/ttyACM0", "A10K3Z")}, "/dev/ttyACM0"},
        {"nothing opened", {"", ""}, {Port("", "")}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ports::ReturnedPath(c.identity, c.ports), c.expected) << c.what;
    }
}

}  // namespace
