/*
 * Gives each simulated power state a fixed lowercase word; a value outside the five enumerators
 * falls through the switch to "unknown".
 */
#include "sim/SimPowerState.h"

std::string_view SimPowerStateName(SimPowerState state) {
    switch (state) {
        case SimPowerState::Off:
            return "off";
        case SimPowerState::Booting:
            return "booting";
        case SimPowerState::Configuring:
            return "configuring";
        case SimPowerState::Working:
            return "working";
        case SimPowerState::Dead:
            return "dead";
    }
    return "unknown";
}
