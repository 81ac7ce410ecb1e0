// The wire trace's text, and the bounded history the window's line view reads while the
// port's threads write into it.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "trace/WireRecorder.h"
#include "trace/WireTraceText.h"

namespace {

using trace::EscapeWireBytes;
using trace::WireRecorder;
using trace::WireTraceLines;

TEST(WireTraceTextTest, BytesReadAsTextWithHexForTheRest) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"at+retry=5\r", "at+retry=5\\x0D"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"C:\\x41", "C:\\\\x41"},  // a backslash of the line is not taken for an escape
        {"\x7f\xc4\xe3", "\\x7F\\xC4\\xE3"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeWireBytes(c.bytes), c.text) << c.text;

    EXPECT_EQ(
        WireTraceLines("T", WireEvent::Received, "OK\r\nat\r\npart"),
        (std::vector<std::string>{"T RX OK\\x0D\\x0A\n", "T RX at\\x0D\\x0A\n", "T RX part\n"}));
    EXPECT_EQ(WireTraceLines("T", WireEvent::Sent, "s"), std::vector<std::string>{"T TX s\n"});
    EXPECT_EQ(WireTraceLines("T", WireEvent::Opened, "/dev/pts/3"),
              std::vector<std::string>{"T open /dev/pts/3\n"});
}

TEST(WireRecorderTest, KeepsTheTraceLinesStampedAndFollowsTheOpenPort) {
    WireRecorder recorder;
    EXPECT_EQ(recorder.LinesFrom(0).openPort, "");
    recorder.Record(WireEvent::Opened, "/dev/pts/3");
    recorder.Record(WireEvent::Sent, "at\r");
    recorder.Record(WireEvent::Received, "OK\r\npart");
    WireRecorder::Lines got = recorder.LinesFrom(0);
    EXPECT_EQ(got.openPort, "/dev/pts/3");
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} )";
    const char* const shapes[] = {"open /dev/pts/3\n", R"(TX at\\x0D\n)", R"(RX OK\\x0D\\x0A\n)",
                                  "RX part\n"};
    ASSERT_EQ(got.lines.size(), std::size(shapes));
    for (size_t i = 0; i < got.lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(got.lines[i], std::regex(stamp + shapes[i]))) << got.lines[i];
    // A reader that has seen the first two gets the rest only.
    got = recorder.LinesFrom(2);
    EXPECT_EQ(got.first, 2u);
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_TRUE(got.lines[1].ends_with(" RX part\n"));
    EXPECT_TRUE(recorder.LinesFrom(4).lines.empty());
    recorder.Record(WireEvent::Closed, {});
    got = recorder.LinesFrom(4);
    EXPECT_EQ(got.openPort, "");
    ASSERT_EQ(got.lines.size(), 1u);
    EXPECT_TRUE(got.lines[0].ends_with(" close\n"));
}

TEST(WireRecorderTest, TheOldestLinesDropOnceTheHistoryIsFull) {
    // Each line "<26-byte stamp> TX nnnn\n" is 35 bytes: ten fit in 350.
    constexpr size_t kLine = 35;
    WireRecorder recorder(10 * kLine);
    for (int i = 0; i < 25; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", i);
        recorder.Record(WireEvent::Sent, text);
    }
    WireRecorder::Lines got = recorder.LinesFrom(0);
    ASSERT_EQ(got.lines.size(), 10u);
    EXPECT_EQ(got.lines[0].size(), kLine);
    EXPECT_EQ(got.dropped, 15u);
    EXPECT_EQ(got.first, 15u);
    EXPECT_TRUE(got.lines.front().ends_with(" TX 0015\n")) << got.lines.front();
    EXPECT_TRUE(got.lines.back().ends_with(" TX 0024\n")) << got.lines.back();
    // A reader left behind the bound gets what is kept, and sees from first that it missed some.
    got = recorder.LinesFrom(3);
    EXPECT_EQ(got.first, 15u);
    EXPECT_EQ(got.lines.size(), 10u);
    got = recorder.LinesFrom(20);
    EXPECT_EQ(got.first, 20u);
    EXPECT_EQ(got.lines.size(), 5u);

    // A line longer than the whole bound is kept alone.
    recorder.Record(WireEvent::Received, std::string(500, 'x'));
    got = recorder.LinesFrom(0);
    ASSERT_EQ(got.lines.size(), 1u);
    EXPECT_EQ(got.dropped, 25u);
    EXPECT_GT(got.lines[0].size(), 500u);
}

// Writers on several threads (the port's event thread, jobs) and a reader pulling as they go:
// every line arrives once, each thread's in its order, the stamps in the order of the lines.
TEST(WireRecorderTest, ThreadsRecordAtOnceWhileAReaderPulls) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    WireRecorder recorder;
    std::atomic<int> running{kThreads};
    std::vector<std::string> seen;
    std::thread reader([&] {
        uint64_t next = 0;
        for (bool last = false; !last;) {
            last = running.load() == 0;
            WireRecorder::Lines got = recorder.LinesFrom(next);
            EXPECT_EQ(got.first, next);
            next += got.lines.size();
            seen.insert(seen.end(), got.lines.begin(), got.lines.end());
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n)
                recorder.Record(n % 2 ? WireEvent::Sent : WireEvent::Received,
                                std::to_string(t) + ":" + std::to_string(n));
            --running;
        });
    }
    for (std::thread& writer : writers) writer.join();
    reader.join();

    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> nextOf(kThreads, 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        const std::string& line = seen[i];
        if (i > 0) {
            EXPECT_LE(seen[i - 1].substr(0, 26), line.substr(0, 26)) << line;
        }
        const size_t colon = line.rfind(':');
        const int thread = line[colon - 1] - '0';
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
        EXPECT_EQ(std::stoi(line.substr(colon + 1)), nextOf[thread]++) << line;
    }
}

}  // namespace
