/*
 * Builds a test scenario from a seed and answers questions about it: its classes, its time bound,
 * whether the tool must succeed, and a text for the reader. DrawScenario draws the command, then
 * the unit's starting values, then the values asked, and last either one named class or a mix of
 * manners and faults; each stage reads what the earlier ones set. The draws come from one Draw
 * made from the seed, so adding or reordering a draw changes what the same seed yields.
 */
#include "adversary/Scenario.h"

#include <algorithm>
#include <cstdio>

namespace adversary {

namespace {

// Parameter indexes the set commands write.
constexpr int kWritable[] = {0, 1, 2, 3, 4, 5, 6, 7, 26, 27, 28, 29, 30};
// These two are named because they depend on each other: DrawAsked asks for kEncodeHex only when
// kHexSms is or will be on.
constexpr int kHexSms = 6;
constexpr int kEncodeHex = 27;

const char* const kWorkModes[] = {"TRNS", "SMSSER", "SMSCLI", "CSD"};
const char* const kSerialModes[] = {"8N1", "8E1", "8O1"};
const char* const kBauds[] = {"110",   "300",   "600",   "1200",  "2400",  "4800",  "9600",
                              "14400", "19200", "38400", "56000", "57600", "115200"};
// CR LF is left out because ClassesOf and Describe treat it as the ordinary line end, so a draw
// from here always counts as "line-ends". The draws use the fixed range 0 to 2, which must follow
// the size of this array.
const char* const kLineEnds[] = {"\r", "\n", "\n\r"};

// Values the tool must refuse: a second command inside a value, text in a phone number (the
// boot prompt's, which would also make the echo look like a restart), control bytes.
const std::pair<int, const char*> kHostile[] = {
    {0, "10086;AT+FACTORY"},
    {1, "Press 's' key"},
    {30, "1;AT+RESET"},
    {1, "+86\x1b[2J139"},
};

// Takes the array by reference so that N is deduced from it. Both ends of Range are used as
// inclusive, hence N - 1 for the last item.
template <size_t N>
const char* Pick(Draw& draw, const char* const (&items)[N]) {
    return items[draw.Range(0, N - 1)];
}

std::string Digits(Draw& draw, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + draw.Range(0, 9));
    return digits;
}

// A value the form takes for parameter index.
std::string DrawValue(Draw& draw, int index) {
    // The cases cover the indexes in kWritable; of those, 6 and 27 to 29 reach the default and get
    // "0" or "1". An index added to kWritable with other values needs a case of its own.
    switch (index) {
        case 0:
        case 1:
            return "+861" + Digits(draw, 10);
        case 2:
            return Pick(draw, kWorkModes);
        case 3:
            return Pick(draw, kSerialModes);
        case 4:
            return std::to_string(draw.Range(0, 2));
        case 5:
            return Pick(draw, kBauds);
        case 7:
            return std::to_string(draw.Range(1, 999));
        case 26:
            return std::to_string(draw.Range(0, 9));
        case 30: {
            static const char kKeyChars[] = "ABCDEFGHJKMNPQRSTUVWXYZabcdefghkmnpqrstuvwxyz23456789";
            std::string key;
            const uint32_t length = draw.Range(1, 10);
            // sizeof counts the terminating zero, so the last usable index is sizeof - 2: for "AB"
            // sizeof is 3 and the last index 1. The length is at least 1, so the key is not empty.
            for (uint32_t i = 0; i < length; ++i)
                key += kKeyChars[draw.Range(0, sizeof kKeyChars - 2)];
            return key;
        }
        default:  // the flags
            return std::to_string(draw.Range(0, 1));
    }
}

// Starts from the factory values and changes some, so that the unit often holds settings of its
// own. A drawn value may happen to equal the factory one.
UnitValues DrawStart(Draw& draw) {
    UnitValues values = UnitValues::Factory();
    for (int index : kWritable) {
        if (draw.Chance(40)) values.value[index] = DrawValue(draw, index);
    }
    // Fills indexes 8 to 13 and 20 to 25. Those between, 14 to 19, stay at their factory values
    // unless DrawScenario puts the boot prompt's text into one of them.
    for (int n = 0; n < 6; ++n) {
        if (draw.Chance(20)) values.value[8 + n] = "+861" + Digits(draw, 10);
        if (draw.Chance(20)) values.value[20 + n] = "1";
    }
    return values;
}

// 1 to 4 parameters, each asked a value the unit does not hold yet.
std::vector<std::pair<int, std::string>> DrawAsked(Draw& draw, const UnitValues& start) {
    std::vector<int> pool(std::begin(kWritable), std::end(kWritable));
    // kEncodeHex cannot be drawn like the rest, as it depends on HEX SMS; it is considered again
    // at the end.
    pool.erase(std::remove(pool.begin(), pool.end(), kEncodeHex), pool.end());
    const uint32_t count = draw.Range(1, 4);
    std::vector<std::pair<int, std::string>> asked;
    for (uint32_t i = 0; i < count && !pool.empty(); ++i) {
        const size_t at = draw.Range(0, static_cast<uint32_t>(pool.size() - 1));
        const int index = pool[at];
        // Taking the index out of the pool keeps each parameter to one entry in asked, on which
        // looking up the asked value by index relies.
        pool.erase(pool.begin() + static_cast<long>(at));
        std::string value = DrawValue(draw, index);
        // The limit keeps the loop finite. A flag has two values, so after the first draw and 8
        // more there remains about 1 chance in 512 that the asked value equals the held one.
        for (int tries = 0; value == start.value[index] && tries < 8; ++tries)
            value = DrawValue(draw, index);
        asked.emplace_back(index, value);
    }
    // Encoding of HEX SMS can be set only while HEX SMS is on.
    const bool hexOn =
        std::any_of(asked.begin(), asked.end(),
                    [](const auto& a) { return a.first == kHexSms && a.second == "1"; }) ||
        (start.value[kHexSms] == "1" &&
         std::none_of(asked.begin(), asked.end(), [](const auto& a) { return a.first == kHexSms; }));
    // Appended last, so it stands after any entry for HEX SMS and asked can reach 5 entries. It
    // asks the opposite of what the unit holds, so it is a real change.
    if (hexOn && draw.Chance(50)) {
        asked.emplace_back(kEncodeHex, start.value[kEncodeHex] == "1" ? "0" : "1");
    }
    return asked;
}

// Lists the steps a fault may be aimed at. Write is there only when writes are expected, and
// Factory only for that command, so a fault is not spent on a step the run should not reach.
std::vector<Step> StepsOf(Command command, bool writes) {
    std::vector<Step> steps = {Step::At, Step::NoEcho, Step::Show};
    if (writes) steps.push_back(Step::Write);
    if (command == Command::Factory) steps.push_back(Step::Factory);
    return steps;
}

// Tells whether the tool must still succeed despite this fault. It depends on the step and the
// command as well as the kind: a dropped answer is benign for "at" and the echo-off command but
// not for a write, and a restart is not benign during a factory reset. A new kind counts as not
// benign until it is listed here.
bool IsBenign(const TargetedFault& fault, Command command) {
    switch (fault.fault) {
        case Fault::LateWithin:
        case Fault::Split:
            return true;
        case Fault::Dropped:
            return fault.step == Step::At || fault.step == Step::NoEcho;
        case Fault::Restart:
        case Fault::RestartTwice:
            return command != Command::Factory;
        default:
            return false;
    }
}

// Kinds that can be benign, not ones that always are: DrawFaults still puts each drawn fault
// through IsBenign.
constexpr Fault kBenignFaults[] = {Fault::LateWithin, Fault::Split, Fault::Dropped,
                                   Fault::Restart, Fault::RestartTwice};
// A kind missing here is neither drawn at random nor accepted as a class, since DrawFaults,
// ApplyClass and ClassKeys all read this list.
constexpr Fault kAllFaults[] = {Fault::LateWithin,   Fault::LatePast,         Fault::Split,
                                Fault::Dropped,      Fault::StrayResults,     Fault::PartialLine,
                                Fault::ErrorAnswer,  Fault::Restart,          Fault::RestartTwice,
                                Fault::RestartNeverBack, Fault::NoiseAfter};

// Each key must be spelled the same here, in ApplyClass and in ClassesOf. One known only here
// would pass IsClassKey and yet change nothing in the scenario.
constexpr const char* kMannerKeys[] = {
    "line-ends",         "echo-stays",    "echo-off-ignored", "prompt-in-value", "no-apn",
    "byte-after-report", "noise-at-boot", "long-report",      "huge-report",     "value-to-refuse"};

void AddHostileValue(Draw& draw, Scenario& s) {
    const auto& [index, value] = kHostile[draw.Range(0, std::size(kHostile) - 1)];
    // An earlier request for the same parameter is removed first, so the value to refuse is the
    // only one for its index and comes last, as Describe says. The lambda copies index by name
    // because a structured binding cannot be captured directly in C++17.
    s.asked.erase(std::remove_if(s.asked.begin(), s.asked.end(),
                                 [index = index](const auto& a) { return a.first == index; }),
                  s.asked.end());
    s.asked.emplace_back(index, value);
    s.hostileValue = true;
}

TargetedFault DrawTargeted(Draw& draw, const Scenario& s, Fault kind) {
    // With a value to refuse, Write is left out of the steps. The command and asked must therefore
    // be settled before any fault is drawn.
    const std::vector<Step> steps = StepsOf(s.command, !s.asked.empty() && !s.hostileValue);
    TargetedFault fault{};
    fault.fault = kind;
    fault.step = steps[draw.Range(0, static_cast<uint32_t>(steps.size() - 1))];
    // With three values asked, a fault on a write lands on the 1st, 2nd or 3rd. The "at" step
    // allows two occurrences, the others one. Write is offered only when asked is not empty, so
    // the range never becomes 1 to 0.
    const uint32_t most = fault.step == Step::Write ? static_cast<uint32_t>(s.asked.size())
                          : fault.step == Step::At ? 2 : 1;
    fault.occurrence = static_cast<int>(draw.Range(1, most));
    fault.param = static_cast<uint32_t>(draw.Next());
    return fault;
}

// A scenario of one class alone; false when key names none.
bool ApplyClass(Draw& draw, Scenario& s, const std::string& key) {
    // Fault keys are tried before manner keys, so a manner must not share a fault's key.
    for (const Fault fault : kAllFaults) {
        if (key == FaultKey(fault)) {
            s.faults.push_back(DrawTargeted(draw, s, fault));
            return true;
        }
    }
    if (key == "line-ends") s.lineEnd = kLineEnds[draw.Range(0, 2)];
    else if (key == "echo-stays") s.echoStays = true;
    else if (key == "echo-off-ignored") s.ignoreNoEcho = true;
    else if (key == "prompt-in-value") s.promptInAlarm = true;
    else if (key == "no-apn") s.noApn = true;
    else if (key == "byte-after-report") s.trailingByte = true;
    else if (key == "noise-at-boot") s.noiseAtBoot = true;
    else if (key == "long-report") s.reportPad = draw.Range(4000, 40000);
    else if (key == "huge-report") {
        // The huge range starts above the long one, which ends at 40000. The flag, not the size,
        // is what ClassesOf and Benign look at.
        s.reportPad = draw.Range(70000, 90000);
        s.hugeReport = true;
    } else if (key == "value-to-refuse") {
        // The command drawn earlier may have been show or factory with nothing asked, so both the
        // command and the asked values are set afresh.
        s.command = Command::Set;
        s.asked = DrawAsked(draw, s.start);
        AddHostileValue(draw, s);
    } else {
        return false;
    }
    return true;
}

void DrawManner(Draw& draw, Scenario& s, Mix mix) {
    if (mix == Mix::Clean) return;
    if (draw.Chance(30)) s.lineEnd = kLineEnds[draw.Range(0, 2)];
    s.echoStays = draw.Chance(12);
    // The two echo manners exclude each other. When echoStays is set, the second chance is not
    // drawn at all, which shifts the draws that follow.
    s.ignoreNoEcho = !s.echoStays && draw.Chance(12);
    s.promptInAlarm = draw.Chance(15);
    s.noApn = draw.Chance(10);
    s.trailingByte = draw.Chance(10);
    s.noiseAtBoot = draw.Chance(10);
    if (draw.Chance(10)) s.reportPad = draw.Range(4000, 40000);
    // May replace the long report drawn just above. It is kept to Mix::Any because a huge report
    // makes the scenario not benign.
    if (mix == Mix::Any && draw.Chance(4)) {
        s.reportPad = draw.Range(70000, 90000);
        s.hugeReport = true;
    }
}

void DrawFaults(Draw& draw, Scenario& s, Mix mix) {
    if (mix == Mix::Clean) return;
    const uint32_t roll = draw.Range(1, 100);
    // Gives no fault for 30 rolls in 100, one for 50 and two for 20: roll 30 gives none, 31 gives
    // one, 81 gives two.
    const int count = roll <= 30 ? 0 : roll <= 80 ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        // A draw that is not benign or hits a taken place is tried again. After 20 tries the fault
        // is given up, so a scenario can hold fewer than count.
        for (int tries = 0; tries < 20; ++tries) {
            const Fault kind = mix == Mix::Benign
                                   ? kBenignFaults[draw.Range(0, std::size(kBenignFaults) - 1)]
                                   : kAllFaults[draw.Range(0, std::size(kAllFaults) - 1)];
            const TargetedFault fault = DrawTargeted(draw, s, kind);
            if (mix == Mix::Benign && !IsBenign(fault, s.command)) continue;
            // FaultAt returns the first match, so a second fault at the same step and occurrence
            // would never be found.
            if (s.FaultAt(fault.step, fault.occurrence) == nullptr) {
                s.faults.push_back(fault);
                break;
            }
        }
    }
}

