// The quenlo-dtusim program as a user runs it: the port on its first output line, a link, the
// runtime registration, the state and transcript files, SIGUSR1 and SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "PtyTestHost.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWait = 5000;

// A file that cannot be opened gives an empty string, so callers may poll for one that is not
// there yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls a condition on files the program writes; true once it holds, false after timeoutMs.
template <typename Condition>
bool Eventually(Condition condition, int timeoutMs = kWait) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs the program as a child process, with its standard output on a pipe. The object owns the
// process and the pipe's read end.
class DtusimProgram {
public:
    bool Start(const std::vector<std::string>& args, const fs::path& runtimeDir) {
        int out[2];
        if (pipe(out) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            // Set in the child after the fork, so the test's own environment stays as it was.
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(QUENLO_DTUSIM_PATH)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv failed. _exit skips the exit handlers and buffered output that
            // the child inherited from the test process.
            _exit(127);
        }
        // The parent must give up its write end, or FirstLine would wait for ever on a child that
        // died without printing.
        close(out[1]);
        m_out = out[0];
        return m_pid > 0;
    }
    std::string FirstLine() {
        std::string line;
        char c = 0;
        // Reads byte by byte to take nothing past the line break. A program that ends early gives
        // an empty line.
        while (read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    void Signal(int number) { kill(m_pid, number); }
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Once reaped, the process number may be given to another process, so the destructor must
        // not signal it.
        m_pid = -1;
        return status;
    }
    pid_t Pid() const { return m_pid; }
    ~DtusimProgram() {
        // Still running, for instance after a failed ASSERT: it is killed and reaped so that no
        // process outlives the test.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST(DtusimProgramTest, ServesRegistersRecordsAndObeysSignals) {
    if (std::string(QUENLO_DTUSIM_PATH).empty()) GTEST_SKIP() << "program not built";
    // The process number keeps test runs going on at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("dtusim-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "runtime");
    // The XDG rules want a runtime directory that its owner alone can access.
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    const fs::path link = dir / "dtu", state = dir / "state.json", transcript = dir / "rx.txt";

    DtusimProgram program;
    ASSERT_TRUE(program.Start({"--pace", "off", "--latency", "0", "--link", link.string(),
                               "--state", state.string(), "--transcript", transcript.string()},
                              dir / "runtime"));
    const std::string port = program.FirstLine();
    ASSERT_FALSE(port.empty());
    EXPECT_EQ(fs::read_symlink(link), port);
    const fs::path entry =
        dir / "runtime" / "quenlo" / ("dtusim-" + std::to_string(program.Pid()) + ".port");
    ASSERT_TRUE(Eventually([&] { return fs::exists(entry); }));
    EXPECT_TRUE(ReadFile(entry).starts_with(port + "\n"));

    PtyTestHost host;
    ASSERT_TRUE(host.Open(link.string()));
    ASSERT_TRUE(host.ReadUntil("Press 's' key", kWait));
    host.Send("s");
    ASSERT_TRUE(host.ReadUntil("AT+LIST", kWait));
    EXPECT_TRUE(host.Command("AT+RETRY=6").ends_with("\r\nOK\r\n"));
    ASSERT_TRUE(Eventually([&] {
        // With exceptions off, a missing or half-written file parses to a discarded value, and the
        // next poll tries again.
        const nlohmann::json json = nlohmann::json::parse(ReadFile(state), nullptr, false);
        return !json.is_discarded() && json["parameters"]["retryTimes"] == 6;
    }));
    // The transcript writes a carriage return as a backslash and an "r", so the search text has
    // two characters there.
    EXPECT_NE(ReadFile(transcript).find("AT+RETRY=6\\r"), std::string::npos);

    host.Clear();
    program.Signal(SIGUSR1);
    EXPECT_TRUE(host.ReadUntil("Press 's' key", kWait));

    program.Signal(SIGTERM);
    const int status = program.Wait();
    // The program must catch SIGTERM and exit with 0; death by the signal itself would fail
    // WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // symlink_status looks at the link itself. Following it would report a dangling link as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(entry));
    fs::remove_all(dir);
}

}  // namespace
