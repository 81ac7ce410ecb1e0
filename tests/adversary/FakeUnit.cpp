#include "adversary/FakeUnit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace adversary {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBootWindow{3000};
constexpr const char* kErrorShapes[] = {"ERROR", "+CME ERROR: 3", "ERROR: bad"};
constexpr const char* kStrayResults[] = {"OK", "ERROR", "OK"};
constexpr char kNoise[] = {'\0', '\xFF', '\x1B', '~', '#', '\x7F', 'x', '\x80'};

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Whether the unit takes a command that this fault falls on: an error answer never, a lost
// or late one now and then, as a unit that took the value and then failed to say so.
bool Takes(const TargetedFault* fault) {
    if (fault == nullptr) return true;
    switch (fault->fault) {
        case Fault::ErrorAnswer:
            return false;
        case Fault::PartialLine:
            return fault->param % 2 == 0;  // the "OK" cut short, not the "ERROR"
        case Fault::Dropped:
        case Fault::Restart:
        case Fault::RestartTwice:
        case Fault::RestartNeverBack:
            return (fault->param & 4) != 0;
        default:
            return true;
    }
}

// Faults that leave something behind (stray results, the rest of a cut line, a debt for an
// answer never given): now and then the next write or reset is one the unit does not take,
// so that a leftover taken for its answer is a lie the oracle sees. Only leftovers a tool can
// see before it sends that command count: a late answer after a silence cannot be told from
// the next command's own, and a drop during the entry is benign.
bool SpoilsNext(const TargetedFault& fault) {
    switch (fault.fault) {
        case Fault::StrayResults:
        case Fault::PartialLine:
            break;
        case Fault::Dropped:
            if (fault.step == Step::At || fault.step == Step::NoEcho) return false;
            break;
        default:
            return false;
    }
    return (fault.param >> 16) % 2 == 0;
}

}  // namespace

FakeUnit::FakeUnit(const Scenario& scenario)
    : m_scenario(scenario), m_draw(scenario.seed ^ 0x5A5A5A5Aull), m_values(scenario.start) {}

FakeUnit::~FakeUnit() {
    Stop();
    for (const int fd : {m_master, m_slaveHold, m_wake}) {
        if (fd >= 0) close(fd);
    }
}

bool FakeUnit::Open(std::string& error) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        error = SystemError("eventfd");
        return false;
    }
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        error = SystemError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        error = SystemError("ptsname_r");
        return false;
    }
    m_path = name;
    // A serial line carries bytes as they are: no echo or line editing by the terminal.
    m_slaveHold = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (m_slaveHold < 0 || tcgetattr(m_slaveHold, &settings) != 0) {
        error = SystemError("pseudo-terminal");
        return false;
    }
    cfmakeraw(&settings);
    if (tcsetattr(m_slaveHold, TCSANOW, &settings) != 0) {
        error = SystemError("raw mode");
        return false;
    }
    return true;
}

void FakeUnit::Start() {
    m_thread = std::thread([this] { Serve(); });
}

void FakeUnit::Stop() {
    if (!m_thread.joinable()) return;
    const uint64_t one = 1;
    if (write(m_wake, &one, sizeof one) < 0) {
        // An eventfd write fails only on overflow, which one wake cannot reach.
    }
    m_thread.join();
}

void FakeUnit::Serve() {
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool blocked = FlushDue(now);
        if (m_mode == Mode::Booting && m_promptShown && now >= m_bootWindowEnd) {
            // The window passed without "s": the unit runs and no longer listens.
            m_mode = Mode::Deaf;
        }
        Clock::time_point next = Clock::time_point::max();
        if (!blocked && !m_out.empty()) next = NextChunk()->due;
        if (m_mode == Mode::Booting && m_promptShown) next = std::min(next, m_bootWindowEnd);
        int timeoutMs = -1;
        if (next != Clock::time_point::max()) {
            const auto wait = std::chrono::ceil<milliseconds>(next - now).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
        }
        pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {m_wake, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t got = read(m_master, buffer, sizeof buffer);
            const Clock::time_point at = Clock::now();
            for (ssize_t i = 0; i < got; ++i)
                HandleByte(buffer[i], at);
        }
    }
}