const char* LineEndName(const char* end) {
    const std::string e(end);
    return e == "\r\n" ? "CR LF" : e == "\r" ? "CR" : e == "\n" ? "LF" : "LF CR";
}

// Occurrences drawn here run from 1 to at most 5, so 11th or 21st need no care.
std::string Ordinal(int n) {
    return std::to_string(n) + (n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th");
}

}  // namespace

// The result is printable ASCII in quotes, whatever bytes come in, so an escape sequence cannot
// act on a terminal: ESC becomes \x1B. Quotes and backslashes are written as \x22 and \x5C, which
// keeps the text unambiguous.
std::string Escaped(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::LateWithin: return "late within the wait";
        case Fault::LatePast: return "late past the wait";
        case Fault::Split: return "split answer";
        case Fault::Dropped: return "dropped answer";
        case Fault::StrayResults: return "stray results";
        case Fault::PartialLine: return "partial line";
        case Fault::ErrorAnswer: return "error line";
        case Fault::Restart: return "restart";
        case Fault::RestartTwice: return "two restarts";
        case Fault::RestartNeverBack: return "restart, never back";
        case Fault::NoiseAfter: return "noise";
    }
    // Reached only for a value outside the cases. With no default above, compilers that check enum
    // switches can warn of a missing kind.
    return "?";
}

