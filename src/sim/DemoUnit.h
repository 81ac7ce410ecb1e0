#pragma once
// The built-in demo unit, for a program's main function: free of the serial layer's names, so
// that it goes beside a system's own headers.

#include "sim/SimOptions.h"

// Makes the demo unit, with unitOptions, part of the serial driver every port of the program
// uses (DemoSerialDriver around the system's) and offers its entry in the port box. Called
// before the dialog exists; UninstallDemoUnit once it is gone stops the unit.
void InstallDemoUnit(const SimOptions& unitOptions);
void UninstallDemoUnit();
