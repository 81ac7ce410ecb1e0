#include "desktop-common/ParameterFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/CConfigDlg.h"
#include "cli/UnitFileName.h"
#include "desktop-common/MainDialog.h"
#include "desktop/DesktopTexts.h"
#include "profile/ParamListing.h"
#include "profile/SlotAssignment.h"
#include "res/ResourceIds.h"

namespace desktop {

namespace {

// A line in the dialog's log (and so in the session log).
void LogLine(const std::string& text) {
    if (CConfigDlg* dialog = MainDialog()) dialog->AddLog(text + "\r\n");
}

// True (and the user told) while a job runs: Save is grey then, as the user sees it.
bool RefuseWhileBusy(const profile::FormHands& hands, ParameterFileUi& ui) {
    if (hands.IsEnabled(IDOK)) return false;
    ui.Warn(txt::kBusy.Pick());
    return true;
}

bool NothingRead(const std::vector<profile::ParamRow>& rows) {
    return std::all_of(rows.begin(), rows.end(),
                       [](const profile::ParamRow& row) { return row.value.empty(); });
}

bool ReadWhole(const std::string& path, std::string& content) {
    std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                       std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

std::string MenuEntryCaption(const TextPair& entry) {
    std::string caption = entry.Pick();
    const std::string ellipsis = "…";
    if (caption.ends_with(ellipsis)) caption.resize(caption.size() - ellipsis.size());
    return caption;
}

// Why the values held are no reading of the unit to export.
const TextPair& StaleExportText(const CConfigDlg& dialog) {
    switch (dialog.ParamsStaleCause()) {
        case CConfigDlg::StaleCause::FactoryReset:
            return txt::kParamsStaleExport;
        case CConfigDlg::StaleCause::NotRead:
        case CConfigDlg::StaleCause::ReportIncomplete:
            return txt::kNotReadExport;
        case CConfigDlg::StaleCause::CommandSent:
            return txt::kCommandSentExport;
        default:
            return txt::kWriteUnknownExport;
    }
}

void ExportParameters(profile::FormHands& hands, ParameterFileUi& ui,
                      const std::optional<std::string>& identity) {
    if (RefuseWhileBusy(hands, ui)) return;
    const CConfigDlg* dialog = MainDialog();
    if (dialog != nullptr && dialog->ParamsStale()) return ui.Warn(StaleExportText(*dialog).Pick());
    // What the unit holds as last read or saved, as "quenlo-cli show --json" prints it.
    const std::vector<profile::ParamRow> rows = profile::ReadParamRows(g_ParamTable);
    if (NothingRead(rows)) return ui.Warn(txt::kNothingToExport.Pick());
    // Named as the command line names a unit's files.
    const std::string offered =
        cli::UnitFileStem(hands.Text(IDC_COMBO_PORT), identity.value_or("")) + ".json";
    const std::string path =
        ui.AskFile(true, MenuEntryCaption(txt::kExportParams), txt::kParamFiles.Pick(), offered);
    if (path.empty()) return;
    std::string error;
    const std::string content = profile::DumpJson(profile::ParamRowsToJson(rows, identity)) + "\n";
    if (!ui.WriteWhole(path, content, error)) {
        return ui.Warn(txt::kCannotWrite.Pick() + path + (error.empty() ? "" : "\n" + error));
    }
    LogLine(txt::kExportedTo.Pick() + path);
}

void ImportParameters(profile::FormHands& hands, ParameterFileUi& ui) {
    if (RefuseWhileBusy(hands, ui)) return;
    const std::string path =
        ui.AskFile(false, MenuEntryCaption(txt::kImportParams), txt::kParamFiles.Pick(), {});
    if (path.empty()) return;
    std::string content;
    if (!ReadWhole(path, content)) return ui.Warn(txt::kCannotRead.Pick() + path);
    std::vector<profile::SlotAssignment> assignments;
    std::string error;
    if (!profile::AssignmentsFromJsonText(content, assignments, error))
        return ui.Warn(txt::kNotImported.Pick() + path + ": " + error);
    if (!profile::PutAllIntoControls(hands, assignments, error))
        return ui.Warn(txt::kNotImported.Pick() + error);
    // A text the file holds in the unit's own character set goes back to the unit in it.
    if (CConfigDlg* dialog = MainDialog()) {
        for (const profile::SlotAssignment& assignment : assignments) {
            dialog->SetEntryEncoding(assignment.slot->slot, assignment.encoding);
            dialog->MarkEntryWanted(assignment.slot->slot);  // the file asks for it
        }
    }
    LogLine(txt::kImportedFrom.Pick() + path);
}

}  // namespace desktop
