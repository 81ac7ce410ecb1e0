#pragma once
// Running simulators announce themselves in a per-user runtime folder so port choosers can
// offer them. One file per simulator, "<name>.port", holding three lines and two optional ones:
//   the device path to open (absolute, e.g. a pseudo-terminal)
//   a short description
//   the id of the simulator's process
//   the symbolic link the simulator made to its port (absolute; may be empty)
//   the file in which it keeps the unit's parameters (absolute; may be empty)
// An entry counts only while its path exists and its process runs. The folder is trusted only
// when it belongs to this user and nobody else can write to it.

#include <optional>
#include <string>
#include <vector>

#include "ports/PortInfo.h"
#include "ports/PortRoots.h"

namespace ports {

class SimulatorRegistry {
public:
    // folder empty: the per-user runtime folder. procRoot: where process ids are looked up.
    explicit SimulatorRegistry(std::string folder = {}, std::string procRoot = "/proc");
    explicit SimulatorRegistry(const PortRoots& roots);

    const std::string& Folder() const { return m_folder; }

    // Writes <name>.port for this process. name is letters, digits, '.', '_' and '-', not
    // starting with '.'. False when the name or path is unusable or the folder is not private.
    // link and stateFile are made absolute; empty ones are left out of the entry.
    bool Register(const std::string& name, const std::string& devicePath,
                  const std::string& description, const std::string& link = {},
                  const std::string& stateFile = {}) const;
    // Removes <name>.port; false when there was none.
    bool Unregister(const std::string& name) const;

    // The live simulators, sorted by path.
    std::vector<PortInfo> List() const;

private:
    std::optional<PortInfo> ReadEntry(const std::string& file) const;
    bool ProcessRuns(const std::string& pidText) const;

    std::string m_folder;
    std::string m_procRoot;
};

}  // namespace ports
