#pragma once
// A pseudo-terminal served as a simulated unit's serial line; hosts open its slave side.
//
// Linux semantics this relies on: while no process has the slave open (after it was opened
// once), poll on the master reports POLLHUP at once and for as long as that lasts, so the
// master is polled only while a host is present. Opening and closing of the slave are seen
// through inotify on the slave's path (devpts reports IN_OPEN and IN_CLOSE), which lets the
// loop sleep while nobody listens; each such event is checked against the master's POLLHUP.
// A close and a new open that both happen before the loop looks leave POLLHUP unchanged, so
// the events are also counted in order to notice that the port was left in between.

#include <string>

#include "platform/posix/SimWakeFd.h"
#include "sim/SimLine.h"

class PtyLine : public SimLine {
public:
    ~PtyLine() override;

    static std::unique_ptr<PtyLine> Open(std::string& error);

    std::string Path() const override { return m_path; }
    Ready Wait(int timeoutMs, bool wantWrite) override;
    bool HostPresent() const override { return m_hostPresent; }
    long Read(char* buffer, size_t size) override;
    long Write(const char* data, size_t size) override;
    void DiscardUnread() override;
    void HangUp() override;
    void Wake() override { m_wake.Wake(); }

private:
    PtyLine() = default;
    bool Create(std::string& error);
    bool MakeSlaveRaw(std::string& error);
    bool CheckHostPresent() const;
    bool ReadOpenCloseEvents();
    void CloseAll();

    int m_master = -1;
    int m_inotify = -1;
    std::string m_path;
    bool m_hostPresent = false;
    int m_openCount = 0;  // the slave's opens minus closes, as the events tell them
    SimWakeFd m_wake;
};
