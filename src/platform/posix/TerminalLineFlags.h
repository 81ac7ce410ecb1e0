#pragma once
// The raw line a serial port is opened with, as flags of a terminal settings structure. Used
// with the kernel's termios2 (<asm/termbits.h>) and with glibc's termios (<termios.h>): both
// spell the flags alike, and the including file has chosen which header defines them. Include
// this after that header. The speed is left to the caller: each interface sets it its own way.

#include <cstdint>

#include "platform/SerialDriver.h"

namespace platform::terminal_line {

// The standard speed code (B110 ... B4000000) of a rate; 0 when the rate has none.
template <typename Flag>
Flag StandardSpeedCode(uint32_t baud) {
    static const struct {
        uint32_t baud;
        Flag code;
    } kCodes[] = {
        {110, B110},         {134, B134},         {150, B150},         {200, B200},
        {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
        {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
        {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
        {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};
    for (const auto& entry : kCodes) {
        if (entry.baud == baud) return entry.code;
    }
    return 0;
}

// Raw mode with the line's size, parity and stop bits; the speed bits are cleared, not set.
template <typename Settings>
void MakeRaw(Settings& t, const SerialLineSettings& line) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | CBAUD);
    // Receiver on, modem lines ignored; a read returns once one byte is there.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;

    switch (line.byteSize) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        default:
            t.c_cflag |= CS8;
    }
    switch (line.parity) {
        case ODDPARITY:
            t.c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            t.c_cflag |= PARENB;
            break;
        case MARKPARITY:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case SPACEPARITY:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (line.parity != NOPARITY) t.c_iflag |= INPCK;
    if (line.stopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;  // two, or 1.5 with five bits
}

}  // namespace platform::terminal_line
