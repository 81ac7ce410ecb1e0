// The in-memory line between the program's port and the demo unit: what each side sees of the
// other's openings, output and hang-up.

#include "sim/MemoryLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/SerialDriver.h"

namespace {

// A host that closes and opens again between two looks of the unit has left and come back.
TEST(MemoryLine, TheUnitSeesAHostLeaveAndComeBackBetweenTwoLooks) {
    MemoryLine line;
    MemoryLine::UnitView view;
    uint64_t opening = 0;
    ASSERT_EQ(line.HostOpen(opening), MemoryLine::OpenResult::Opened);
    MemoryLine::UnitReady ready = line.UnitWait(view, 1000, false);
    EXPECT_TRUE(ready.present);
    EXPECT_FALSE(ready.hostReturned);

    line.HostClose(opening);
    ASSERT_EQ(line.HostOpen(opening), MemoryLine::OpenResult::Opened);
    ready = line.UnitWait(view, 1000, false);
    EXPECT_TRUE(ready.present);
    EXPECT_TRUE(ready.hostReturned);
    EXPECT_FALSE(line.UnitWait(view, 0, false).hostReturned) << "told once";

    line.HostClose(opening);
    EXPECT_FALSE(line.UnitWait(view, 1000, false).present);
}

// Each direction holds a limited room: a writer that outruns its reader waits for room, and
// the host's reading makes room for the unit's output.
TEST(MemoryLine, OutputBeyondTheRoomWaitsForTheReader) {
    MemoryLine line;
    MemoryLine::UnitView view;
    uint64_t opening = 0;
    ASSERT_EQ(line.HostOpen(opening), MemoryLine::OpenResult::Opened);
    line.UnitWait(view, 0, false);
    const std::string big(MemoryLine::kRoom + 10, 'x');
    EXPECT_EQ(line.UnitWrite(big.data(), big.size()), static_cast<long>(MemoryLine::kRoom));
    EXPECT_EQ(line.UnitWrite("y", 1), 0);
    EXPECT_FALSE(line.UnitWait(view, 0, true).writable);
    char buffer[100];
    EXPECT_EQ(line.HostRead(opening, buffer, sizeof buffer), 100);
    EXPECT_TRUE(line.UnitWait(view, 1000, true).writable);
    EXPECT_EQ(line.HostWrite(opening, big.data(), big.size()),
              static_cast<long>(MemoryLine::kRoom));
    EXPECT_EQ(line.HostWrite(opening, "y", 1), 0);
}

// A unit that hung up is a device gone for good: the host's waits end with it, a new opening
// is refused, and the unit's own waits sleep until a wake instead of returning at once.
TEST(MemoryLine, AHungUpLineIsGoneAndTheUnitSleepsUntilAWake) {
    MemoryLine line;
    MemoryLine::UnitView view;
    uint64_t opening = 0;
    ASSERT_EQ(line.HostOpen(opening), MemoryLine::OpenResult::Opened);
    MemoryLine::HostWaiter waiter = line.NewHostWaiter();
    line.UnitHangUp();
    EXPECT_NE(line.HostWait(opening, waiter, true, 1000) & platform::kPortGone, 0u);
    EXPECT_EQ(line.HostWrite(opening, "s", 1), -1);
    line.HostClose(opening);
    EXPECT_EQ(line.HostOpen(opening), MemoryLine::OpenResult::Gone);

    std::atomic<bool> returned{false};
    std::thread unit([&] {
        line.UnitWait(view, -1, true);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "a dead line's wait must not return by itself";
    line.UnitWake();
    unit.join();
    EXPECT_TRUE(returned.load());
}

}  // namespace