void FakeUnit::Send(Clock::time_point due, std::string bytes, Action action, int pieces,
                    bool late) {
    if (bytes.empty() && action == Action::None) return;
    const auto after = std::upper_bound(m_out.begin(), m_out.end(), due,
                                        [](Clock::time_point t, const Chunk& c) { return t < c.due; });
    m_out.insert(after, Chunk{due, std::move(bytes), action, 0, pieces, late});
}

void FakeUnit::SendPieces(Clock::time_point due, const std::string& bytes, uint32_t draw) {
    Draw pieces(draw);
    const int answer = ++m_piecedAnswers;
    const uint32_t most = std::max<uint32_t>(8, static_cast<uint32_t>(bytes.size() / 80));
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = std::min<size_t>(pieces.Range(1, most), bytes.size() - at);
        Send(due, bytes.substr(at, length), Action::None, answer);
        at += length;
        due += milliseconds(pieces.Range(0, 25));
    }
}

std::deque<FakeUnit::Chunk>::iterator FakeUnit::NextChunk() {
    // The unit has one transmitter: once an answer has begun to go out in pieces, what falls
    // due meanwhile waits for its last piece instead of landing inside it.
    if (m_piecesGoingOut != 0) {
        const auto piece = std::find_if(m_out.begin(), m_out.end(), [this](const Chunk& c) {
            return c.pieces == m_piecesGoingOut;
        });
        if (piece != m_out.end()) return piece;
        m_piecesGoingOut = 0;
    }
    return m_out.begin();
}

