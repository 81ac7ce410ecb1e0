/*
 * Models the unit as a state machine that never waits by itself: the caller passes in the time,
 * hands over received bytes and collects the output that is due. Power-on queues the banner and
 * opens the boot window; an "s" in that window leads to configuration, otherwise Tick moves the
 * unit to work. In configuration, bytes are gathered into lines, run by the interpreter and
 * answered through the transmitter, with the configured faults applied on the way. m_version goes
 * up with state, echo and parameter changes.
 */
#include "sim/SimDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

constexpr uint64_t kUsPerMs = 1000;
constexpr size_t kMaxLine = 512;  // the unit's command buffer

SimReportOptions ReportOptions(const SimFaults& faults) {
    SimReportOptions report;
    report.size = faults.reportSize;
    report.withApn = !faults.noApn;
    report.longValueLabel = faults.longValueLabel;
    return report;
}

}  // namespace

SimDevice::SimDevice(const SimOptions& options, SimParameters parameters)
    : m_options(options),
      m_interpreter(options.identity),
      m_transmitter(options.lineBaud, options.pace),
      m_parameters(std::move(parameters)) {}

std::string SimDevice::BootBanner() {
    return "\r\n\r\nGSM SMS DTU V2.3.1 build 0412\r\n"
           "Copyright reserved.\r\n"
           "Press 's' key to enter configure program.\r\n";
}

std::string SimDevice::CommandList() {
    return "\r\nConfigure mode, commands (AT+LIST):\r\n"
           "at                test the link\r\n"
           "at+noecho         stop echoing input\r\n"
           "at+show           show all parameters\r\n"
           "at+factory        restore factory parameters\r\n"
           "AT+CSCA=          SMS centre number\r\n"
           "AT+PEERPHONE=     peer phone number\r\n"
           "AT+MODE=          work mode: CSD, SMSCLI, SMSSER, TRNS\r\n"
           "at+sermode=       serial frame: 8N1, 8E1, 8O1\r\n"
           "at+debug=         debug level 0-2\r\n"
           "AT+IPR=           serial baud rate\r\n"
           "AT+HEXSMS=        send SMS as hex: 0/1\r\n"
           "at+byteint=       bytes finish interval, ms\r\n"
           "AT+RETRY=         resend times 0-10\r\n"
           "AT+ENCODEHEXSMS=  encode and decode hex SMS: 0/1\r\n"
           "AT+PHONENOSHOW=   show sender's number: 0/1\r\n"
           "AT+KEYEN=         allow reading the key value: 0/1\r\n"
           "AT+KEYVAL=        key value, up to 10 characters\r\n"
           "AT+APN=           access point name\r\n";
}

// Every state change goes through here so that m_version moves with it.
void SimDevice::Enter(SimPowerState state) {
    m_state = state;
    ++m_version;
}

void SimDevice::PowerOn(uint64_t nowUs) {
    // Dead is final: neither power-on nor power-off leaves it.
    if (m_state == SimPowerState::Dead) return;
    // Drops queued output, a half-received line and echo-off, so powering on a running unit
    // restarts it. The stored parameters are kept.
    PowerOff();
    Enter(SimPowerState::Booting);
    m_transmitter.Queue(BootBanner(), nowUs + m_options.latencyMs * kUsPerMs);
    // The window is counted from when the transmitter expects to be idle, after the banner, so a
    // slow line does not use up the time for pressing the key.
    m_bootDeadlineUs = m_transmitter.IdleAtUs(nowUs) + m_options.bootWindowMs * kUsPerMs;
}

void SimDevice::PowerOff() {
    if (m_state == SimPowerState::Dead) return;
    m_transmitter.Clear();
    m_line.clear();
    m_lineTooLong = false;
    // Turning echo back on is a visible change of its own, even if the unit is already off.
    if (!m_echo) ++m_version;
    m_echo = true;  // echo-off lasts until the next power-up
    if (m_state != SimPowerState::Off) Enter(SimPowerState::Off);
}

void SimDevice::Kill() {
    m_transmitter.Clear();
    if (m_state != SimPowerState::Dead) Enter(SimPowerState::Dead);
}

