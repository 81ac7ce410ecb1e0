// quenlo-adversary: runs quenlo-cli against a unit that tries to fool it, on pseudo-terminals,
// scenario after scenario, and judges every claim the tool makes against the unit's own record.
// Each scenario is drawn from a seed, printed with any failure, so that
//     quenlo-adversary --seed N
// plays it again. Exit status: 0 when no scenario found a defect, 1 when one did, 2 on a
// usage error.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adversary/CliRun.h"
#include "adversary/FakeUnit.h"
#include "adversary/Oracle.h"
#include "adversary/Scenario.h"

namespace {

using namespace adversary;

// The choices of one run. A seed wins over count and minutes, and minutes above 0 win over count.
// Worker threads share one object and only read it.
struct Options {
    std::optional<uint64_t> seed;  // one scenario, told in full
    uint64_t firstSeed = 0;
    bool firstSeedGiven = false;
    int count = 50;
    double minutes = 0;  // run until this much time has passed instead of counting
    int jobs = 4;
    Mix mix = Mix::Any;
    std::string cli = QUENLO_CLI_PATH;
    bool verbose = false;
    bool list = false;  // tell the scenarios without running them
    std::string onlyClass;  // every scenario of this one class alone
};

// Gives the words that ParseOptions accepts after --mix, so that the command Replay prints can be
// read back.
const char* MixName(Mix mix) {
    return mix == Mix::Clean ? "clean" : mix == Mix::Benign ? "benign" : "any";
}

void Usage() {
    std::fprintf(stderr,
                 "usage: quenlo-adversary [--seed N | --count N | --minutes M] [--first-seed N]\n"
                 "                        [--jobs J] [--mix any|benign|clean] [--cli PATH] "
                 "[--verbose]\n"
                 "                        [--list] [--class NAME]\n"
                 "classes:");
    for (const std::string& key : ClassKeys())
        std::fprintf(stderr, " %s", key.c_str());
    std::fprintf(stderr, "\n");
}

// Fills options from the command line; false means that the caller should show the usage. Later
// arguments overwrite earlier ones. Number texts that do not parse become 0, so "--count x" is
// refused by the check at the end, while "--jobs x" is raised to 1.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i onto the option's value, so the loop does not read that value as an option; null
        // when the option is the last argument.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--verbose" || arg == "--list") {
            (arg == "--list" ? options.list : options.verbose) = true;
            continue;
        }
        // Unknown names are refused before a value is taken, so below this point v belongs to a
        // known option.
        if (arg != "--seed" && arg != "--first-seed" && arg != "--count" && arg != "--minutes" &&
            arg != "--jobs" && arg != "--mix" && arg != "--cli" && arg != "--class")
            return false;
        if ((v = value()) == nullptr) return false;
        if (arg == "--seed") options.seed = std::strtoull(v, nullptr, 10);
        if (arg == "--first-seed") {
            options.firstSeed = std::strtoull(v, nullptr, 10);
            options.firstSeedGiven = true;
        }
        if (arg == "--count") options.count = std::atoi(v);
        if (arg == "--minutes") options.minutes = std::atof(v);
        if (arg == "--jobs") options.jobs = std::max(1, std::atoi(v));
        if (arg == "--cli") options.cli = v;
        if (arg == "--class") {
            options.onlyClass = v;
            if (!IsClassKey(options.onlyClass)) return false;
        }
        if (arg == "--mix") {
            const std::string mix = v;
            if (mix == "any") options.mix = Mix::Any;
            else if (mix == "benign") options.mix = Mix::Benign;
            else if (mix == "clean") options.mix = Mix::Clean;
            else return false;
        }
    }
    return options.count > 0 && !options.cli.empty();
}

// The asked values as a profile for the apply command, keyed by parameter name. The ordered JSON
// type keeps the parameters in the order of s.asked instead of sorting them by name.
std::string ProfileJson(const Scenario& s) {
    nlohmann::ordered_json profile = nlohmann::ordered_json::object();
    for (const auto& [index, value] : s.asked)
        profile[Param(index).name] = {{"label", Param(index).label}, {"value", value}};
    return profile.dump(2);
}

// Builds the arguments after the program name. For Apply it also writes the profile into folder,
// which must therefore exist already.
std::vector<std::string> CliArgs(const Scenario& s, const std::string& port,
                                 const std::string& folder) {
    std::vector<std::string> args = {"--port", port, "--lang", "en", "--json", "--timeout",
                                     std::to_string(s.timeoutSeconds)};
    switch (s.command) {
        case Command::Show:
            args.push_back("show");
            break;
        case Command::Set:
            args.push_back("set");
            for (const auto& [index, value] : s.asked)
                args.push_back(std::string(Param(index).name) + "=" + value);
            break;
        case Command::Apply: {
            const std::string file = folder + "/profile.json";
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the tool is started to read it.
            std::ofstream(file) << ProfileJson(s);
            args.insert(args.end(), {"apply", file});
            break;
        }
        case Command::Factory:
            args.push_back("factory");
            break;
    }
    return args;
}

