#pragma once
// How a simulated DTU is served and which faults it shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Faults that tests switch on to see how the host copes with a misbehaving unit.
struct SimFaults {
    size_t fragmentSize = 0;           // > 0: replies go out in pieces of this many bytes
    uint32_t fragmentGapMs = 5;        // pause between two pieces
    bool silent = false;               // configuration mode takes commands but never answers
    std::vector<std::string> errorOn;  // commands (e.g. "AT+RETRY") answered with ERROR
    std::vector<std::string> ignore;   // commands left without an answer
    bool noise = false;                // stray bytes after each reply
    bool nul = false;                  // NUL bytes inside replies
    int64_t hangupAfter = -1;          // >= 0: the line goes dead after this many bytes sent
    size_t reportSize = 0;             // > 0: the configuration report is exactly this long
    bool noApn = false;                // the report lacks its "Access Point Name:" line
    std::string longValueLabel;        // this report label gets a value of 101 characters
    // "COMMAND=MS": this command is answered MS milliseconds after its carriage return instead
    // of the usual latency (repeatable).
    std::vector<std::string> latencyOn;
    size_t echoCut = 0;         // > 0: the echo of each command lacks its first N characters
    bool echoUpper = false;     // the echo of each command is in capital letters
    int64_t extraOkAfterMs = -1;  // >= 0: one more "OK" line this long after each report
    // What the unit makes of its read-only queries (ati, at+ver, AT+CGMR, at+cpin?, at+csq,
    // AT+ACTI?): their answers, ERROR, or nothing at all.
    enum class Queries { Answer, Refuse, Silent };
    Queries queries = Queries::Answer;
};

// What the unit says about itself when asked.
struct SimIdentity {
    std::string identification = "SMS DTU SIM-0001";  // the answer to ati
    std::string firmware = "V2.3.1 build 0412";       // at+ver, AT+CGMR
    int rssi = 24;                                    // +CSQ: 0 to 31, 99 not known
    int activated = 1;                                // +ACTI: 1 activated, 0 not
};

enum class SimPowerOn {
    HostOpen,  // powered while a host has the port open (a pseudo-terminal's other side)
    Start,     // powered from the start, whoever listens
};

struct SimOptions {
    std::string devicePath;  // empty: serve a new pseudo-terminal
    SimPowerOn powerOn = SimPowerOn::HostOpen;
    uint32_t bootWindowMs = 3000;  // how long the boot prompt waits for an "s"
    bool pace = true;              // output at the line's speed (10 bits a byte)
    uint32_t lineBaud = 115200;
    uint32_t latencyMs = 20;  // from a command's carriage return to its answer
    // A unit with its own USB port: its power is its own (not the host's opening), its port
    // goes away when it is switched off and is made again, with a new path, when it is
    // switched on. A power cycle then keeps it off for offTimeMs.
    bool portFollowsPower = false;
    uint32_t offTimeMs = 1000;
    SimFaults faults;
    SimIdentity identity;
    size_t transcriptLimit = 1 << 20;  // bytes of received text kept in memory (the newest)
};
