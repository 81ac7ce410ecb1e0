#pragma once
// A scripted host for the simulator's tests: opens a port raw, writes commands, and collects
// what comes back until a marker appears or a time runs out.

#include <cstdint>
#include <string>

class PtyTestHost {
public:
    ~PtyTestHost();
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    bool Send(const std::string& text);
    // Reads until marker has arrived (true) or timeoutMs has passed; all text read so far stays
    // in Collected() until Clear.
    bool ReadUntil(const std::string& marker, uint32_t timeoutMs);
    // Reads whatever arrives within ms.
    void ReadFor(uint32_t ms);
    // True once a read saw the other side gone (the line hung up).
    bool SawHangup() const { return m_hangup; }

    const std::string& Collected() const { return m_collected; }
    void Clear() { m_collected.clear(); }
    // Sends a command line and returns what came back up to and including its "OK" or "ERROR",
    // or everything read within timeoutMs.
    std::string Command(const std::string& line, uint32_t timeoutMs = 5000);

private:
    bool ReadOnce(int timeoutMs);

    int m_fd = -1;
    bool m_hangup = false;
    std::string m_collected;
};
