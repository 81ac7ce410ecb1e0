#pragma once
// The floor under every reaction on a pseudo-terminal: one byte written into it, taken on its
// other side by a thread that waits for input as the port's event thread does (epoll) and
// writes one byte back, read by the writing thread. The kernel hands each byte to its worker
// thread before the reader wakes, so this is two of the kernel's hand-overs and two wake-ups
// and nothing of the tool; a reaction of the tool adds its own hand-over and work to it.

#include <cstddef>
#include <cstdint>

// The median round trip in microseconds over rounds round trips; 0 when no pseudo-terminal
// could be had.
uint64_t PtyRoundTripP50Us(size_t rounds);
