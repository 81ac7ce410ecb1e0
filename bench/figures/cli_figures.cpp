// The command line's figures: the road against the floor the unit imposes, the reaction to
// each reply, the idle cost, the memory, and many units at once. Prints one table row per
// figure (see FigureRow.h).
// Usage: bench_cli_figures CLI_PATH [road|reaction|idle|memory|many|fleet]...

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/DialogDriver.h"
#include "figures/ChildProcess.h"
#include "figures/FigureRow.h"
#include "figures/ProcessUsage.h"
#include "figures/PtyRoundTrip.h"
#include "figures/SilentUnit.h"
#include "figures/SimEventLog.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "profile/SlotAssignment.h"
#include "sim/DtuSimulator.h"

namespace {

const int kRoadRuns = std::getenv("QUENLO_BENCH_RUNS") ? std::atoi(std::getenv("QUENLO_BENCH_RUNS")) : 20;
constexpr size_t kReactionReplies = 1000;
constexpr const char* kReactionGoal = "p50 < 0.1 ms, p99 < 1 ms, CPU < 0.2 ms a reply";
constexpr int kIdleSettleMs = 2000;
constexpr int kIdleMeasureMs = 10000;
constexpr int kManyUnits = 16;
constexpr int kFleetUnits = 256;               // the largest bench one run is asked to read
constexpr uint64_t kBootKeyPeriodUs = 200000;  // the dialog's "s" timer
constexpr uint64_t kTypingPauseUs = 20000;     // between the echo-off command's characters

std::string g_cli;

struct UnitRun {
    std::unique_ptr<SimEventLog> log = std::make_unique<SimEventLog>();
    std::unique_ptr<DtuSimulator> sim;
    std::unique_ptr<ChildProcess> cli;
};

// A simulated unit with its defaults (paced at 115200, its latency) and `quenlo-cli show` on it.
bool StartUnitRun(UnitRun& run, SimOptions options = {}) {
    run.sim = std::make_unique<DtuSimulator>(options);
    run.sim->SetObserver(run.log.get());
    if (!run.sim->Start()) return false;
    run.cli = std::make_unique<ChildProcess>(
        std::vector<std::string>{g_cli, "--port", run.sim->PortPath(), "show"});
    return run.cli->Started();
}

// The machine's load over the last minute, as the figures' context.
std::string LoadAverage() {
    double load = 0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    return Fixed(load, 2);
}

double Ms(uint64_t us) {
    return static_cast<double>(us) / 1000.0;
}

void Road() {
    uint64_t roadSum = 0;
    uint64_t toolSum = 0;
    std::vector<uint64_t> reactions;
    int failed = 0;
    std::string failures;  // the exit codes of failed runs
    for (int i = 0; i < kRoadRuns; ++i) {
        UnitRun run;
        const int code = StartUnitRun(run) ? run.cli->Wait() : -1;
        if (code != 0 || run.cli->FirstOutputUs() == 0) {
            ++failed;
            failures += " " + std::to_string(code);
            continue;
        }
        // The form is filled right after the report is logged; the job then lets the line
        // settle before it ends and the parameters are printed.
        const uint64_t filledUs = run.cli->LastErrorOutputBefore(run.cli->FirstOutputUs());
        const RoadShares shares = run.log->Shares(filledUs, kBootKeyPeriodUs, kTypingPauseUs);
        roadSum += shares.roadUs;
        toolSum += shares.toolUs;
        reactions.insert(reactions.end(), shares.reactionsUs.begin(), shares.reactionsUs.end());
    }
    const int good = kRoadRuns - failed;
    if (good == 0) {
        PrintRow({"1 road / floor", "<= 1.02", "no run succeeded", "FAILED"});
        return;
    }
    const double road = Ms(roadSum) / good;
    const double floor = Ms(roadSum - toolSum) / good;
    const double ratio = road / floor;
    PrintRow({"1 road / floor (open -> form filled)", "<= 1.02",
              Fixed(ratio, 3) + " (road " + Fixed(road, 1) + " ms, floor " + Fixed(floor, 1) +
                  " ms, " + std::to_string(good) + " runs" +
                  (failed ? ", " + std::to_string(failed) + " failed, exit" + failures : "") + ")",
              Verdict(ratio <= 1.02 && failed == 0)});
    const uint64_t p99 = Percentile(reactions, 0.99);
    PrintRow({"1 reaction p99 (road)", "< 1 ms",
              Fixed(Ms(p99), 3) + " ms (" + std::to_string(reactions.size()) + " replies)",
              Verdict(p99 < 1000)});
}

// The dialog in this process against a simulated unit on a pseudo-terminal at full speed:
// saves of three values, over and over, until enough replies were answered.
void Reaction() {
    platform::HeadlessWindowSystem ui;
    platform::InstallWindowSystem(&ui);
    platform::HeadlessDialogViewFactory views;
    platform::InstallDialogViewFactory(&views);
    SimOptions options;
    options.pace = false;
    options.latencyMs = 0;
    SimEventLog log;
    DtuSimulator sim(options);
    sim.SetObserver(&log);
    std::vector<uint64_t> reactions;
    double cpuPerReplyUs = 0;  // this whole process (dialog, its jobs and unit) per reply
    bool ok = sim.Start();
    {
        cli::DriverSettings settings;
        settings.portText = sim.PortPath();
        settings.langId = 1033;
        // The pause after a write and the quiet the line must keep before the next one are
        // settings, not reactions.
        settings.timings.pauseMs = 0;
        settings.timings.syncQuietMs = 0;
        cli::DialogDriver driver(settings);
        ok = ok && driver.OpenAndLoad() == cli::ExitCode::Ok;
        const std::vector<std::vector<std::string>> values = {
            {"retry=3", "byte-interval=50", "key-value=1234"},
            {"retry=4", "byte-interval=60", "key-value=4321"}};
        const uint64_t cpuBeforeNs = OwnCpuNs();
        for (size_t round = 0; ok && reactions.size() < kReactionReplies; ++round) {
            std::vector<profile::SlotAssignment> assignments;
            std::string error;
            ok = profile::ParseAssignments(values[round % 2], assignments, error);
            if (!ok) std::fprintf(stderr, "reaction: %s\n", error.c_str());
            log.Clear();
            ok = ok && driver.Save(assignments) == cli::ExitCode::Ok;
            const std::vector<uint64_t> more = log.Reactions();
            reactions.insert(reactions.end(), more.begin(), more.end());
        }
        cpuPerReplyUs = static_cast<double>(OwnCpuNs() - cpuBeforeNs) / 1000.0 /
                        static_cast<double>(std::max<size_t>(reactions.size(), 1));
    }
    sim.Stop();
    platform::InstallDialogViewFactory(nullptr);
    ui.Stop();
    platform::InstallWindowSystem(nullptr);
    if (!ok) {
        PrintRow({"2 reaction latency", kReactionGoal, "the saves failed", "FAILED"});
        return;
    }
    // What the pseudo-terminal itself costs a reply there and back, in this run: the reaction
    // is measured from the unit's write to its wake-up, so it holds one such round trip.
    const uint64_t floorUs = PtyRoundTripP50Us(kReactionReplies);
    const uint64_t p50 = Percentile(reactions, 0.5);
    const uint64_t p99 = Percentile(reactions, 0.99);
    PrintRow(
        {"2 reaction latency (" + std::to_string(reactions.size()) + " replies)", kReactionGoal,
         "p50 " + Fixed(Ms(p50), 3) + " ms (a bare pty round trip " + Fixed(Ms(floorUs), 3) +
             " ms), p99 " + Fixed(Ms(p99), 3) + " ms, max " +
             Fixed(Ms(*std::max_element(reactions.begin(), reactions.end())), 3) + " ms; CPU " +
             Fixed(cpuPerReplyUs / 1000, 3) + " ms a reply, load " + LoadAverage(),
         Verdict(p50 < 100 && p99 < 1000 && cpuPerReplyUs < 200)});
}

// CPU share and wake-ups of pid over the measuring time.
void IdleRow(const std::string& figure, pid_t pid, const std::string& wakeGoal,
             double maxWakesPerSecond) {
    const ProcessUsage before = ReadUsage(pid);
    const uint64_t startUs = MonotonicUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMeasureMs));
    const ProcessUsage after = ReadUsage(pid);
    const double seconds = static_cast<double>(MonotonicUs() - startUs) / 1e6;
    const double share = static_cast<double>(after.cpuNs - before.cpuNs) / (seconds * 1e9) * 100;
    const double wakes = static_cast<double>(after.wakeUps - before.wakeUps) / seconds;
    PrintRow({figure + " CPU", "< 0.1 %", Fixed(share, 3) + " %", Verdict(share < 0.1)});
    PrintRow({figure + " wake-ups", wakeGoal, Fixed(wakes, 1) + " /s",
              Verdict(wakes <= maxWakesPerSecond)});
}

