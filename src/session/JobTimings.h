#pragma once
// The time-outs, tries and pauses of the jobs, in milliseconds. The defaults are the
// program's; tests shorten them through CConfigDlg::SetTimings before the dialog is created.

#include <cstdint>

struct JobTimings {
    uint32_t bootKeyPeriodMs = 200;  // "s" to the booting device
    uint32_t firstTestMs = 3000;     // first AT test, per try
    int firstTestTries = 15;
    uint32_t noEchoMs = 2000;  // echo off, per try
    int noEchoTries = 10;
    uint32_t secondTestMs = 2000;  // second AT test, per try
    int secondTestTries = 15;
    uint32_t reportMs = 10000;  // configuration report
    uint32_t writeMs = 5000;    // one parameter write
    uint32_t factoryMs = 5000;  // factory reset
    uint32_t pauseMs = 1000;    // after a confirmed write and a confirmed factory reset
    // How long the line must stay quiet after a report's closing "OK" before the report counts
    // as complete (more text means that it goes on).
    uint32_t settleQuietMs = 150;
    // The most a report may take in all; reportMs counts from the last byte received.
    uint32_t reportOverallMs = 60000;
    // How long the line must stay quiet, with nothing owed, before a write or a factory reset
    // goes out, and the longest the line may take to be brought back into step first.
    uint32_t syncQuietMs = 300;
    uint32_t syncBoundMs = 10000;
    // How long the unit may stay silent before the window and the command line say what to
    // check: no boot prompt since the port was opened, no answer to "at" since the unit
    // announced configuration mode (two tries of the first test).
    uint32_t promptAdviceMs = 30000;
    uint32_t atAdviceMs = 6000;
};
