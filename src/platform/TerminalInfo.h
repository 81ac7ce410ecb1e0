#pragma once
// Whether a descriptor is a terminal, how wide it is, and how text reaches it.

namespace platform {

bool IsTerminal(int fd);
// The terminal's width in columns; 0 when unknown.
int TerminalColumns(int fd);
// Makes the terminal act on escape sequences ("\x1b[K"): a terminal does on Linux; Windows's
// console does from Windows 10 on, once asked, and its mode is put back when the program ends.
// False where the terminal shows them as text.
bool EnableTerminalEscapes(int fd);
// True where the C library writes each "\n" of a text stream as "\r\n" (Windows).
bool NewlineWritesCrLf();

}  // namespace platform
