// The unit's logic with a made-up clock: timing of output, boot window and faults that only
// show in time (pieces, latency).

#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/SimDevice.h"
#include "sim/SimTransmitter.h"

namespace {

constexpr uint64_t kMs = 1000;  // microseconds

// Gives the tests a unit that is already in configuration mode. The "s" arrives at time 0, inside
// the 3000 ms boot window of QuickOptions, and the TakeDue at 1 s throws away the boot text so
// that it can't mix with the answers under test. Callers go on from 2000 ms, since the unit's
// clock must not run backwards.
SimDevice ConfiguringDevice(SimOptions options) {
    SimDevice device(options, SimParameters::Factory());
    device.PowerOn(0);
    device.Receive("s", 0);
    device.TakeDue(1000 * kMs);
    return device;
}

TEST(SimTransmitterTest, PacesAtTheLineSpeedAndKeepsOrder) {
    SimTransmitter paced(115200, true);
    paced.Queue(std::string(1152, 'a'), 0);  // 1152 bytes at 11520 bytes/s: 100 ms
    paced.Queue("b", 0);
    // 50 ms at 11520 bytes/s is 576 byte times, and the expected count is one more, 577, with a
    // little slack for rounding.
    const size_t firstHalf = paced.TakeDue(50 * kMs).size();
    EXPECT_NEAR(static_cast<double>(firstHalf), 577.0, 2.0);
    // TakeDue removes what it returns, so the two takes are added up: 99 ms is 1140.48 byte times,
    // which comes to 1141 bytes.
    EXPECT_EQ(paced.TakeDue(99 * kMs).size() + firstHalf, 1141u);
    // The remaining 1152 - 1141 = 11 bytes of the first text come out ahead of the "b", which was
    // queued at the same moment.
    EXPECT_EQ(paced.TakeDue(101 * kMs), std::string(11, 'a') + "b");
    EXPECT_FALSE(paced.NextDueUs());

    SimTransmitter unpaced(115200, false);
    // Without pacing the whole text falls due at the moment it was queued, and not a microsecond
    // sooner.
    unpaced.Queue(std::string(5000, 'a'), 10 * kMs);
    EXPECT_EQ(unpaced.TakeDue(9 * kMs), "");
    EXPECT_EQ(*unpaced.NextDueUs(), 10 * kMs);
    EXPECT_EQ(unpaced.TakeDue(10 * kMs).size(), 5000u);
}

TEST(SimDeviceTest, BootWindowClosesIntoWorkUnlessAnSArrives) {
    SimOptions options = QuickOptions();
    options.bootWindowMs = 100;
    SimDevice device(options, SimParameters::Factory());
    EXPECT_EQ(device.State(), SimPowerState::Off);
    device.Receive("s", 0);  // unpowered: nothing
    device.PowerOn(0);
    EXPECT_NE(device.TakeDue(0).find("Press 's' key"), std::string::npos);
    device.Tick(99 * kMs);
    EXPECT_EQ(device.State(), SimPowerState::Booting);
    EXPECT_EQ(*device.NextWakeUs(), 100 * kMs);
    // The window's end is exclusive: an "s" is still awaited at 99 ms, but at exactly 100 ms the
    // unit is working.
    device.Tick(100 * kMs);
    EXPECT_EQ(device.State(), SimPowerState::Working);
    device.TakeDue(100 * kMs);
    // Once the window has closed, input gets no output at all, not even an echo.
    device.Receive("s", 101 * kMs);
    device.Receive("at\r", 101 * kMs);
    EXPECT_EQ(device.TakeDue(200 * kMs), "");

    // Powering on again opens a new window, from 300 to 400 ms, so the "s" at 350 ms is in time,
    // and the "x" before it does no harm.
    device.PowerOn(300 * kMs);
    device.Receive("xs", 350 * kMs);
    EXPECT_EQ(device.State(), SimPowerState::Configuring);
}

TEST(SimDeviceTest, AnswersAfterTheLatencyAndEchoesAtOnce) {
    SimOptions options = QuickOptions();
    options.latencyMs = 20;
    SimDevice device = ConfiguringDevice(options);
    const uint64_t t = 2000 * kMs;
    device.Receive("at\r", t);
    EXPECT_EQ(device.TakeDue(t), "at\r");
    EXPECT_EQ(device.TakeDue(t + 19 * kMs), "");
    EXPECT_EQ(device.TakeDue(t + 20 * kMs), "\r\nOK\r\n");
}

TEST(SimDeviceTest, FragmentSendsPiecesWithGaps) {
    SimOptions options = QuickOptions();
    options.faults.fragmentSize = 4;
    options.faults.fragmentGapMs = 5;
    SimDevice device = ConfiguringDevice(options);
    const uint64_t t = 2000 * kMs;
    device.Receive("at+show\r", t);
    // The echo of 8 characters is not cut up. With no latency the first piece of 4, CR LF and
    // "Mo", is due at the same instant.
    EXPECT_EQ(device.TakeDue(t), "at+show\r\r\nMo");
    EXPECT_EQ(device.TakeDue(t + 4 * kMs), "");
    EXPECT_EQ(device.TakeDue(t + 5 * kMs).size(), 4u);
    std::string rest;
    // The piece due at 5 ms has been taken above, so the loop starts at 10 ms and ends when the
    // unit has nothing more scheduled.
    for (uint64_t at = t + 10 * kMs; device.NextWakeUs(); at += 5 * kMs)
        rest += device.TakeDue(at);
    EXPECT_TRUE(rest.ends_with("\r\nOK\r\n"));
}

}  // namespace

