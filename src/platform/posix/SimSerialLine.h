#pragma once
// A real serial device (a USB adapter with a null-modem cable to the host) served as a
// simulated unit's line, raw at 115200 baud 8N1. A serial line does not tell whether the far
// end has its port open, so the host counts as present from the start.

#include <string>

#include "platform/posix/SimWakeFd.h"
#include "sim/SimLine.h"

class SimSerialLine : public SimLine {
public:
    ~SimSerialLine() override;

    static std::unique_ptr<SimSerialLine> Open(const std::string& path, std::string& error);

    std::string Path() const override { return m_path; }
    Ready Wait(int timeoutMs, bool wantWrite) override;
    bool HostPresent() const override { return m_fd >= 0; }
    long Read(char* buffer, size_t size) override;
    long Write(const char* data, size_t size) override;
    void DiscardUnread() override;
    void HangUp() override;
    void Wake() override { m_wake.Wake(); }

private:
    explicit SimSerialLine(std::string path) : m_path(std::move(path)) {}
    bool Configure(std::string& error);

    int m_fd = -1;
    std::string m_path;
    SimWakeFd m_wake;
};
