#pragma once
// What the port lists need from the operating system: the per-user runtime folder in which
// simulators register themselves, whether a folder is safe to trust, and this process's id.

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR/quenlo, or /tmp/quenlo-<uid> when the variable is unset or not absolute.
std::string PortRuntimeDir();

// True when path is a real folder (not a link) owned by this user that nobody else may write
// to. Entries in a folder that fails this test could have been planted by another user.
bool PortDirIsPrivate(const std::string& path);

// Creates path (one level) readable and writable by this user only, or accepts it when it
// already exists and PortDirIsPrivate holds.
bool PortMakePrivateDir(const std::string& path);

long PortCurrentPid();

}  // namespace platform
