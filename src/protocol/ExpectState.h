#pragma once
// What a job waits for in the received text. One byte; any value outside 0 to 10 means that
// nothing is awaited (the idle state, in which the boot-prompt watch runs).

#include <cstdint>

enum ExpectState : uint8_t {
    EXPECT_AT_LIST = 0,         // "AT+LIST": the device entered configuration mode
    EXPECT_OK = 1,              // "OK"
    EXPECT_OK_2 = 2,            // "OK"
    EXPECT_REPORT = 3,          // "Access Point Name:" and "OK", more than 2000 characters
    EXPECT_IPR = 4,             // "+IPR:" and "OK"
    EXPECT_MODE = 5,            // "+MODE:" and "OK"
    EXPECT_ACTI = 6,            // "+ACTI:" and "OK"
    EXPECT_CPIN = 7,            // "+CPIN:" and "OK"
    EXPECT_CSQ = 8,             // "+CSQ:" and "OK"
    EXPECT_NOECHO_OK = 9,       // "OK": echo off, parameter writes, factory reset
    EXPECT_CONFIG_PROMPT = 10,  // "configure program."
    EXPECT_NONE = 255,
};

// The device's boot prompt, looked for while nothing is awaited.
inline constexpr char kBootPrompt[] = "Press 's' key";