// What one scenario came to. An empty defects list means that it passed; when the set-up fails,
// the reason is put in defects and run keeps its defaults, with exit code -1.
struct Outcome {
    Scenario scenario;
    std::vector<std::string> defects;
    CliResult run;
    int restarts = 0;
    size_t linesReceived = 0;
    std::string received;  // the command lines that reached the unit, in words
};

// Plays one scenario from start to verdict: draws it, opens the unit's terminal, runs the tool
// against it and lets Judge compare both sides. It has its own folder, unit and terminal, so
// several threads can call it at once.
Outcome RunScenario(const Options& options, uint64_t seed) {
    Outcome outcome{DrawScenario(seed, options.mix, options.onlyClass), {}, {}, 0, 0, {}};
    // mkdtemp replaces the six X in place, hence a string that can be written to; the folder name
    // is unique for each run.
    std::string folderTemplate =
        (std::filesystem::temp_directory_path() / "quenlo-adversary-XXXXXX").string();
    if (mkdtemp(folderTemplate.data()) == nullptr) {
        outcome.defects.push_back(std::string("no temporary folder: ") + std::strerror(errno));
        return outcome;
    }
    const std::string folder = folderTemplate;
    FakeUnit unit(outcome.scenario);
    std::string error;
    if (!unit.Open(error)) {
        outcome.defects.push_back("no pseudo-terminal: " + error);
        return outcome;
    }
    // The unit must be serving before the tool starts, since the tool's first bytes are what
    // switch it on.
    unit.Start();
    outcome.run = RunCli(options.cli, CliArgs(outcome.scenario, unit.Path(), folder), folder,
                         outcome.scenario.BoundSeconds());
    // Stop joins the unit's thread, so its values and record no longer change while they are read
    // below without a lock.
    unit.Stop();
    outcome.defects = Judge(outcome.scenario, unit.Values(), unit.Record(), outcome.run);
    outcome.restarts = unit.Restarts();
    outcome.linesReceived = unit.Record().size();
    for (const ReceivedLine& line : unit.Record())
        outcome.received += " " + Escaped(line.text) + (line.taken ? "(taken)" : "");
    // With an error code the removal does not throw on a file system error; an exception leaving a
    // worker thread would end the whole program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return outcome;
}

// The log's last lines, where the tool says why it ended.
std::string Tail(const std::string& text, int lines) {
    size_t at = text.size();
    for (int n = 0; n <= lines && at > 0; ++n) {
        const size_t previous = text.rfind('\n', at - 1);
        if (previous == std::string::npos) return text;
        at = previous;
        if (n == lines) return text.substr(at + 1);
    }
    return text.substr(at);
}

// The command that plays a scenario again. The seed alone does not fix the scenario, because
// DrawScenario also takes the mix and the class: seed 7 of the benign mix gives "--seed 7 --mix
// benign".
std::string Replay(const Options& options, uint64_t seed) {
    std::string line = "quenlo-adversary --seed " + std::to_string(seed);
    if (!options.onlyClass.empty()) {
        line += " --class " + options.onlyClass;
    } else if (options.mix != Mix::Any) {
        line += std::string(" --mix ") + MixName(options.mix);
    }
    return line;
}

// A pass takes one line unless full is set; a failure is told with its scenario, both outputs and
// the replay command. It prints in several calls, so RunMany holds its lock around it to keep the
// reports of two workers apart.
void Print(const Options& options, const Outcome& o, bool full) {
    const bool failed = !o.defects.empty();
    std::printf("%s seed %llu: exit %d in %.1f s (%.2f s CPU), %zu command lines, %d restarts\n",
                failed ? "FAIL" : "ok  ", static_cast<unsigned long long>(o.scenario.seed),
                o.run.exitCode, o.run.wallSeconds, o.run.cpuSeconds, o.linesReceived, o.restarts);
    if (!failed && !full) return;
    std::printf("  scenario: %s\n", o.scenario.Describe().c_str());
    for (const std::string& defect : o.defects)
        std::printf("  DEFECT: %s\n", defect.c_str());
    std::printf("  the unit received:%s\n", o.received.c_str());
    if (failed || full) {
        std::printf("  standard output:\n%s\n  end of the log:\n%s\n", Tail(o.run.out, 12).c_str(),
                    Tail(o.run.err, 12).c_str());
    }
    if (failed) std::printf("  replay: %s\n", Replay(options, o.scenario.seed).c_str());
    std::fflush(stdout);
}

