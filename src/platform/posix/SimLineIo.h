#pragma once
// The system calls a simulated unit's lines have in common: raw line settings, the poll that
// waits on a line and its wake descriptor, and the results of non-blocking transfers.

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <string>

#include "platform/posix/SimWakeFd.h"
#include "sim/SimLine.h"

// what, a colon and the text of the current errno.
std::string SimSystemError(const std::string& what);

// Raw 8N1 at 115200 baud: bytes pass unchanged, the receiver is on, modem lines are ignored.
void MakeSimLineRaw(termios& settings);

// The poll entry of a line: input always, output when wanted; fd < 0 leaves it out of the poll.
pollfd SimLinePollEntry(int fd, bool wantWrite);

// Polls fds, whose first entry is wake's and last the line's, and fills readable and writable
// from the line's events; a wake-up is drained. False (failed set unless the poll was merely
// interrupted) when the poll itself failed.
bool PollSimLine(SimWakeFd& wake, pollfd* fds, nfds_t count, int timeoutMs, SimLine::Ready& ready);

// A read or write result as SimLine reports it: the bytes moved, 0 when the line would block or
// the call was interrupted, -1 when the line failed. hostMayBeGone also counts EIO as 0: on a
// pseudo-terminal it only means that no host has the port open.
long SimTransferResult(ssize_t done, bool hostMayBeGone);
