#pragma once

#include <string_view>

// Where a simulated unit stands between power-up and its normal work.
enum class SimPowerState {
    Off,          // no power (no host has the port open)
    Booting,      // boot prompt shown, waiting for "s"
    Configuring,  // configuration mode: takes AT commands
    Working,      // booted into its normal work; ignores AT commands
    Dead,         // the line was hung up; nothing more happens
};

std::string_view SimPowerStateName(SimPowerState state);