namespace {

// The unit's whole answer to line, echo included.
std::string AnswerTo(SimDevice& device, const std::string& line, uint64_t& t) {
    // Moves t on by a second, so that a slow answer is complete and the next command starts later
    // than anything already taken. The devices of one test can share t because it only grows.
    device.Receive(line, t);
    t += 1000 * kMs;
    return device.TakeDue(t);
}

}  // namespace

TEST(SimDeviceTest, AnswersTheReadOnlyQueriesInTheirUsualFormsOrRefusesOrIgnoresThem) {
    struct Case {
        const char* command;
        const char* answer;
    };
    // A query's line feed comes after its carriage return has started the answer: its echo
    // follows the answer.
    const Case cases[] = {
        {"ati\r", "ati\r\r\nSMS DTU SIM-0007\r\n\r\nOK\r\n"},
        {"at+ver\r", "at+ver\r\r\nV9.9 test\r\n\r\nOK\r\n"},
        {"AT+CGMR\r", "AT+CGMR\r\r\nV9.9 test\r\n\r\nOK\r\n"},
        {"at+cpin?\r\n", "at+cpin?\r\r\n+CPIN: READY\r\n\r\nOK\r\n\n"},
        {"at+csq\r", "at+csq\r\r\n+CSQ: 11,99\r\n\r\nOK\r\n"},
        {"AT+ACTI?\r\n", "AT+ACTI?\r\r\n+ACTI: 1\r\n\r\nOK\r\n\n"},
    };
    SimOptions options = QuickOptions();
    options.identity.identification = "SMS DTU SIM-0007";
    options.identity.firmware = "V9.9 test";
    options.identity.rssi = 11;
    SimDevice device = ConfiguringDevice(options);
    uint64_t t = 2000 * kMs;
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerTo(device, c.command, t), c.answer) << c.command;
    }

    options.faults.queries = SimFaults::Queries::Refuse;
    SimDevice refusing = ConfiguringDevice(options);
    // The checks on the refusing unit below rely on it keeping the setting it was built with,
    // although options now says Silent.
    options.faults.queries = SimFaults::Queries::Silent;
    SimDevice silent = ConfiguringDevice(options);
    for (const Case& c : cases) {
        const std::string refused = AnswerTo(refusing, c.command, t);
        EXPECT_NE(refused.find("\r\nERROR\r\n"), std::string::npos) << c.command;
        // None of the commands contains "OK", so the echo can't be mistaken for a success.
        EXPECT_EQ(refused.find("OK"), std::string::npos) << c.command;
        EXPECT_EQ(AnswerTo(silent, c.command, t), c.command) << "only the echo";
    }
    // Other commands are answered as ever.
    EXPECT_EQ(AnswerTo(refusing, "at\r", t), "at\r\r\nOK\r\n");
    EXPECT_EQ(AnswerTo(silent, "AT+RETRY=3\r", t), "AT+RETRY=3\r\r\nOK\r\n");
}