void SimDevice::Receive(std::string_view bytes, uint64_t nowUs) {
    switch (m_state) {
        case SimPowerState::Booting:
            // One "s" anywhere in the chunk is enough, and the rest of that chunk is dropped. The
            // deadline is not looked at here: until Tick has run, a late key still counts.
            if (bytes.find('s') == std::string_view::npos) return;
            Enter(SimPowerState::Configuring);
            // Reply reads its delay from this member, and no command has set it yet in this
            // session; without this line the delay of an earlier session's last command would
            // apply.
            m_replyLatencyMs = m_options.latencyMs;
            Reply(CommandList(), nowUs);
            return;
        case SimPowerState::Configuring:
            // Silent drops the bytes before the echo step, so not even an echo goes out.
            if (!m_options.faults.silent) ReceiveWhileConfiguring(bytes, nowUs);
            return;
        default:
            return;  // off, at work or dead: AT commands mean nothing
    }
}

void SimDevice::ReceiveWhileConfiguring(std::string_view bytes, uint64_t nowUs) {
    std::string echo;
    for (char c : bytes) {
        // The host keeps sending "s" until it has seen the command list; those are dropped.
        if (c == 's' && m_line.empty()) continue;
        // The count is a member because a line may arrive in several chunks. With echoCut 2 and
        // the count at zero, "a" and then "t+csq" with its carriage return echo only "+csq" and
        // the return.
        if (m_echo) echo += EchoOf(c, m_echoCount++);
        if (c == '\n') continue;
        if (c == '\r') {
            m_echoCount = 0;
            // Queued before the line runs so that the echo precedes the answer; the exchange
            // empties it so that the same characters are not sent again after the loop.
            if (!echo.empty()) m_transmitter.Queue(std::exchange(echo, {}), nowUs);
            ExecuteLine(nowUs);
            continue;
        }
        if (m_line.size() < kMaxLine) {
            m_line += c;
        } else {
            // The line keeps its first 512 bytes, enough to tell the command's name, and the flag
            // makes ExecuteLine answer ERROR instead of running a cut value.
            m_lineTooLong = true;
        }
    }
    m_transmitter.Queue(std::move(echo), nowUs);
}

