/*
 * Writes a run's summary into its folder as text and as JSON, and picks out the ports that failed.
 * WriteRunSummary builds each content in memory and hands it to WriteNewFile, so both files come
 * from the same RunSummary.
 */
#include "cli/RunSummaryFiles.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/CliTexts.h"
#include "cli/RunAgain.h"
#include "platform/PrivateFiles.h"
#include "profile/ParamListing.h"

namespace cli {

namespace {

bool WriteNewFile(const std::string& path, const std::string& content, std::string& error) {
    std::FILE* file = platform::OpenPrivateFile(path, /*exclusive=*/true, error);
    if (file == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // The file is closed even after a short write. Buffered bytes may reach the disk first here,
    // so a full disk can show up in this result alone.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    error = Fill("cannot write {}", {path});
    return false;
}

std::string SummaryText(const RunSummary& summary) {
    std::string text = FormatSummaryTable(summary.units, summary.chinese);
    if (!summary.runAgain.empty()) {
        text += std::string("\n") + InLanguage(ctxt::kRunAgain, summary.chinese) + "\n  " +
                ShellCommand(summary.runAgain) + "\n";
    }
    return text;
}

std::string SummaryJson(const RunSummary& summary) {
    nlohmann::ordered_json json = {
        {"exit", ToInt(summary.code)},
        {"units", SummaryToJson(summary.units)},
        {"run_again", summary.runAgain.empty() ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(summary.runAgain)},
    };
    return profile::DumpJson(json) + "\n";
}

}  // namespace

bool WriteRunSummary(const std::string& folder, const RunSummary& summary, std::string& error) {
    const std::filesystem::path base(folder);
    // The order matters on failure: without summary.txt no summary.json is tried, while a failed
    // summary.json leaves summary.txt in place.
    return WriteNewFile((base / "summary.txt").string(), SummaryText(summary), error) &&
           WriteNewFile((base / "summary.json").string(), SummaryJson(summary), error);
}

std::vector<std::string> FailedPorts(const std::vector<UnitOutcome>& units) {
    std::vector<std::string> ports;
    for (const UnitOutcome& unit : units) {
        // A spare unit is left out whatever its code.
        if (!unit.spare && unit.code != ExitCode::Ok) ports.push_back(unit.port);
    }
    return ports;
}

}  // namespace cli
