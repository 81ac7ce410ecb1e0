#pragma once
// The unit's end of a MemoryLine, as the simulator's serving loop takes a line: the unit runs
// inside the program, and the host reaches it through the serial driver's seam.

#include <memory>
#include <string>

#include "sim/MemoryLine.h"
#include "sim/SimLine.h"

class MemorySimLine : public SimLine {
public:
    MemorySimLine(std::shared_ptr<MemoryLine> line, std::string path)
        : m_line(std::move(line)), m_path(std::move(path)) {}

    std::string Path() const override { return m_path; }
    Ready Wait(int timeoutMs, bool wantWrite) override;
    bool HostPresent() const override { return m_view.present; }
    long Read(char* buffer, size_t size) override { return m_line->UnitRead(buffer, size); }
    long Write(const char* data, size_t size) override { return m_line->UnitWrite(data, size); }
    void DiscardUnread() override { m_line->UnitDiscardUnread(); }
    void HangUp() override { m_line->UnitHangUp(); }
    void Wake() override { m_line->UnitWake(); }

private:
    const std::shared_ptr<MemoryLine> m_line;
    const std::string m_path;
    MemoryLine::UnitView m_view;  // the serving thread only
};
