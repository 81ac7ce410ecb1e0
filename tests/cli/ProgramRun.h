#pragma once
// Runs one of the built programs as a user would from a shell: its output goes to files in a
// test folder, its runtime folder (where simulators register) is that folder too, and it can
// be signalled and waited for with an upper bound.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ProgramRun {
public:
    // Starts program with args; stdout and stderr go to <dir>/<tag>.out and <dir>/<tag>.err,
    // or stderr to stderrFd when one is given (a terminal).
    ProgramRun(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::string& tag, int stderrFd = -1);
    // Kills the program if it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return m_pid > 0; }
    void Signal(int number) const;
    // The exit status once the program ended within timeoutMs; -1 when it did not (it is then
    // killed) and 128 + n when signal n ended it.
    int Wait(uint32_t timeoutMs = 60000);

    std::string Out() const;
    std::string Err() const;
    // Waits until stdout (or stderr) holds text; false after timeoutMs.
    bool WaitForOut(const std::string& text, uint32_t timeoutMs = 20000) const;
    bool WaitForErr(const std::string& text, uint32_t timeoutMs = 20000) const;

private:
    pid_t m_pid = -1;
    std::filesystem::path m_outPath;
    std::filesystem::path m_errPath;
};

// A folder of its own for one test, private to this user (the simulators' registry needs that),
// removed again by the destructor.
class TestFolder {
public:
    explicit TestFolder(const std::string& name);
    ~TestFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string ReadTextFile(const std::filesystem::path& path);
