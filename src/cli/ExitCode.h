#pragma once
// The exit status of quenlo-cli: what a script learns about how far the job got.

namespace cli {

enum class ExitCode : int {
    Ok = 0,                 // everything asked was done and confirmed
    Failure = 1,            // the program itself could not run (no window, no file written)
    Usage = 2,              // bad command line, input file or port names; nothing was opened
    PortNotOpened = 3,      // the port could not be opened, its device went away, or the
                            // units waited for did not come within --wait-timeout
    NoConfigMode = 4,       // the unit never answered (no announcement, no "at") within --timeout
    LoadFailed = 5,         // the unit answered "at" but no complete report came (also
                            // after a confirmed factory reset)
    WriteNotConfirmed = 6,  // a parameter write or the factory reset was not confirmed
    ProfileRefused = 7,     // once read, the unit cannot take a value asked; nothing was sent
    Interrupted = 130,      // Ctrl-C or SIGTERM: the port was closed as the button would
};

inline int ToInt(ExitCode code) {
    return static_cast<int>(code);
}

}  // namespace cli
