// The session log's Windows side, under wine: a folder with a Chinese name, an access list
// that admits this user and the system only, the newest files kept, and the default folder;
// and the private copies the user saves of a log.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/SessionLogFile.h"
#include "platform/win32/PrivateAccess.h"

namespace {

namespace fs = std::filesystem;
using platform::SessionLogFile;

// Goes through u8string because path::string() on Windows converts to the narrow code page, which
// may have no room for the Chinese names used here. The copy only turns char8_t into char; the
// bytes stay the same.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Binary mode keeps "\r\n" as two characters, so the tests see the exact bytes. A file that cannot
// be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The SIDs ("S-1-5-…") that an object's access list allows, its own entries and those it
// inherits alike.
std::set<std::wstring> AllowedSids(const fs::path& path) {
    std::set<std::wstring> result;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = path.wstring();
    // The list returned in acl lies inside the descriptor's memory: only the descriptor is freed,
    // and not before the loop is done with the entries.
    EXPECT_EQ(GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &acl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    if (descriptor == nullptr) return result;
    // A null list means unrestricted access, not none. The result is then empty, which still
    // differs from the two SIDs the tests expect.
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The type is checked before SidStart is used, since other kinds of entry may be laid out
        // differently. Deny entries are left out of the result.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        wchar_t* text = nullptr;
        // The SID is stored inline in the entry, beginning at SidStart, so that field's address
        // serves as the SID pointer.
        if (ConvertSidToStringSidW(&allowed->SidStart, &text)) {
            result.insert(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return result;
}

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // Receives a TOKEN_USER and, behind it, the SID that its pointer refers to, so the buffer must
    // live until the SID is converted. A SID takes at most 68 bytes, so 256 is ample.
    BYTE buffer[256] = {};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    wchar_t* text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    std::wstring sid = text != nullptr ? text : L"";
    LocalFree(text);
    return sid;
}

// Each test gets an empty folder of its own under the temporary folder. The process ID in its name
// keeps test programs running side by side apart.
class Win32SessionLogFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 (L"quenlo-session-" + std::to_wstring(GetCurrentProcessId()));
        // Clears what an earlier run with the same process ID may have left behind.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload does not throw for a file that cannot be deleted, so cleaning up
        // does not fail a test that passed.
        fs::remove_all(m_root, error);
    }

    fs::path m_root;
};

TEST_F(Win32SessionLogFileTest, WritesEachLineThroughInAFolderWithAChineseName) {
    const fs::path folder = m_root / u8"会话日志" / "Quenlo";
    SessionLogFile log;
    ASSERT_TRUE(log.Open(Utf8(folder)));
    EXPECT_EQ(log.Folder(), Utf8(folder));
    const std::string path = log.Path();
    // Path() gives UTF-8 in a plain string. Passed to fs::path directly, it would be decoded in
    // the narrow code page and name another file.
    const fs::path file = fs::path(std::u8string(path.begin(), path.end()));
    EXPECT_EQ(file.parent_path(), folder);
    EXPECT_EQ(Utf8(file.filename()).rfind("session-", 0), 0u) << Utf8(file);

    // One line is given with "\r\n" and the next with no ending; both must stand in the file with
    // a single "\n", after two spaces that set the text off from what precedes it.
    log.Append("Open COM3 OK\r\n");
    log.Append(reinterpret_cast<const char*>(u8"设备已重新启动"));
    // Read by another reader while the log is open: nothing waits in a buffer.
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("  Open COM3 OK\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find(std::string("  ") + reinterpret_cast<const char*>(u8"设备已重新启动") + "\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(log.Contents(), text);
}

TEST_F(Win32SessionLogFileTest, ARunThatLoggedNothingLeavesNoFile) {
    // Declared outside the block so that the name is still known once the log is destroyed, which
    // is when the unused file must go.
    std::string path;
    {
        SessionLogFile log;
        ASSERT_TRUE(log.Open(Utf8(m_root / "Quenlo")));
        path = log.Path();
        EXPECT_TRUE(fs::exists(fs::path(std::u8string(path.begin(), path.end()))));
    }
    EXPECT_FALSE(fs::exists(fs::path(std::u8string(path.begin(), path.end()))));
}

TEST_F(Win32SessionLogFileTest, FolderAdmitsThisUserAndTheSystemOnly) {
    // Made anew, and one that existed with what it inherited from its parent.
    for (const fs::path& folder : {m_root / "new" / "logs", m_root / "existing"}) {
        fs::create_directories(m_root / "existing");
        SessionLogFile log;
        ASSERT_TRUE(log.Open(Utf8(folder)));
        // Entries inherited from the parent would show here too.
        const std::set<std::wstring> folderSids = AllowedSids(folder);
        // Comparing whole sets catches a missing SID as well as an extra one. S-1-5-18 is the
        // local system account.
        EXPECT_EQ(folderSids, (std::set<std::wstring>{CurrentUserSid(), L"S-1-5-18"}))
            << Utf8(folder);
        // The file has the same entries and no other.
        EXPECT_EQ(AllowedSids(fs::path(log.Path())), folderSids) << log.Path();
    }
}

TEST_F(Win32SessionLogFileTest, PrivateCopyReplacesAFileWhole) {
    const fs::path copy = m_root / u8"日志副本.log";
    { std::ofstream(copy, std::ios::binary) << "an older, longer content"; }
    std::string error;
    ASSERT_TRUE(platform::win32::WritePrivateFile(copy, "line 1\r\nline 2\n", error)) << error;
    EXPECT_EQ(ReadFile(copy), "line 1\r\nline 2\n");
    // Not the list the file had from its folder: this user's and the system's alone.
    EXPECT_EQ(AllowedSids(copy), (std::set<std::wstring>{CurrentUserSid(), L"S-1-5-18"}));
    EXPECT_FALSE(fs::exists(m_root / u8"日志副本.log.part"));
}

TEST_F(Win32SessionLogFileTest, PrivateCopyThatFailsSaysWhyAndLeavesWhatWasThere) {
    struct Case {
        const char* what;
        fs::path path;
    };
    // A folder where the file would go cannot be replaced; a missing folder cannot be written.
    fs::create_directories(m_root / "a folder");
    for (const Case& c : {Case{"a folder in the way", m_root / "a folder"},
                          Case{"a missing folder", m_root / "missing" / "copy.log"}}) {
        std::string error;
        EXPECT_FALSE(platform::win32::WritePrivateFile(c.path, "text", error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_TRUE(fs::is_directory(m_root / "a folder"));
    // Only "a folder" may remain, so the count of one also shows that the missing folder was not
    // created.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1)
        << "a part file was left";
}

TEST_F(Win32SessionLogFileTest, KeepsTheNewestFifty) {
    const fs::path folder = m_root / u8"日志";
    fs::create_directories(folder);
    // Gives names from 000000 to 000051, which sort in the order the files are written.
    for (int i = 0; i < 52; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "session-20200101_0000%02d-000-1.log", i);
        std::ofstream(folder / name) << "old\n";
    }
    // Not named like a session log, so it must neither be deleted nor count towards the fifty.
    std::ofstream(folder / "notes.txt") << "mine\n";
    SessionLogFile log;
    ASSERT_TRUE(log.Open(Utf8(folder)));
    size_t sessions = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        sessions += entry.path().filename() != "notes.txt";
    EXPECT_EQ(sessions, SessionLogFile::kKeptFiles);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    // 52 + 1 new - 50: the three oldest went.
    for (int i = 0; i < 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "session-20200101_0000%02d-000-1.log", i);
        // Files 0, 1 and 2 must be gone and 3 still there, which checks both sides of the limit.
        EXPECT_EQ(fs::exists(folder / name), i == 3) << name;
    }
}

TEST_F(Win32SessionLogFileTest, AFileInTheWayMeansNoLog) {
    std::ofstream(m_root / "file") << "x";
    SessionLogFile log;
    EXPECT_FALSE(log.Open(Utf8(m_root / "file")));
    // Here the file stands where a parent folder is needed, not the log folder itself.
    EXPECT_FALSE(log.Open(Utf8(m_root / "file" / "logs")));
    log.Append("line\r\n");
    EXPECT_EQ(log.Path(), "");
}

TEST_F(Win32SessionLogFileTest, ALinkInPlaceOfTheFolderIsRefusedAndItsTargetLeftAlone) {
    const fs::path target = m_root / "elsewhere";
    const fs::path link = m_root / "logs";
    fs::create_directories(target);
    // Taken before Open, so that an access list set through the link onto its target would show as
    // a difference.
    const std::set<std::wstring> before = AllowedSids(target);
    // Making a link needs a privilege or developer mode, so a refusal skips the test instead of
    // failing it.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
    // Wine 8 makes the link but shows it as a plain folder; Windows shows it as a link.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "links are not shown as links here";
    SessionLogFile log;
    EXPECT_FALSE(log.Open(Utf8(link)));
    EXPECT_EQ(AllowedSids(target), before);
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(Win32SessionLogFileTest, DefaultFolderIsLogsInLocalAppData) {
    wchar_t saved[MAX_PATH] = {};
    const DWORD savedSize = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\Users\\张三\\AppData\\Local");
    EXPECT_EQ(SessionLogFile::DefaultFolder(),
              reinterpret_cast<const char*>(u8"C:\\Users\\张三\\AppData\\Local\\Quenlo\\logs"));
    // Passing null removes the variable, which restores the state where it was not set at the
    // start.
    SetEnvironmentVariableW(L"LOCALAPPDATA", savedSize > 0 ? saved : nullptr);
}

}  // namespace
