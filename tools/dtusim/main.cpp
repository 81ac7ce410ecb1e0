// quenlo-dtusim: a simulated DTU served on a new pseudo-terminal or a real serial device.
// Prints the port to open as its first line, runs until SIGINT or SIGTERM; SIGUSR1
// power-cycles the unit.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "dtusim/SimFileRecorder.h"
#include "platform/PortEnvironment.h"
#include "platform/posix/SimSignalWaiter.h"
#include "ports/SimulatorRegistry.h"
#include "sim/DtuSimulator.h"
#include "sim/SimCommandLine.h"

namespace fs = std::filesystem;

namespace {

// Command-line values grouped by who takes them: sim goes whole to DtuSimulator, transcript and
// state go to the recorder, and main itself uses link. An empty link means that none is made.
struct Settings {
    SimOptions sim;
    std::string link;
    std::string transcript;
    std::string state;
};

void AddOptions(CLI::App& app, Settings& s) {
    AddSimOptions(app, s.sim);
    app.add_option("--link", s.link, "Also make a symbolic link with this name to the port");
    app.add_option("--transcript", s.transcript, "Write every received byte with a time stamp");
    app.add_option("--state", s.state, "Write the unit's parameters as JSON after every change");
}

// An existing link is replaced (a run that was killed leaves one); anything else is kept.
bool MakeLink(const std::string& link, const std::string& target) {
    std::error_code error;
    // symlink_status looks at the link itself and not at its target, so a link left dangling by a
    // port that is gone still counts as one.
    if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
    // This call overwrites any error from the lines above, so its result alone decides. A regular
    // file at that path makes it fail, which is how such a file is kept.
    fs::create_symlink(target, link, error);
    if (error)
        std::cerr << "quenlo-dtusim: cannot link " << link << ": " << error.message() << "\n";
    return !error;
}

void RemoveLink(const std::string& link, const std::string& target) {
    std::error_code error;
    // The target is compared because a later run may have pointed the same link at its own port;
    // that link must stay. If reading the link fails, the path is empty and does not match.
    if (fs::is_symlink(fs::symlink_status(link, error)) &&
        fs::read_symlink(link, error) == target) {
        fs::remove(link, error);
    }
}

// The recorder that also withdraws the simulator's registration once its line hung up: the
// path is no longer this unit's, and the system may give it to another program.
class RegisteredRecorder final : public SimFileRecorder {
public:
    using SimFileRecorder::SimFileRecorder;
    // From now on a hang-up removes the entry name of registry.
    void Registered(const ports::SimulatorRegistry* registry, const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_registry = registry;
        m_name = name;
        if (m_bHungUp) m_registry->Unregister(m_name);
    }
    void OnHungUp() override {
        std::lock_guard lock(m_mutex);
        m_bHungUp = true;
        if (m_registry != nullptr) m_registry->Unregister(m_name);
    }
    // Where the port, when it follows the unit's power, is linked and registered; set before
    // the unit's first power cycle.
    void FollowPort(const std::string& link, const std::string& port, const std::string& state) {
        std::lock_guard lock(m_mutex);
        m_link = link;
        m_port = port;
        m_state = state;
    }
    // The link and the registration go with the port and come back with it, as a stable
    // name of a USB device does.
    void OnPortChanged(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        if (path.empty()) {
            if (!m_link.empty()) RemoveLink(m_link, m_port);
            if (m_registry != nullptr) m_registry->Unregister(m_name);
        } else {
            if (!m_link.empty()) MakeLink(m_link, path);
            if (m_registry != nullptr)
                m_registry->Register(m_name, path, kDescription, m_link, m_state);
        }
        m_port = path;
    }

    static constexpr const char* kDescription = "Simulated DTU (quenlo-dtusim)";

private:
    std::mutex m_mutex;  // guards the members below
    const ports::SimulatorRegistry* m_registry = nullptr;
    std::string m_name;
    bool m_bHungUp = false;
    std::string m_link;   // empty: none made
    std::string m_port;   // the port now; empty while it is removed
    std::string m_state;
};

}  // namespace

int main(int argc, char** argv) {
    SimSignalWaiter signals;  // first: every thread started later inherits the blocked mask
    CLI::App app{"A simulated SMS DTU on a pseudo-terminal or a serial port.", "quenlo-dtusim"};
    Settings settings;
    app.set_version_flag("--version",
                         std::string("quenlo-dtusim ") + QUENLO_VERSION +
                             "\nFree software under the MIT License, without any warranty.",
                         "Print the version and exit");
    AddOptions(app, settings);
    CLI11_PARSE(app, argc, argv);

    RegisteredRecorder recorder(settings.transcript, settings.state);
    std::string error;
    if (!recorder.Open(error)) {
        std::cerr << "quenlo-dtusim: " << error << "\n";
        return 1;
    }
    DtuSimulator simulator(settings.sim);
    simulator.SetObserver(&recorder);
    if (!simulator.Start()) {
        std::cerr << "quenlo-dtusim: " << simulator.LastError() << "\n";
        return 1;
    }
    const std::string port = simulator.PortPath();
    const bool linked = !settings.link.empty() && MakeLink(settings.link, port);
    const ports::SimulatorRegistry registry;
    const std::string name = "dtusim-" + std::to_string(platform::PortCurrentPid());
    recorder.FollowPort(linked ? settings.link : std::string(), port, settings.state);
    if (!registry.Register(name, port, RegisteredRecorder::kDescription,
                           linked ? settings.link : std::string(), settings.state)) {
        std::cerr << "quenlo-dtusim: not registered in " << registry.Folder() << "\n";
    } else {
        recorder.Registered(&registry, name);
    }
    // The first line is also the sign that the link and the registration are in place.
    std::cout << port << std::endl;

    while (signals.Wait() == SimSignalWaiter::Signal::PowerCycle)
        simulator.PowerCycle();

    simulator.Stop();
    registry.Unregister(name);
    if (linked) RemoveLink(settings.link, simulator.PortPath());
    return 0;
}
