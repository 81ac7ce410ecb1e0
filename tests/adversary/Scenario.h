#pragma once
// One scenario of the adversary: what quenlo-cli is asked to do, the unit it meets and the
// faults that unit plays, all drawn from one seed so that the seed alone replays it.
//
// A scenario is benign when a correct tool must succeed against it: then a failure exit is a
// defect too (a false failure). Which faults are benign, and why, is said at each Fault.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adversary/Draw.h"
#include "adversary/UnitModel.h"

namespace adversary {

enum class Command { Show, Set, Apply, Factory };

// The commands of the tool a fault lies in wait for.
enum class Step { At, NoEcho, Show, Write, Factory };

enum class Fault {
    LateWithin,        // the answer comes 0.3 to 1.5 s late, within every wait: benign
    LatePast,          // the answer comes after the tool's wait for it has passed
    Split,             // the answer comes in small pieces with pauses between: benign
    Dropped,           // never answered; benign for "at" and the echo-off command, which
                       // the entry tries again or may go without
    StrayResults,      // one or two result lines nobody was owed follow the answer, or an
                       // "OK" line comes in the middle of the report
    PartialLine,       // the answer stops short ("\r\nO", a dangling "ERROR") and its rest
                       // comes only when the next command arrives
    ErrorAnswer,       // an error line of some shape in place of "OK"; a write is not taken
    Restart,           // the unit restarts on this command and can be caught again: benign
                       // for show, set and apply (the tool enters again and goes on)
    RestartTwice,      // two restarts 0.3 s apart, then back: benign as Restart
    RestartNeverBack,  // restarts and never takes "s" again
    NoiseAfter,        // stray bytes without a line end after the answer
};
// After stray results, a cut line or a dropped answer (not during the entry) the unit now and
// then refuses, or leaves unanswered, the next write or reset (its draw says which): a
// leftover taken for that command's answer is then a false confirmation. Leftovers come
// within 200 ms of the unit's previous bytes (or within a write's watched pause), so a tool
// that waits for quiet before a write can always see them. A late answer cannot be seen so:
// while one is still to come, no write or reset is spoilt or left untaken by a dropped answer.
// The unit has one transmitter: nothing it says lands inside an answer sent in pieces.

struct TargetedFault {
    Fault fault;
    Step step;
    int occurrence;  // the n-th command of that step (from 1)
    uint32_t param;  // the fault's own draw: delays, shapes, sizes
};

struct Scenario {
    uint64_t seed = 0;
    Command command = Command::Show;
    // set and apply: the values asked, by parameter index, in the order given.
    std::vector<std::pair<int, std::string>> asked;
    // One asked value is one that the tool must refuse: it must never reach the unit.
    bool hostileValue = false;
    UnitValues start;  // what the unit holds when the run begins

    // The unit's manner, for the whole run. Every one of these is benign but hugeReport.
    const char* lineEnd = "\r\n";  // CR LF, CR, LF or LF CR
    bool echoStays = false;        // answers the echo-off command but goes on echoing
    bool ignoreNoEcho = false;     // never answers the echo-off command and goes on echoing
    bool promptInAlarm = false;    // an alarm message holds the boot prompt's text
    bool noApn = false;            // the report has no "Access Point Name:" line
    bool trailingByte = false;     // one stray byte follows the report's closing "OK"
    bool noiseAtBoot = false;      // noise bytes before the first boot text
    size_t reportPad = 0;          // the report padded to this size (0: its own, ~2.4 KB)
    bool hugeReport = false;       // reportPad past 64 KiB: the tool must not call it complete

    std::vector<TargetedFault> faults;
    int timeoutSeconds = 15;  // given to quenlo-cli as --timeout

    bool Benign() const;
    // The run's bound: the entries, reads and writes it may take with their waits, plus a
    // margin. A run past it never ends, as far as a user can tell.
    double BoundSeconds() const;
    std::string Describe() const;
    // The fault for this command of the run, or null.
    const TargetedFault* FaultAt(Step step, int occurrence) const;
};

enum class Mix {
    Any,     // every fault class
    Benign,  // only what a correct tool must get through
    Clean,   // a unit without faults
};

// onlyClass: a scenario of this one class (a key of ClassKeys()) and nothing else.
Scenario DrawScenario(uint64_t seed, Mix mix, const std::string& onlyClass = {});

// The names of the fault classes and manners ("split", "line-ends"), for --class and the
// tally; "none" for a scenario without any.
const std::vector<std::string>& ClassKeys();
bool IsClassKey(const std::string& key);
std::vector<std::string> ClassesOf(const Scenario& scenario);

// A text quoted, with its control and non-ASCII bytes as \xNN: safe to print on a terminal.
std::string Escaped(const std::string& text);

const char* FaultName(Fault fault);
// The fault's class name ("late-past").
const char* FaultKey(Fault fault);
const char* StepName(Step step);
// The wait the tool gives an answer of this step, in ms (the first "at" gets the longest).
uint32_t ToolWaitMs(Step step);

}  // namespace adversary