std::string SimDevice::EchoOf(char c, size_t echoCount) const {
    const SimFaults& faults = m_options.faults;
    // The carriage return is echoed whatever the cut, so the echoed line still ends.
    if (c != '\r' && echoCount < faults.echoCut) return {};
    if (faults.echoUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string(1, c);
}

uint32_t SimDevice::LatencyMsFor(const std::string& name) const {
    for (const std::string& entry : m_options.faults.latencyOn) {
        const size_t equals = entry.rfind('=');
        if (equals == std::string::npos) continue;
        // The first entry with this name wins: "at+retry=500" gives 500 ms for AT+RETRY. Entries
        // without "=" are skipped, and a command without an entry gets the general latency.
        if (SimCommandInterpreter::NameOf(entry.substr(0, equals)) != name) continue;
        return static_cast<uint32_t>(std::strtoul(entry.c_str() + equals + 1, nullptr, 10));
    }
    return m_options.latencyMs;
}

bool SimDevice::Listed(const std::vector<std::string>& commands, const std::string& name) const {
    // Entries are normalised like the received line, so "at+retry=" in the options matches
    // AT+RETRY.
    return std::any_of(commands.begin(), commands.end(), [&](const std::string& command) {
        return SimCommandInterpreter::NameOf(command) == name;
    });
}

void SimDevice::ExecuteLine(uint64_t nowUs) {
    // Buffer and flag are emptied before any return, so an ignored command leaves nothing behind
    // for the next line.
    const std::string line = std::exchange(m_line, {});
    const bool tooLong = std::exchange(m_lineTooLong, false);
    const std::string name = SimCommandInterpreter::NameOf(line);
    const bool query = SimCommandInterpreter::IsIdentityQuery(name);
    const SimFaults::Queries queries = m_options.faults.queries;
    if (line.empty() || Listed(m_options.faults.ignore, name) ||
        (query && queries == SimFaults::Queries::Silent))
        return;
    m_replyLatencyMs = LatencyMsFor(name);
    // Checked after the ignore list, so a command in both lists stays unanswered. An error forced
    // here skips the interpreter and changes no parameter.
    if (tooLong || Listed(m_options.faults.errorOn, name) ||
        (query && queries == SimFaults::Queries::Refuse)) {
        Answer({SimCommandResult::Kind::Error, {}, false}, nowUs);
        return;
    }
    const SimCommandResult result = m_interpreter.Execute(line, m_parameters);
    if (result.changed) ++m_version;
    Answer(result, nowUs);
}

void SimDevice::Answer(const SimCommandResult& result, uint64_t nowUs) {
    using Kind = SimCommandResult::Kind;
    switch (result.kind) {
        case Kind::Ok:
            Reply("\r\nOK\r\n", nowUs);
            break;
        case Kind::Error:
            Reply("\r\nERROR\r\n", nowUs);
            break;
        case Kind::Text:
            Reply("\r\n" + result.text + "\r\n\r\nOK\r\n", nowUs);
            break;
        case Kind::Report:
            Reply(SimReportWriter::Write(m_parameters, ReportOptions(m_options.faults)), nowUs);
            // Zero sends the extra OK right behind the report; a negative value sends none.
            if (m_options.faults.extraOkAfterMs >= 0) {
                m_transmitter.Queue("\r\nOK\r\n", m_transmitter.IdleAtUs(nowUs),
                                    static_cast<uint64_t>(m_options.faults.extraOkAfterMs) *
                                        kUsPerMs);
            }
            break;
        case Kind::EchoOff:
            // The command's own echo is already queued, so only the characters after it go without
            // echo.
            m_echo = false;
            ++m_version;
            Reply("\r\nOK\r\n", nowUs);
            break;
        case Kind::None:
            break;
    }
}

void SimDevice::Reply(std::string text, uint64_t nowUs) {
    const SimFaults& faults = m_options.faults;
    if (faults.nul) text = WithNuls(std::move(text));
    const uint64_t notBeforeUs = nowUs + m_replyLatencyMs * kUsPerMs;
    // Without fragmenting, the whole text is one piece. With size 4, the six bytes of an OK answer
    // go out as 4 and 2, the gap standing before the second. Inserted NULs count towards the size.
    const size_t piece = faults.fragmentSize > 0 ? faults.fragmentSize : text.size();
    for (size_t at = 0; at < text.size(); at += piece) {
        const uint64_t gapUs = at == 0 ? 0 : faults.fragmentGapMs * kUsPerMs;
        m_transmitter.Queue(text.substr(at, piece), notBeforeUs, gapUs);
    }
    if (faults.noise) m_transmitter.Queue(Noise(), notBeforeUs, 2 * kUsPerMs);
}

// A NUL after every line end but the last: the text stays readable, the bytes do not.
std::string SimDevice::WithNuls(std::string text) const {
    // Resuming at + 3 steps over the line end and the new NUL. In an OK answer the first line end
    // gets a NUL and the second, at the end of the text, stops the loop.
    for (size_t at = text.find("\r\n"); at != std::string::npos && at + 2 < text.size();
         at = text.find("\r\n", at + 3)) {
        text.insert(at + 2, 1, '\0');
    }
    return text;
}

// Line garbage of one to four bytes that never forms a marker the host looks for.
std::string SimDevice::Noise() {
    // No letters, digits or line ends, so noise cannot complete an "OK" or start a new line.
    static constexpr char kGarbage[] = {'#', '~', '^', '|', '\x7f', '\xfe', '\xff', '*'};
    std::string noise(1 + m_random() % 4, ' ');
    for (char& c : noise)
        c = kGarbage[m_random() % sizeof kGarbage];
    return noise;
}

void SimDevice::Tick(uint64_t nowUs) {
    // The deadline itself already counts as expired. In any other state this does nothing, so it
    // may be called at every wake.
    if (m_state != SimPowerState::Booting || nowUs < m_bootDeadlineUs) return;
    Enter(SimPowerState::Working);
    m_transmitter.Queue("\r\nNo key pressed, starting work in " +
                            SimReportWriter::WorkModeText(m_parameters.workMode) + " mode.\r\n",
                        nowUs);
}

std::string SimDevice::TakeDue(uint64_t nowUs) {
    return m_transmitter.TakeDue(nowUs);
}

std::optional<uint64_t> SimDevice::NextWakeUs() const {
    std::optional<uint64_t> wake = m_transmitter.NextDueUs();
    if (m_state == SimPowerState::Booting) {
        // The earlier of the two counts: output due at 900 with a deadline of 3000 gives 900, and
        // no output gives 3000. Without the deadline, a quiet boot would give the caller no time
        // to call Tick.
        wake = std::min(wake.value_or(m_bootDeadlineUs), m_bootDeadlineUs);
    }
    return wake;
}

void SimDevice::SetParameters(const SimParameters& parameters) {
    m_parameters = parameters;
    ++m_version;
}