void Idle() {
    SilentUnit unit;
    if (!unit.Started()) {
        PrintRow({"3 idle quenlo-cli", "< 0.1 %", unit.Error(), "FAILED"});
        return;
    }
    ChildProcess cli({g_cli, "--port", unit.Path(), "--timeout", "600", "show"});
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSettleMs));
    // Each "s" wakes the window thread (its timer), which writes it; nothing waits for the
    // output to drain.
    IdleRow("3a quenlo-cli waiting for the boot prompt", cli.Pid(),
            "the \"s\" only: <= 3 per \"s\" (15 /s)", 15);
    unit.HangUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSettleMs));
    if (cli.Running()) {
        IdleRow("3b quenlo-cli after the line went dead", cli.Pid(), "nothing periodic (< 1 /s)",
                1);
    } else {
        PrintRow({"3b quenlo-cli after the line went dead", "< 0.1 %",
                  "exits (code " + std::to_string(cli.Wait()) + ")", "n/a"});
    }
    PrintRow({"3c quenlo-cli configured unit, no job", "< 0.1 %",
              "exits when its job ends", "n/a"});
}

void Memory() {
    UnitRun run;
    SimOptions quick;
    quick.pace = false;
    uint64_t peakKb = 0;
    const bool ok = StartUnitRun(run, quick) && run.cli->Wait(&peakKb) == 0;
    PrintRow({"5 quenlo-cli peak RSS (show)", "< 8 MB",
              ok ? Fixed(static_cast<double>(peakKb) / 1024, 1) + " MB" : "show failed",
              ok ? Verdict(peakKb < 8 * 1024) : "FAILED"});
}

