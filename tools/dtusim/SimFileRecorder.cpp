/*
 * Records a simulated unit's activity in two optional files: a running transcript of the bytes
 * received, and a JSON snapshot of the latest state. An empty path turns the matching file off.
 * Open must succeed before OnReceived writes anything, whereas OnChanged needs no opening because
 * it rewrites the whole state file on each call.
 */
#include "dtusim/SimFileRecorder.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

SimFileRecorder::SimFileRecorder(std::string transcriptPath, std::string statePath)
    : m_transcriptPath(std::move(transcriptPath)), m_statePath(std::move(statePath)) {}

bool SimFileRecorder::Open(std::string& error) {
    if (m_transcriptPath.empty()) return true;
    // Truncation drops an earlier transcript; binary mode keeps each '\n' a single byte on Windows
    // too.
    m_transcript.open(m_transcriptPath, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_transcript) error = "cannot write the transcript " + m_transcriptPath;
    return static_cast<bool>(m_transcript);
}

std::string SimFileRecorder::Escape(const std::string& bytes) {
    std::string text;
    // Unsigned, so that byte 0xD6 compares as 214 and prints as \xd6; a negative char would be
    // sign-extended by the format.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\\') {
            // Doubled so that a received backslash followed by 'r' stays distinct from an escaped
            // carriage return.
            text += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

void SimFileRecorder::OnReceived(const SimTranscriptEntry& entry) {
    if (!m_transcript.is_open()) return;
    m_transcript << entry.atMs << " ms  " << Escape(entry.bytes) << '\n';
    // Flushed per entry, so the transcript can be followed while the simulator runs.
    m_transcript.flush();
}

std::string SimFileRecorder::StateJson(const SimSnapshot& snapshot) {
    const SimParameters& p = snapshot.parameters;
    nlohmann::json alarms = nlohmann::json::array();
    for (size_t i = 0; i < SimParameters::kAlarmCount; ++i) {
        alarms.push_back({{"phone", p.alarmPhones[i]},
                          {"message", p.alarmMessages[i]},
                          {"enabled", p.alarmEnabled[i]}});
    }
    const nlohmann::json state = {
        {"power", std::string(SimPowerStateName(snapshot.power))},
        {"echo", snapshot.echo},
        {"parameters",
         {{"smsCenter", p.smsCenter},
          {"peerPhone", p.peerPhone},
          {"workMode", p.workMode},
          {"serialMode", p.serialMode},
          {"debugLevel", p.debugLevel},
          {"baudRate", p.baudRate},
          {"hexSms", p.hexSms},
          {"byteIntervalMs", p.byteIntervalMs},
          {"alarms", alarms},
          {"retryTimes", p.retryTimes},
          {"encodeHexSms", p.encodeHexSms},
          {"showPhoneNo", p.showPhoneNo},
          {"keyEnable", p.keyEnable},
          {"keyValue", p.keyValue},
          {"accessPointName", p.accessPointName}}},
    };
    // Values come from the host and may hold any byte; replace what is not UTF-8.
    return state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void SimFileRecorder::OnChanged(const SimSnapshot& snapshot) {
    if (m_statePath.empty()) return;
    const std::string temporary = m_statePath + ".tmp";
    {
        // The inner scope closes the stream before the rename, since Windows may refuse to rename
        // an open file.
        std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        out << StateJson(snapshot);
        // After a failed write the rename is skipped, which leaves the previous state file in
        // place.
        if (!out.flush()) return;
    }
    std::error_code error;
    // With the error_code overload, a failed rename does not throw into the caller.
    std::filesystem::rename(temporary, m_statePath, error);
}