// Writes what is due; true when the line takes no more for now.
bool FakeUnit::FlushDue(Clock::time_point now) {
    for (auto next = NextChunk(); next != m_out.end() && next->due <= now; next = NextChunk()) {
        Chunk& chunk = *next;
        m_piecesGoingOut = chunk.pieces;
        if (!chunk.bytes.empty()) {
            const ssize_t put = write(m_master, chunk.bytes.data(), chunk.bytes.size());
            if (put < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            if (put < 0) {
                chunk.bytes.clear();  // nobody can read it; the action still counts
            } else {
                chunk.bytes.erase(0, static_cast<size_t>(put));
                if (!chunk.bytes.empty()) return true;
            }
        }
        const Action action = chunk.action;
        m_out.erase(next);
        RunAction(action, now);
    }
    return false;
}

void FakeUnit::RunAction(Action action, Clock::time_point now) {
    switch (action) {
        case Action::None:
            break;
        case Action::Boot:
            // Answers still on their way die with the restart; only boot texts follow.
            m_out.erase(std::remove_if(m_out.begin(), m_out.end(),
                                       [](const Chunk& c) { return c.action == Action::None; }),
                        m_out.end());
            m_mode = Mode::Booting;
            m_promptShown = false;
            m_echo = true;
            m_line.clear();
            m_heldTail.clear();
            m_spoilNext = Spoil::None;
            break;
        case Action::PromptShown:
            m_promptShown = true;
            m_bootWindowEnd = now + kBootWindow;
            break;
        case Action::Deaf:
            m_mode = Mode::Deaf;
            break;
    }
}

std::string FakeUnit::Line(const std::string& text) const {
    return m_scenario.lineEnd + text + m_scenario.lineEnd;
}

void FakeUnit::ScheduleBoot(Clock::time_point at, Action afterPrompt) {
    const std::string end = m_scenario.lineEnd;
    Send(at, end + "DTU loader 1.4" + end + "Checking flash ... ok" + end, Action::Boot);
    Send(at + milliseconds(20), "Press 's' key within 3 s to enter setup" + end, afterPrompt);
}

void FakeUnit::ScheduleRestart(Clock::time_point at, const TargetedFault& fault) {
    // What the unit was about to say after this moment is lost with the restart.
    m_out.erase(std::remove_if(m_out.begin(), m_out.end(),
                               [at](const Chunk& c) { return c.due > at; }),
                m_out.end());
    ++m_restarts;
    ScheduleBoot(at, fault.fault == Fault::RestartNeverBack ? Action::Deaf : Action::PromptShown);
    if (fault.fault == Fault::RestartTwice) {
        ++m_restarts;
        ScheduleBoot(at + milliseconds(300), Action::PromptShown);
    }
}

void FakeUnit::HandleByte(char byte, Clock::time_point now) {
    switch (m_mode) {
        case Mode::Off: {
            // Switched on by the host's first byte: a user powering the unit up.
            m_mode = Mode::Booting;
            const Clock::time_point at = now + milliseconds(m_draw.Range(100, 300));
            if (m_scenario.noiseAtBoot) Send(now + milliseconds(20), std::string("\0\xFF\x1B~\xFE", 5));
            ScheduleBoot(at, Action::PromptShown);
            return;
        }
        case Mode::Booting:
            if (byte == 's' && m_promptShown) {
                m_mode = Mode::Config;
                m_echo = true;
                Send(now + milliseconds(m_draw.Range(5, 40)),
                     Line("Setup mode") + "Type AT+LIST for the command list" + m_scenario.lineEnd);
            }
            return;
        case Mode::Deaf:
            return;
        case Mode::Config:
            break;
    }
    const bool lineEnd = byte == '\r' || byte == '\n';
    if (m_echo) Send(now, lineEnd ? std::string(m_scenario.lineEnd) : std::string(1, byte));
    if (lineEnd) {
        if (!m_line.empty()) HandleLine(std::exchange(m_line, std::string()), now);
    } else if (!(m_line.empty() && byte == 's') && m_line.size() < 1024) {
        // A leading "s" is a boot key that came late, not a command.
        m_line += byte;
    }
}

int FakeUnit::Occurrence(Step step) {
    return ++m_counts[static_cast<int>(step)];
}

std::string FakeUnit::Report() const {
    ReportShape shape;
    shape.lineEnd = m_scenario.lineEnd;
    shape.withApn = !m_scenario.noApn;
    shape.padTo = std::max<size_t>(shape.padTo, m_scenario.reportPad);
    std::string report = ReportBody(m_values, shape) + Line("OK");
    if (m_scenario.trailingByte) report += '>';
    return report;
}

void FakeUnit::HandleLine(const std::string& line, Clock::time_point now) {
    // A late answer to an earlier command still to come would land, after the silence before
    // it, in a write's wait, where no tool can tell it from the write's own: a write or reset
    // is then neither spoilt nor left untaken by a dropped answer.
    const bool latePending =
        std::any_of(m_out.begin(), m_out.end(), [](const Chunk& c) { return c.late; });
    const bool spoil = m_spoilNext != Spoil::None && !latePending;
    const auto takes = [latePending](const TargetedFault* fault) {
        return Takes(fault) || (latePending && fault->fault == Fault::Dropped);
    };
    if (!m_heldTail.empty()) Send(now + milliseconds(3), std::exchange(m_heldTail, std::string()));
    m_record.push_back({line, false});
    const size_t entry = m_record.size() - 1;
    const std::string lower = Lower(line);
    const auto answerStep = [&](Step step, std::string answer) {
        const TargetedFault* fault = m_scenario.FaultAt(step, Occurrence(step));
        Answer(fault, step, std::move(answer), now);
        return fault;
    };
    if (lower == "at") {
        answerStep(Step::At, Line("OK"));
    } else if (lower == "at+noecho") {
        if (m_scenario.ignoreNoEcho) {
            answerStep(Step::NoEcho, std::string());
        } else {
            if (!m_scenario.echoStays) m_echo = false;
            answerStep(Step::NoEcho, Line("OK"));
        }
    } else if (lower == "at+show") {
        answerStep(Step::Show, Report());
    } else if (lower == "at+factory") {
        const TargetedFault* fault = m_scenario.FaultAt(Step::Factory, m_counts[4] + 1);
        if (fault == nullptr && spoil) {
            AnswerSpoilt(Step::Factory, now);
            return;
        }
        if (takes(fault)) {
            m_values = UnitValues::Factory();
            m_record[entry].taken = true;
        }
        answerStep(Step::Factory, Line("OK"));
    } else if (const size_t equals = line.find('='); equals != std::string::npos &&
                                                      ParamByCommand(line.substr(0, equals))) {
        const int index = *ParamByCommand(line.substr(0, equals));
        const TargetedFault* fault = m_scenario.FaultAt(Step::Write, m_counts[3] + 1);
        if (fault == nullptr && spoil) {
            AnswerSpoilt(Step::Write, now);
            return;
        }
        if (takes(fault)) {
            m_values.value[index] = line.substr(equals + 1);
            m_record[entry].taken = true;
        }
        answerStep(Step::Write, Line("OK"));
    } else {
        Send(now + milliseconds(5), Line("ERROR"));
    }
}

void FakeUnit::AnswerSpoilt(Step step, Clock::time_point now) {
    Occurrence(step);
    if (std::exchange(m_spoilNext, Spoil::None) == Spoil::Refuse)
        Send(now + milliseconds(m_draw.Range(2, 30)), Line("ERROR"));
}

void FakeUnit::Answer(const TargetedFault* fault, Step step, std::string answer,
                      Clock::time_point now) {
    const Clock::time_point at = now + milliseconds(m_draw.Range(2, 30));
    if (fault == nullptr) {
        Send(at, std::move(answer));
        return;
    }
    if (SpoilsNext(*fault)) m_spoilNext = (fault->param >> 17) % 2 == 0 ? Spoil::Refuse : Spoil::Ignore;
    const uint32_t p = fault->param;
    const std::string okLine = Line("OK");
    const bool endsInOk = answer.size() >= okLine.size() &&
                          answer.compare(answer.size() - okLine.size(), okLine.size(), okLine) == 0;
    switch (fault->fault) {
        case Fault::LateWithin:
            Send(at + milliseconds(300 + p % 1200), std::move(answer), Action::None, 0, true);
            break;
        case Fault::LatePast:
            Send(at + milliseconds(ToolWaitMs(step) + 500 + p % 1000), std::move(answer),
                 Action::None, 0, true);
            break;
        case Fault::Split:
            SendPieces(at, answer, p);
            break;
        case Fault::Dropped:
            break;
        case Fault::StrayResults: {
            if (step == Step::Show && (p >> 12) % 2 == 0) {
                // An "OK" line inside the report, the rest of it 200 ms later.
                const size_t cut = answer.find(m_scenario.lineEnd, answer.size() / 2);
                if (cut != std::string::npos) {
                    Send(at, answer.substr(0, cut) + okLine);
                    Send(at + milliseconds(200), answer.substr(cut));
                    break;
                }
            }
            Send(at, std::move(answer));
            // After a write within the pause the tool watches; elsewhere at once. The lines
            // come at most 200 ms apart, so a tool that waits for quiet sees them all.
            Clock::time_point strayAt =
                at + milliseconds(step == Step::Write ? 50 + (p >> 3) % 750 : 20 + (p >> 3) % 180);
            const uint32_t count = 1 + (p >> 1) % 2;
            for (uint32_t i = 0; i < count; ++i) {
                Send(strayAt, Line(kStrayResults[((p >> 9) + i) % 3]));
                strayAt += milliseconds(20 + ((p >> 20) + i * 97) % 180);
            }
            break;
        }
        case Fault::PartialLine: {
            if (!endsInOk) {
                Send(at, std::move(answer));
                break;
            }
            // The closing result stops short; its rest comes when the next command arrives.
            const std::string head = answer.substr(0, answer.size() - okLine.size());
            const std::string end = m_scenario.lineEnd;
            if (p % 2 == 0) {
                Send(at, head + end + "O");
                m_heldTail = "K" + end;
            } else {
                Send(at, head + end + "ERROR");
                m_heldTail = end;
            }
            break;
        }
        case Fault::ErrorAnswer:
            Send(at, Line(kErrorShapes[p % 3]));
            break;
        case Fault::Restart:
        case Fault::RestartTwice:
        case Fault::RestartNeverBack: {
            Clock::time_point restartAt = at + milliseconds(30 + p % 270);
            if (step == Step::Show) {
                // Cut in the middle of the report.
                Send(at, answer.substr(0, answer.size() * (20 + p % 60) / 100));
                restartAt = at + milliseconds(50);
            } else if (p & 2) {
                Send(at, std::move(answer));
            }
            ScheduleRestart(restartAt, *fault);
            break;
        }
        case Fault::NoiseAfter: {
            Send(at, std::move(answer));
            std::string noise;
            const uint32_t length = 1 + p % 16;
            for (uint32_t i = 0; i < length; ++i)
                noise += kNoise[(p >> (i % 24)) % sizeof kNoise];
            Send(at + milliseconds((p >> 4) % 200), noise);
            break;
        }
    }
}

}  // namespace adversary
