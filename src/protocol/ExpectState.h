#pragma once
// What a job waits for in the received text: the announcement of configuration mode, or
// nothing (the idle state, in which the boot-prompt watch runs). One byte.

#include <cstdint>

enum ExpectState : uint8_t {
    EXPECT_AT_LIST = 0,  // "AT+LIST": the device entered configuration mode
    EXPECT_NONE = 255,
};