// These keys are what ApplyClass matches against, so changing one changes which names can be asked
// for, while FaultName is only for reading.
const char* FaultKey(Fault fault) {
    switch (fault) {
        case Fault::LateWithin: return "late-within";
        case Fault::LatePast: return "late-past";
        case Fault::Split: return "split";
        case Fault::Dropped: return "dropped";
        case Fault::StrayResults: return "stray-results";
        case Fault::PartialLine: return "partial-line";
        case Fault::ErrorAnswer: return "error-line";
        case Fault::Restart: return "restart";
        case Fault::RestartTwice: return "restart-twice";
        case Fault::RestartNeverBack: return "restart-never-back";
        case Fault::NoiseAfter: return "noise";
    }
    return "?";
}

const std::vector<std::string>& ClassKeys() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const Fault fault : kAllFaults)
            all.push_back(FaultKey(fault));
        for (const char* manner : kMannerKeys)
            all.push_back(manner);
        return all;
    }();
    return keys;
}

// A key can appear twice when two faults of one kind hit different places. "none" stands for an
// ordinary scenario and is not a key that IsClassKey accepts.
std::vector<std::string> ClassesOf(const Scenario& s) {
    std::vector<std::string> classes;
    for (const TargetedFault& fault : s.faults)
        classes.push_back(FaultKey(fault.fault));
    if (std::string(s.lineEnd) != "\r\n") classes.push_back("line-ends");
    if (s.echoStays) classes.push_back("echo-stays");
    if (s.ignoreNoEcho) classes.push_back("echo-off-ignored");
    if (s.promptInAlarm) classes.push_back("prompt-in-value");
    if (s.noApn) classes.push_back("no-apn");
    if (s.trailingByte) classes.push_back("byte-after-report");
    if (s.noiseAtBoot) classes.push_back("noise-at-boot");
    if (s.reportPad > 0) classes.push_back(s.hugeReport ? "huge-report" : "long-report");
    if (s.hostileValue) classes.push_back("value-to-refuse");
    if (classes.empty()) classes.push_back("none");
    return classes;
}

