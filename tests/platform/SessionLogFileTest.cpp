/*
 * Runs SessionLogFile against real files and checks time stamps, line splitting, file rights,
 * pruning of old sessions and the choice of folder. The fixture gives each test a temporary folder
 * of its own and puts TZ back afterwards, since the zone belongs to the whole process. Tests that
 * compare stamps set the zone and use a fixed time, so the expected text is exact. The object's
 * lifetime matters too: its end decides whether a log without a line stays on disk.
 */
#include "platform/SessionLogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::SessionLogFile;
using std::chrono::system_clock;

class SessionLogFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlo-session-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) m_savedTz = tz;
    }
    void TearDown() override {
        // An unset TZ is not the same as an empty one, hence the optional: a variable that was
        // absent is removed again rather than set to nothing.
        if (m_savedTz) {
            setenv("TZ", m_savedTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        fs::remove_all(m_root);
    }

    static void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Keeps only the nine permission bits, as the file type bits in st_mode would spoil a
    // comparison with 0700. If stat fails, the zeroed struct makes the result 0 besides the
    // recorded failure.
    static int Mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        return static_cast<int>(info.st_mode & 0777);
    }

    fs::path m_root;
    std::optional<std::string> m_savedTz;
};

// 2026-01-02 03:04:05.678 UTC
system_clock::time_point FixedTime() {
    return system_clock::from_time_t(1767323045) + std::chrono::milliseconds(678);
}

// POSIX zone strings count hours west of UTC, so the signs look reversed: CST-8 is eight hours
// ahead and turns 03:04 into 11:04, while EST5 is five behind and lands on 22:04 of the day
// before.
TEST_F(SessionLogFileTest, TimesAreLocalToTheMillisecond) {
    const struct {
        const char* zone;
        const char* shown;
    } cases[] = {
        {"UTC0", "2026-01-02 03:04:05.678"},
        {"CST-8", "2026-01-02 11:04:05.678"},
        {"EST5", "2026-01-01 22:04:05.678"},
    };
    for (const auto& c : cases) {
        SetZone(c.zone);
        EXPECT_EQ(SessionLogFile::FormatLocalTime(FixedTime()), c.shown) << c.zone;
    }
    // Seven milliseconds must be padded to .007; unpadded, it would read as .7.
    SetZone("UTC0");
    EXPECT_EQ(SessionLogFile::FormatLocalTime(system_clock::from_time_t(1767323045) +
                                              std::chrono::milliseconds(7)),
              "2026-01-02 03:04:05.007");
}

TEST_F(SessionLogFileTest, EveryLineOfEveryTextGetsItsTime) {
    SetZone("UTC0");
    SessionLogFile log([] { return FixedTime(); });
    const fs::path folder = m_root / "state" / "quenlo";
    ASSERT_TRUE(log.Open(folder.string()));
    log.Append("Open COM3 OK\r\n");
    // Three lines come from this one text, the last of them empty and so only a stamp. The
    // carriage returns are dropped.
    log.Append("report line 1\r\nreport line 2\r\n\r\n");
    // The missing line end is supplied, as the expected text shows; the empty text after it adds
    // no line, not even a stamp.
    log.Append("no line end");
    log.Append("");
    const std::string t = "2026-01-02 03:04:05.678  ";
    EXPECT_EQ(log.Contents(), t + "Open COM3 OK\n" + t + "report line 1\n" + t +
                                  "report line 2\n" + t + "\n" + t + "no line end\n");
    EXPECT_EQ(fs::path(log.Path()).parent_path(), folder);
    EXPECT_EQ(log.Folder(), folder.string());
}

TEST_F(SessionLogFileTest, FolderAndFileArePrivate) {
    const fs::path folder = m_root / "new" / "quenlo";
    SessionLogFile log;
    ASSERT_TRUE(log.Open(folder.string()));
    EXPECT_EQ(Mode(folder), 0700);
    EXPECT_EQ(Mode(log.Path()), 0600);
    // A folder that exists with wider rights is narrowed.
    const fs::path wide = m_root / "wide";
    fs::create_directory(wide);
    fs::permissions(wide, fs::perms::all);
    SessionLogFile second;
    ASSERT_TRUE(second.Open(wide.string()));
    EXPECT_EQ(Mode(wide), 0700);
}

TEST_F(SessionLogFileTest, KeepsTheNewestFiftyAndNothingElseIsTouched) {
    const fs::path folder = m_root / "quenlo";
    fs::create_directories(folder);
    // 55 older sessions, named as the program names them, plus a file of the user's own.
    std::set<std::string> older;
    for (int i = 0; i < 55; ++i) {
        char name[64];
        // The two-digit number makes name order equal to age order, which the set relies on below:
        // without padding, 10 would sort before 2.
        std::snprintf(name, sizeof name, "session-20200101_0000%02d-000-1.log", i);
        std::ofstream(folder / name) << "old\n";
        older.insert(name);
    }
    std::ofstream(folder / "notes.txt") << "mine\n";

    SessionLogFile log;
    ASSERT_TRUE(log.Open(folder.string()));
    // The log must still be alive here: nothing was appended, so its end would remove the new file
    // and leave 49.
    std::set<std::string> sessions;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "notes.txt") sessions.insert(name);
    }
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    ASSERT_EQ(sessions.size(), SessionLogFile::kKeptFiles);
    EXPECT_TRUE(sessions.count(fs::path(log.Path()).filename().string()));
    // The six oldest went: 55 + 1 new - 50.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(sessions.count(*std::next(older.begin(), i))) << i;
    EXPECT_TRUE(sessions.count(*std::next(older.begin(), 6)));
}

TEST_F(SessionLogFileTest, ARunThatLoggedNothingLeavesNoFile) {
    const fs::path folder = m_root / "quenlo";
    std::string silent;
    {
        SessionLogFile quiet([] { return FixedTime(); });
        ASSERT_TRUE(quiet.Open(folder.string()));
        silent = quiet.Path();
        EXPECT_TRUE(fs::exists(silent));  // there while the run lasts
    }
    EXPECT_FALSE(fs::exists(silent));
    std::string spoken;
    {
        SessionLogFile talking([] { return FixedTime() + std::chrono::seconds(1); });
        ASSERT_TRUE(talking.Open(folder.string()));
        spoken = talking.Path();
        talking.Append("Test AT\r\n");
    }
    EXPECT_TRUE(fs::exists(spoken));
}

TEST_F(SessionLogFileTest, WithoutAFolderNothingIsWritten) {
    // A plain file cannot have a folder beneath it, so Open fails even for root, whom missing
    // rights would not stop.
    const fs::path blocker = m_root / "file";
    std::ofstream(blocker) << "x";
    SessionLogFile log;
    EXPECT_FALSE(log.Open((blocker / "quenlo").string()));
    log.Append("line\r\n");  // harmless
    EXPECT_EQ(log.Path(), "");
    EXPECT_EQ(log.Contents(), "");
}

TEST_F(SessionLogFileTest, DefaultFolderFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(SessionLogFile::DefaultFolder(), "/somewhere/state/quenlo");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(SessionLogFile::DefaultFolder(), home + "/.local/state/quenlo");
    // The checks above are EXPECTs, which do not leave the function, so a failed one still reaches
    // this restore.
    if (restore) {
        setenv("XDG_STATE_HOME", restore->c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
