#pragma once
// Whether a descriptor is a terminal, and how wide it is.

namespace platform {

bool IsTerminal(int fd);
// The terminal's width in columns; 0 when unknown.
int TerminalColumns(int fd);

}  // namespace platform