// Wall time of count units read at once, from the first start to the last end; the CPU time
// the command lines used in all.
double ManyWallMs(int count, int* failures, uint64_t* cpuUs) {
    std::vector<UnitRun> runs(static_cast<size_t>(count));
    const uint64_t startUs = MonotonicUs();
    for (UnitRun& run : runs) {
        if (!StartUnitRun(run)) ++*failures;
    }
    for (UnitRun& run : runs) {
        if (run.cli && run.cli->Wait() != 0) ++*failures;
        if (run.cli) *cpuUs += run.cli->CpuUs();
    }
    return Ms(MonotonicUs() - startUs);
}

using WallMs = double (*)(int count, int* failures, uint64_t* cpuUs);

// The wall time of count units against one unit alone, measured just before, by the same means.
void ManyUnitsRow(const std::string& figure, WallMs measure, const std::string& oneCpu,
                  const std::string& allCpu, int count = kManyUnits) {
    int failures = 0;
    uint64_t aloneCpuUs = 0;
    uint64_t manyCpuUs = 0;
    const double alone = measure(1, &failures, &aloneCpuUs);
    const double many = measure(count, &failures, &manyCpuUs);
    const double ratio = many / alone;
    PrintRow({figure, "<= 1.2, none failing",
              Fixed(ratio, 2) + " (" + Fixed(many, 0) + " ms / " + Fixed(alone, 0) + " ms, " +
                  std::to_string(failures) + " failed; " + oneCpu + " " +
                  Fixed(Ms(aloneCpuUs), 1) + " ms, " + allCpu + " " + Fixed(Ms(manyCpuUs), 0) +
                  " ms; load " + LoadAverage() + ")",
              Verdict(ratio <= 1.2 && failures == 0)});
}

void Many() {
    ManyUnitsRow("6 16 units at once / one alone", ManyWallMs, "CPU of one show", "of all 16");
}

// Wall time of one quenlo-cli run that reads count units at once (--port given count times),
// from its start to its end; the run's CPU time.
double FleetWallMs(int count, int* failures, uint64_t* cpuUs) {
    std::vector<UnitRun> units(static_cast<size_t>(count));
    std::vector<std::string> argv{g_cli};
    for (UnitRun& unit : units) {
        unit.sim = std::make_unique<DtuSimulator>(SimOptions{});
        unit.sim->SetObserver(unit.log.get());
        if (!unit.sim->Start()) ++*failures;
        argv.insert(argv.end(), {"--port", unit.sim->PortPath()});
    }
    argv.push_back("show");
    ChildProcess cli(argv);
    if (!cli.Started()) ++*failures;
    const int code = cli.Wait();
    if (code != 0) ++*failures;
    *cpuUs += cli.CpuUs();
    return Ms(MonotonicUs() - cli.StartUs());
}

void Fleet() {
    ManyUnitsRow("7 16 units in one run / one unit alone", FleetWallMs,
                 "CPU of the run on one unit", "on 16");
    ManyUnitsRow("7 256 units in one run / one unit alone", FleetWallMs,
                 "CPU of the run on one unit", "on 256", kFleetUnits);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLI_PATH road|reaction|idle|memory|many|fleet...\n",
                     argv[0]);
        return 2;
    }
    g_cli = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string figure = argv[i];
        if (figure == "road") Road();
        if (figure == "reaction") Reaction();
        if (figure == "idle") Idle();
        if (figure == "memory") Memory();
        if (figure == "many") Many();
        if (figure == "fleet") Fleet();
    }
    return 0;
}
