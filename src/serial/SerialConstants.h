#pragma once
// Numbers of the serial layer that callers and owners see: purge flags, comm events,
// line-error bits and the owner notification messages.

#include <cstdint>

#include "platform/Window.h"

inline constexpr uint32_t PURGE_TXABORT = 0x0001;
inline constexpr uint32_t PURGE_RXABORT = 0x0002;
inline constexpr uint32_t PURGE_TXCLEAR = 0x0004;
inline constexpr uint32_t PURGE_RXCLEAR = 0x0008;
inline constexpr uint32_t PURGE_ALL = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

inline constexpr uint32_t EV_RXCHAR = 0x0001;
inline constexpr uint32_t EV_RXFLAG = 0x0002;
inline constexpr uint32_t EV_TXEMPTY = 0x0004;
inline constexpr uint32_t EV_CTS = 0x0008;
inline constexpr uint32_t EV_DSR = 0x0010;
inline constexpr uint32_t EV_RLSD = 0x0020;
inline constexpr uint32_t EV_BREAK = 0x0040;
inline constexpr uint32_t EV_ERR = 0x0080;
inline constexpr uint32_t EV_RING = 0x0100;
// Every event but EV_RXFLAG.
inline constexpr uint32_t EV_DEFAULT_MASK = 509;

inline constexpr uint32_t CE_RXOVER = 0x0001;
inline constexpr uint32_t CE_OVERRUN = 0x0002;
inline constexpr uint32_t CE_RXPARITY = 0x0004;
inline constexpr uint32_t CE_FRAME = 0x0008;
inline constexpr uint32_t CE_BREAK = 0x0010;
// Sent with WM_COMM_ERR when the device went away (adapter pulled, peer of a pseudo-terminal
// closed); the event thread has ended and no further notification comes for this opening.
inline constexpr uint32_t CE_DEVICE_GONE = 0x00010000;

inline constexpr uint32_t MS_CTS_ON = 0x0010;
inline constexpr uint32_t MS_DSR_ON = 0x0020;
inline constexpr uint32_t MS_RING_ON = 0x0040;
inline constexpr uint32_t MS_RLSD_ON = 0x0080;

inline constexpr uint8_t NOPARITY = 0;
inline constexpr uint8_t ODDPARITY = 1;
inline constexpr uint8_t EVENPARITY = 2;
inline constexpr uint8_t MARKPARITY = 3;
inline constexpr uint8_t SPACEPARITY = 4;
inline constexpr uint8_t ONESTOPBIT = 0;
inline constexpr uint8_t ONE5STOPBITS = 1;
inline constexpr uint8_t TWOSTOPBITS = 2;

inline constexpr uint32_t WM_COMM_RXCHAR = platform::WM_USER + 101;  // 1125
inline constexpr uint32_t WM_COMM_CTS = platform::WM_USER + 102;
inline constexpr uint32_t WM_COMM_DSR = platform::WM_USER + 103;
inline constexpr uint32_t WM_COMM_RING = platform::WM_USER + 104;
inline constexpr uint32_t WM_COMM_RLSD = platform::WM_USER + 106;
inline constexpr uint32_t WM_COMM_BREAK = platform::WM_USER + 107;
inline constexpr uint32_t WM_COMM_TXEMPTY = platform::WM_USER + 108;
inline constexpr uint32_t WM_COMM_ERR = platform::WM_USER + 109;  // 1133

// Time-outs of the port in milliseconds, as the line's driver applies them.
struct CommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

// Why an open failed, so the user can be told what to do about it.
enum class OpenFailure {
    None,
    InvalidPort,
    AlreadyOpen,
    NotPresent,
    PermissionDenied,
    Busy,
    NotSerial,
    TooManyOpenFiles,  // the process (or the system) has no descriptor left
    Other
};
