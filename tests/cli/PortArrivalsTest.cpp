// Which units a run that waits for them starts, and which ports a run on many takes: spares,
// swaps, and two names of one device.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "cli/PortArrivals.h"
#include "cli/PortChoice.h"
#include "platform/DeviceIdentity.h"
#include "platform/posix/PtyLine.h"

namespace {

using Kind = ports::PortInfo::Kind;

std::vector<ports::PortInfo> Present(const std::vector<std::string>& paths) {
    std::vector<ports::PortInfo> present;
    for (const std::string& path : paths) {
        ports::PortInfo port;
        port.path = path;
        port.kind = Kind::Usb;
        present.push_back(port);
    }
    return present;
}

ports::PortInfo Simulator(const std::string& path, long processId) {
    ports::PortInfo port;
    port.path = path;
    port.kind = Kind::Simulator;
    port.processId = processId;
    return port;
}

struct Step {
    std::vector<ports::PortInfo> present;
    size_t failed;
    std::vector<std::string> running;
    std::vector<std::string> started;
    std::vector<std::string> waiting;  // after the step
};

void RunSteps(cli::PortArrivals& arrivals, const std::vector<Step>& steps) {
    std::vector<std::string> busy;
    const auto isBusy = [&](const std::string& port) {
        return std::find(busy.begin(), busy.end(), port) != busy.end();
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        busy = step.running;
        EXPECT_EQ(arrivals.Update(step.present, step.failed, isBusy), step.started)
            << "step " << i + 1;
        EXPECT_EQ(arrivals.Waiting(), step.waiting) << "step " << i + 1;
    }
}

TEST(PortArrivalsTest, SparesWaitAndTakeTheirPlaceInTheOrderTheyCame) {
    cli::PortArrivals arrivals(2);
    EXPECT_EQ(arrivals.WaitText(), "waiting for 2 more ports (0 of 2 came)");
    arrivals.Update(Present({"a"}), 0, [](const std::string&) { return false; });
    EXPECT_EQ(arrivals.WaitText(), "waiting for 1 more port (1 of 2 came)");
    RunSteps(arrivals,
             {
                 {Present({"a"}), 0, {}, {}, {"a"}},
                 // The first two once two are there; the third is a spare from the start.
                 {Present({"a", "b", "c"}), 0, {}, {"a", "b"}, {"c"}},
                 {Present({"a", "b", "c", "d"}), 0, {"a", "b"}, {}, {"c", "d"}},
                 // A spare unplugged is no longer at hand.
                 {Present({"a", "b", "d"}), 0, {"a", "b"}, {}, {"d"}},
                 // a failed: the spare that is left takes its place.
                 {Present({"a", "b", "d"}), 1, {"b"}, {"d"}, {}},
                 {Present({"b", "d"}), 1, {"b", "d"}, {}, {}},
                 // a comes back (a unit swapped behind its adapter): a spare, with no place yet.
                 {Present({"a", "b", "d"}), 1, {"b", "d"}, {}, {"a"}},
                 {Present({"a", "b", "d"}), 2, {"d"}, {"a"}, {}},
             });
    EXPECT_EQ(arrivals.Taken(), 4u);
}

TEST(PortArrivalsTest, ANewUnitOnAPathWhoseUnitStillRunsWaitsUntilThatUnitEnded) {
    cli::PortArrivals arrivals(1);
    RunSteps(arrivals,
             {
                 {{Simulator("/dev/pts/3", 10)}, 0, {}, {"/dev/pts/3"}, {}},
                 // Another simulator took the path over while the old unit's run still ends.
                 {{Simulator("/dev/pts/3", 11)}, 0, {"/dev/pts/3"}, {}, {"/dev/pts/3"}},
                 {{Simulator("/dev/pts/3", 11)}, 1, {"/dev/pts/3"}, {}, {"/dev/pts/3"}},
                 {{Simulator("/dev/pts/3", 11)}, 1, {}, {"/dev/pts/3"}, {}},
             });
}

TEST(PortChoiceTest, TwoNamesOfOneDeviceAreRefusedNamingBoth) {
    // "link" and "tty" are one device; "other" is another.
    const cli::DeviceKeyOf key = [](const std::string& port) {
        return port == "link" ? std::string("tty") : port;
    };
    const cli::PortsChoice both = cli::ChoosePorts({"tty", "other", "link"}, false, {}, key);
    EXPECT_TRUE(both.ports.empty());
    EXPECT_EQ(both.error, "--port tty and --port link are one device");
    EXPECT_EQ(cli::ChoosePorts({"tty", "tty"}, false, {}, key).error, "--port tty is given twice");
    // A device found that was named already under another name is not taken twice.
    const cli::PortsChoice all = cli::ChoosePorts({"link"}, true, Present({"tty", "other"}), key);
    EXPECT_EQ(all.ports, (std::vector<std::string>{"link", "other"}));
}

TEST(DeviceKeyTest, ALinkIsItsDeviceAndTwoDevicesDiffer) {
    std::string error;
    const std::unique_ptr<PtyLine> one = PtyLine::Open(error);
    const std::unique_ptr<PtyLine> two = PtyLine::Open(error);
    ASSERT_TRUE(one && two) << error;
    TestFolder folder("quenlo-device-key-test");
    const std::filesystem::path link = folder.Path() / "unit";
    std::filesystem::create_symlink(one->Path(), link);
    EXPECT_EQ(platform::DeviceKey(link.string()), platform::DeviceKey(one->Path()));
    EXPECT_NE(platform::DeviceKey(two->Path()), platform::DeviceKey(one->Path()));
    // Names of no device: the same file under two spellings is one, a missing name is itself.
    const std::string file = (folder.Path() / "file").string();
    std::ofstream(file) << "x";
    EXPECT_EQ(platform::DeviceKey(folder.Path().string() + "/./file"), platform::DeviceKey(file));
    EXPECT_NE(platform::DeviceKey(file + "-missing"), platform::DeviceKey(file));
}

}  // namespace
