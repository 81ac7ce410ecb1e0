#pragma once
// Mirrors a running simulator into files: a transcript of every byte received from the host
// with its time, and the unit's current state and settings as JSON after every change.

#include <fstream>
#include <string>

#include "sim/DtuSimulator.h"

class SimFileRecorder : public SimObserver {
public:
    // Empty paths switch that file off. False from Open when a file cannot be written.
    SimFileRecorder(std::string transcriptPath, std::string statePath);
    bool Open(std::string& error);

    void OnReceived(const SimTranscriptEntry& entry) override;
    void OnChanged(const SimSnapshot& snapshot) override;

    // The text a transcript line shows for received bytes: printable ASCII as it is, the rest
    // as C escapes ("\r", "\x00").
    static std::string Escape(const std::string& bytes);
    static std::string StateJson(const SimSnapshot& snapshot);

private:
    const std::string m_transcriptPath;
    const std::string m_statePath;
    std::ofstream m_transcript;
};