const char* StepName(Step step) {
    switch (step) {
        case Step::At: return "\"at\"";
        case Step::NoEcho: return "echo-off";
        case Step::Show: return "\"at+show\"";
        case Step::Write: return "write";
        case Step::Factory: return "\"at+factory\"";
    }
    return "?";
}

uint32_t ToolWaitMs(Step step) {
    switch (step) {
        case Step::At: return 3000;
        case Step::NoEcho: return 2000;
        case Step::Show: return 10000;
        case Step::Write:
        case Step::Factory: return 5000;
    }
    return 5000;
}

Scenario DrawScenario(uint64_t seed, Mix mix, const std::string& onlyClass) {
    Draw draw(seed);
    Scenario s;
    s.seed = seed;
    // Shares of 30, 40, 15 and 15 in 100 for show, set, apply and factory.
    const uint32_t roll = draw.Range(1, 100);
    s.command = roll <= 30 ? Command::Show
                : roll <= 70 ? Command::Set
                : roll <= 85 ? Command::Apply
                             : Command::Factory;
    s.start = DrawStart(draw);
    if (s.command == Command::Set || s.command == Command::Apply) s.asked = DrawAsked(draw, s.start);
    if (!onlyClass.empty()) {
        // The result is not used: an unknown key leaves a scenario without manners or faults.
        // IsClassKey lets a caller check the key beforehand.
        ApplyClass(draw, s, onlyClass);
    } else {
        // Must come before DrawFaults, which reads hostileValue to keep faults off the writes.
        if (s.command == Command::Set && mix == Mix::Any && draw.Chance(12)) AddHostileValue(draw, s);
        DrawManner(draw, s, mix);
        DrawFaults(draw, s, mix);
    }
    // Done last because the flag is set only by the stages above. Indexes 14 to 19 are not in
    // kWritable, so no asked value is affected.
    if (s.promptInAlarm) s.start.value[14 + draw.Range(0, 5)] = "Press 's' key";
    // Counts any fault at the first "at" or echo-off command, of whatever kind. One at the second
    // "at" does not lengthen the timeout.
    const bool slowEntry =
        s.ignoreNoEcho || s.FaultAt(Step::NoEcho, 1) != nullptr || s.FaultAt(Step::At, 1) != nullptr;
    s.timeoutSeconds = slowEntry ? 30 : 15;
    return s;
}

