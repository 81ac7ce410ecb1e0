// The open-files limit raised at start, and a port refused for lack of descriptors named as
// such rather than as a device that could not be opened.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "platform/posix/PosixSerialDriver.h"
#include "platform/ProcessLimits.h"
#include "platform/posix/PtyLine.h"

namespace {

// Restores the open-files limits found when it was made.
class OpenFilesLimit {
public:
    OpenFilesLimit() { getrlimit(RLIMIT_NOFILE, &m_saved); }
    ~OpenFilesLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    const rlimit& Saved() const { return m_saved; }
    static rlimit Now() {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        return limit;
    }
    static bool SetSoft(rlim_t soft) {
        rlimit limit = Now();
        limit.rlim_cur = soft;
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }

private:
    rlimit m_saved{};
};

TEST(ProcessLimitsTest, TheSoftOpenFilesLimitIsRaisedToTheHardOne) {
    const OpenFilesLimit restore;
    if (restore.Saved().rlim_max == RLIM_INFINITY || restore.Saved().rlim_max < 128)
        GTEST_SKIP() << "no finite hard limit to raise to";
    ASSERT_TRUE(OpenFilesLimit::SetSoft(64));
    EXPECT_TRUE(platform::RaiseOpenFilesLimit());
    EXPECT_EQ(OpenFilesLimit::Now().rlim_cur, restore.Saved().rlim_max);
}

TEST(ProcessLimitsTest, APortOpenedWithoutADescriptorLeftSaysSo) {
    std::string error;
    const std::unique_ptr<PtyLine> line = PtyLine::Open(error);
    ASSERT_TRUE(line) << error;
    platform::PosixSerialDriver driver;
    const OpenFilesLimit restore;
    // No descriptor above those open now.
    ASSERT_TRUE(OpenFilesLimit::SetSoft(3));
    OpenFailure failure = OpenFailure::None;
    const platform::SerialPortHandle port = driver.Open(line->Path(), failure);
    EXPECT_EQ(port, platform::kNoSerialPort);
    EXPECT_EQ(failure, OpenFailure::TooManyOpenFiles);
}

}  // namespace
