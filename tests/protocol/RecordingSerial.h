#pragma once
// A port that records what builders do to it instead of touching a device.

#include <mutex>
#include <string>
#include <vector>

#include "serial/CSerial.h"

class RecordingSerial : public CSerial {
public:
    struct Step {
        enum Kind { Purge, Write, Pause } kind;
        uint32_t flags = 0;  // Purge; the milliseconds of a Pause
        std::string bytes;   // Write
    };

    explicit RecordingSerial(bool open = true) : m_open(open) {}

    bool IsOpen() const override {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    bool Purge(uint32_t flags) override {
        std::lock_guard lock(m_mutex);
        m_steps.push_back({Step::Purge, flags, {}});
        return m_open;
    }
    uint32_t PurgeAndWrite(const void* data, uint32_t length) override {
        std::lock_guard lock(m_mutex);
        m_steps.push_back({Step::Write, 0, std::string(static_cast<const char*>(data), length)});
        if (!m_open) return 0;
        if (++m_writes == m_closeAfterWrites) m_open = false;
        return m_shortWrites && length > 0 ? length - 1 : length;
    }

    bool Pause(uint32_t ms) override {
        std::lock_guard lock(m_mutex);
        m_steps.push_back({Step::Pause, ms, {}});
        return m_open;
    }

    // The port closes itself once this many writes went through.
    void CloseAfterWrites(int count) { m_closeAfterWrites = count; }
    // Every write then takes one byte less than asked.
    void MakeWritesShort() { m_shortWrites = true; }

    std::vector<Step> Steps() const {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const Step& step : Steps()) {
            if (step.kind == Step::Write) writes.push_back(step.bytes);
        }
        return writes;
    }

private:
    mutable std::mutex m_mutex;
    bool m_open;
    bool m_shortWrites = false;
    int m_writes = 0;
    int m_closeAfterWrites = -1;
    std::vector<Step> m_steps;
};