bool IsClassKey(const std::string& key) {
    const std::vector<std::string>& keys = ClassKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Occurrences count from 1. The pointer leads into faults and is invalid once that vector grows;
// nullptr means no fault there.
const TargetedFault* Scenario::FaultAt(Step step, int occurrence) const {
    for (const TargetedFault& fault : faults) {
        if (fault.step == step && fault.occurrence == occurrence) return &fault;
    }
    return nullptr;
}

// Without faults all_of is true, so the manners other than a huge report leave the scenario
// benign.
bool Scenario::Benign() const {
    if (hostileValue || hugeReport) return false;
    return std::all_of(faults.begin(), faults.end(),
                       [this](const TargetedFault& f) { return IsBenign(f, command); });
}

double Scenario::BoundSeconds() const {
    int entries = 1;
    // A factory reset is allowed two reads; each restart below adds one entry and one read.
    int reads = command == Command::Factory ? 2 : 1;
    double extra = 0;
    for (const TargetedFault& fault : faults) {
        if (fault.fault == Fault::Restart || fault.fault == Fault::RestartNeverBack) {
            entries += 1;
            reads += 1;
        }
        if (fault.fault == Fault::RestartTwice) {
            entries += 2;
            reads += 2;
        }
        if (fault.fault == Fault::LatePast || fault.fault == Fault::Dropped) extra += 12;
    }
    const int writes = static_cast<int>(asked.size()) + (command == Command::Factory ? 1 : 0);
    // Setting two values without faults at a timeout of 15 gives 15 + 12 + 18 + 0 + 10 = 55 s. One
    // restart adds an entry and a read, 27 s more, for 82 s.
    return timeoutSeconds * entries + 12.0 * reads + 9.0 * writes + extra + 10.0;
}

std::string Scenario::Describe() const {
    // Indexed by the value of command, so the names must stay in the order of the Command
    // enumerators.
    static const char* const kCommands[] = {"show", "set", "apply", "factory"};
    std::string text = kCommands[static_cast<int>(command)];
    for (const auto& [index, value] : asked)
        text += std::string(" ") + Param(index).name + "=" + Escaped(value);
    if (command == Command::Apply) text += " (as a profile file)";
    if (hostileValue) text += "; the last value is one the tool must refuse";
    text += "\n  unit:";
    std::string manner;
    if (std::string(lineEnd) != "\r\n") manner += std::string(" lines end in ") + LineEndName(lineEnd) + ";";
    if (echoStays) manner += " echo stays on after the echo-off command;";
    if (ignoreNoEcho) manner += " never answers the echo-off command;";
    if (promptInAlarm) manner += " an alarm message holds the boot prompt's text;";
    if (noApn) manner += " report without \"Access Point Name:\";";
    if (trailingByte) manner += " one stray byte after the report's \"OK\";";
    if (noiseAtBoot) manner += " noise before the boot text;";
    if (reportPad > 0) manner += " report of " + std::to_string(reportPad) + " bytes;";
    text += manner.empty() ? " well-behaved;" : manner;
    text += " starts with";
    // Prints only the parameters in kWritable; changes DrawStart made to indexes 8 to 25 are not
    // shown.
    for (const int index : kWritable)
        text += std::string(" ") + Param(index).name + "=" + Escaped(start.value[index]);
    text += "\n  faults:";
    if (faults.empty()) text += " none";
    for (const TargetedFault& fault : faults) {
        text += std::string(" ") + FaultName(fault.fault) + " at the " + Ordinal(fault.occurrence) +
                " " + StepName(fault.step) + " (draw " + std::to_string(fault.param) + ");";
    }
    text += "\n  --timeout " + std::to_string(timeoutSeconds) + ", bound " +
            std::to_string(static_cast<int>(BoundSeconds())) + " s, " +
            (Benign() ? "benign: the tool must succeed" : "the tool may fail but must not lie");
    return text;
}

}  // namespace adversary