// Counts per fault class and manner, to tell which ones the tool fails: in all scenarios that
// hold the class, and in those that hold it alone.
class Tally {
public:
    // A scenario with two classes counts once under each, so the rows can add up to more than the
    // number of scenarios. The alone column takes it only when it has a single class, where a
    // failure points at that class.
    void Add(const Outcome& o) {
        const bool failed = !o.defects.empty();
        const std::vector<std::string> classes = ClassesOf(o.scenario);
        for (const std::string& name : classes) {
            Entry& entry = m_entries[name];
            entry.all.Add(failed, o.scenario.seed);
            if (classes.size() == 1) entry.alone.Add(failed, o.scenario.seed);
        }
        ++m_runs;
        if (failed) ++m_failed;
    }
    int Failed() const { return m_failed; }
    void Print() const {
        std::printf("\n%-20s %18s %18s  %s\n", "CLASS (--class)", "RUNS / FAILED", "ALONE / FAILED",
                    "SEEDS THAT FAIL (ALONE, ANY)");
        for (const auto& [name, entry] : m_entries) {
            std::printf("%-20s %8d / %-7d %8d / %-7d  %s, %s\n", name.c_str(), entry.all.runs,
                        entry.all.failed, entry.alone.runs, entry.alone.failed,
                        entry.alone.Seed().c_str(), entry.all.Seed().c_str());
        }
        std::printf("\n%d scenarios, %d passed, %d failed\n", m_runs, m_runs - m_failed, m_failed);
    }

private:
    struct Count {
        int runs = 0;
        int failed = 0;
        uint64_t firstFailure = 0;
        // Keeps the seed of the first failure added. With several workers that is the first to
        // finish, not necessarily the lowest seed.
        void Add(bool fail, uint64_t seed) {
            ++runs;
            if (!fail) return;
            if (failed++ == 0) firstFailure = seed;
        }
        // A dash stands for no failure, since 0 is itself a valid seed.
        std::string Seed() const { return failed > 0 ? std::to_string(firstFailure) : "-"; }
    };
    struct Entry {
        Count all;
        Count alone;
    };
    std::map<std::string, Entry> m_entries;
    int m_runs = 0;
    int m_failed = 0;
};

// Describes the scenarios without running the tool. Without --first-seed it begins at 0, where
// RunMany takes a start from the clock; minutes play no part here.
int ListScenarios(const Options& options) {
    const uint64_t first = options.seed.value_or(options.firstSeed);
    const int count = options.seed ? 1 : options.count;
    for (int n = 0; n < count; ++n) {
        const Scenario scenario = DrawScenario(first + static_cast<uint64_t>(n), options.mix, options.onlyClass);
        std::printf("seed %llu: %s\n", static_cast<unsigned long long>(scenario.seed),
                    scenario.Describe().c_str());
    }
    return 0;
}

// Runs scenarios on several threads until the count or the time is used up, then prints the tally.
// Returns 0 only when no scenario failed.
int RunMany(const Options& options) {
    // The remainder keeps a start taken from the clock to nine digits at most, short enough to
    // type again.
    const uint64_t first =
        options.firstSeedGiven
            ? options.firstSeed
            : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) %
                  1000000000ull;
    std::printf("quenlo-adversary: %s, %s, seeds from %llu, %d at once\n",
                options.minutes > 0 ? (std::to_string(options.minutes) + " minutes").c_str()
                                    : (std::to_string(options.count) + " scenarios").c_str(),
                options.onlyClass.empty() ? (std::string("mix ") + MixName(options.mix)).c_str()
                                          : ("class " + options.onlyClass).c_str(),
                static_cast<unsigned long long>(first), options.jobs);
    std::fflush(stdout);
    // The steady clock does not jump when the system time is set. With minutes at 0 this end is
    // not looked at.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(options.minutes * 60.0));
    std::atomic<uint64_t> next{0};
    std::mutex printMutex;
    Tally tally;  // guarded by printMutex
    const auto work = [&] {
        for (;;) {
            // Each worker takes a number of its own, so no seed is run twice: from 100 with a
            // count of 3, the seeds are 100, 101 and 102, whichever worker gets them.
            const uint64_t n = next.fetch_add(1);
            // Checked only before a scenario starts, so those under way at the end of the time are
            // still finished and counted.
            if (options.minutes > 0 ? std::chrono::steady_clock::now() >= end
                                    : n >= static_cast<uint64_t>(options.count))
                return;
            // Runs outside the lock; holding it here would make the workers take turns.
            const Outcome outcome = RunScenario(options, first + n);
            std::lock_guard lock(printMutex);
            tally.Add(outcome);
            Print(options, outcome, options.verbose);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < options.jobs; ++i)
        workers.emplace_back(work);
    // After the joins no worker touches the tally, so it is printed and read without the lock.
    for (std::thread& worker : workers)
        worker.join();
    tally.Print();
    return tally.Failed() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    // Checked once up front, so a wrong path ends with status 2 instead of failing in scenario
    // after scenario. It comes before the list branch, so --list needs a runnable tool as well.
    if (access(options.cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "quenlo-adversary: cannot run %s\n", options.cli.c_str());
        return 2;
    }
    if (options.list) return ListScenarios(options);
    if (options.seed) {
        const Outcome outcome = RunScenario(options, *options.seed);
        Print(options, outcome, true);
        return outcome.defects.empty() ? 0 : 1;
    }
    return RunMany(options);
}
