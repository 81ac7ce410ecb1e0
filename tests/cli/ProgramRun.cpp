/*
 * Starts a program with its output sent to files, polls for its end or for text in those files,
 * and makes the folder for it to work in. The constructor forks and execs, Wait reaps the child,
 * and the destructor kills and reaps one that was not waited for. An m_pid above zero marks a
 * child still to be reaped, so signalling and waiting check it first.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Tests the condition once more after the deadline, so a change during the last sleep still
// counts.
bool Eventually(const auto& condition, uint32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

std::string ReadTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       const fs::path& dir, const std::string& tag, int stderrFd)
    : m_outPath(dir / (tag + ".out")), m_errPath(dir / (tag + ".err")) {
    const int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0) return;
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    m_pid = fork();
    if (m_pid == 0) {
        // dup2 leaves its copies without the close-on-exec flag, so the standard streams survive
        // execv while out and err themselves close.
        dup2(out, STDOUT_FILENO);
        dup2(stderrFd >= 0 ? stderrFd : err, STDERR_FILENO);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& arg : argvText)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    close(out);
    close(err);
}

ProgramRun::~ProgramRun() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

void ProgramRun::Signal(int number) const {
    if (m_pid > 0) kill(m_pid, number);
}

int ProgramRun::Wait(uint32_t timeoutMs) {
    if (m_pid <= 0) return -1;
    int status = 0;
    const bool ended =
        Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
    if (!ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return -1;
    }
    // A reaped pid can be reused, so it is forgotten before Signal or the destructor could hit
    // another process.
    m_pid = -1;
    // For example, SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ProgramRun::Out() const {
    return ReadTextFile(m_outPath);
}

std::string ProgramRun::Err() const {
    return ReadTextFile(m_errPath);
}

bool ProgramRun::WaitForOut(const std::string& text, uint32_t timeoutMs) const {
    return Eventually([&] { return Out().find(text) != std::string::npos; }, timeoutMs);
}

bool ProgramRun::WaitForErr(const std::string& text, uint32_t timeoutMs) const {
    return Eventually([&] { return Err().find(text) != std::string::npos; }, timeoutMs);
}

TestFolder::TestFolder(const std::string& name)
    : m_path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::replace);
}

TestFolder::~TestFolder() {
    // The error_code overload reports failures here instead of throwing out of the destructor.
    std::error_code error;
    fs::remove_all(m_path, error);
}
