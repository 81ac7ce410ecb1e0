#pragma once
// The dialog against an in-process simulated unit, with helpers that tell what one action added
// to the status log and to the bytes the unit received.

#include <algorithm>
#include <string>

#include "res/ControlIds.h"
#include "texts/Texts.h"
#include "params/ParamTable.h"
#include "platform/dialog/DialogConstants.h"
#include "support/DialogFixture.h"

namespace writetest {

// Timings for these tests: failing writes and resets end after a fraction of a second.
inline JobTimings QuickWriteTimings() {
    JobTimings timings = apptest::ShortTimings();
    timings.writeMs = 400;
    timings.factoryMs = 400;
    timings.pauseMs = 20;
    return timings;
}

// A quick unit that never answers command (the command word as the unit reads it).
inline SimOptions UnitIgnoring(const char* command) {
    SimOptions options = apptest::QuickSimOptions();
    options.faults.ignore = {command};
    return options;
}

// Names a parameterised case by its name field.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

class WriteJobFixture : public apptest::DialogFixture {
protected:
    // Dialog, simulated unit and configuration mode, with the form showing the unit's report.
    bool StartConfigured(uint16_t langId = apptest::kEnglish,
                         const JobTimings& timings = QuickWriteTimings(),
                         const SimOptions& options = apptest::QuickSimOptions()) {
        return StartDialog(langId, timings) && StartSimulator(options) && OpenPortAndEnterConfig();
    }

    // Remembers where the log and the unit's input stand; LogSince and WireSince answer what
    // came after.
    void Mark() {
        m_logMark = Log().size();
        m_wireMark = sim().Received().size();
    }
    std::string LogSince() const { return Log().substr(std::min(m_logMark, Log().size())); }
    std::string WireSince() {
        const std::string wire = sim().Received();
        return wire.substr(std::min(m_wireMark, wire.size()));
    }

    // Clicks a command button and waits until its job has ended.
    bool RunJob(int buttonId) { return user().Click(buttonId) && WaitIdle(); }
    bool Save() { return RunJob(IDOK); }

    // Saves and expects that the save sent nothing and logged only that there was nothing.
    void ExpectSaveDoesNothing() {
        Mark();
        ASSERT_TRUE(Save());
        EXPECT_EQ(LogSince(), txt::kNothingToSave.Pick());
        EXPECT_EQ(WireSince(), "");
    }

    static std::string Stored(int slot) { return g_ParamTable[slot].value; }

private:
    size_t m_logMark = 0;
    size_t m_wireMark = 0;
};

}  // namespace writetest
