#pragma once
// The parameter files of the windows: export writes the parameters the unit holds (as last
// read or saved) in the command line's JSON ("quenlo-cli show --json"); import reads such a
// file and puts its values into the form as the user's hands would, all of them or none, for
// the user to Save. Both are refused while a job runs (the form is the job's then), and export
// also while the values held are not, or may not be, the unit's, or when nothing was read.
// Each file written or read is named in the dialog's log. Texts in the dialog's language.
//
// An export made after the unit told who it is (a check of the unit on this opening) names it
// as the command line's files do: "identity" first in the file, and a file name offered after
// the unit and its port ("<identity>-<port>.json", cli/UnitFileName.h); otherwise no identity
// and "<port>-unit.json".
//
// The toolkit asks for the file, writes it and tells the user (ParameterFileUi); the rest is
// here, so that every window behaves alike. Window thread only.

#include <optional>
#include <string>

#include "texts/Texts.h"
#include "profile/FormFilling.h"

namespace desktop {

// What a window's toolkit does for the parameter files.
class ParameterFileUi {
public:
    virtual ~ParameterFileUi() = default;
    // Asks for a file to write (save) or an existing one to read; filter names the files
    // offered ("Parameter files (*.json)"), offered the name proposed (UTF-8; empty: none). The
    // path in UTF-8; empty when the user cancelled.
    virtual std::string AskFile(bool save, const std::string& caption, const std::string& filter,
                                const std::string& offered) = 0;
    // Puts content in place of path whole, or leaves path as it was. False, with a reason in
    // error when there is one, on failure.
    virtual bool WriteWhole(const std::string& path, const std::string& content,
                            std::string& error) = 0;
    // A warning in a message box over the window.
    virtual void Warn(const std::string& text) = 0;
};

// A menu entry's text as the caption of the file dialog it opens: without its ellipsis.
std::string MenuEntryCaption(const TextPair& entry);

// hands: on the main dialog's form; identity: what the unit told of who it is on this opening
// (UnitConsole::ThisUnitsIdentity), nothing when it was not asked.
void ExportParameters(profile::FormHands& hands, ParameterFileUi& ui,
                      const std::optional<std::string>& identity);
void ImportParameters(profile::FormHands& hands, ParameterFileUi& ui);

}  // namespace desktop
