// The session alone, without a dialog: it reads the demo unit over the in-memory line, frames
// every byte on the port's own thread, tells its owner what happens through typed calls, and
// lets one job at a time talk to the unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "session/EntryJob.h"
#include "session/SaveJob.h"
#include "session/SessionForm.h"
#include "session/SessionObserver.h"
#include "session/UnitSession.h"
#include "sim/DemoSerialDriver.h"
#include "support/DialogFixture.h"
#include "support/FakeSerialDriver.h"

namespace {

// Every call the session makes, in order, as a word.
class RecordingObserver : public SessionObserver {
public:
    void OnRestart() override { Add("restart"); }
    void OnUnowedResult(const std::string& line) override { Add("unowed " + line); }
    void OnDeviceGone() override { Add("gone"); }
    void OnBusy(bool busy) override { Add(busy ? "busy" : "idle"); }
    void OnJobEnded() override { Add("ended"); }
    void OnStage(EntryStage stage) override {
        Add(stage == EntryStage::ConfigMode ? "config mode" : "at answered");
    }
    void OnReportRead(bool complete) override { Add(complete ? "report" : "report cut"); }
    void OnSlotOutcome(int slot, SlotOutcome outcome) override {
        Add("slot " + std::to_string(slot) + " " + SlotOutcomeName(outcome));
    }
    void OnFactoryOutcome(bool confirmed) override { Add(confirmed ? "reset" : "no reset"); }
    void OnLog(const std::string& text) override { Add("log " + text); }

    std::vector<std::string> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    size_t Count(const std::string& event) const {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), event));
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// A form of one entry, the resend count, that the test sets; it remembers what it was shown.
class OneEntryForm : public SessionForm {
public:
    UnitRecord* record = nullptr;
    std::string retryEntry;
    std::atomic<int> tablesShown{0};
    std::vector<PendingWrite> written;  // read once the job ended

    std::optional<std::vector<FormEntry>> EntriesToSave() override {
        return std::vector<FormEntry>{{PARAM_RETRY, retryEntry}};
    }
    void ShowTable(const ParamEntry (&)[PARAM_SLOTS]) override {
        retryEntry = record->StoredText(PARAM_RETRY);
        record->RememberShown({{PARAM_RETRY, retryEntry}});
        record->ForgetWantedEntries();
        ++tablesShown;
    }
    void ShowNoValues() override {}
    void ShowWritten(const std::vector<PendingWrite>& entries) override {
        written.insert(written.end(), entries.begin(), entries.end());
    }
    void PutEntriesBack(const std::vector<PendingWrite>&) override {}
    void ShowOutcomes() override {}
    bool UnitAway() override { return false; }
};

class UnitSessionTest : public testing::Test {
protected:
    // A session on the demo unit, with the test's faults.
    void Start(SimFaults faults = {}) {
        SimOptions options = apptest::QuickSimOptions();
        options.faults = std::move(faults);
        m_demo = std::make_shared<DemoSerialDriver>(std::make_shared<FakeSerialDriver>(), options);
        m_session = std::make_unique<UnitSession>(m_demo, m_observer, m_form);
        m_session->SetTimings(apptest::ShortTimings());
        m_form.record = &m_session->Record();
        m_session->Record().UseTable(m_table);
    }
    void TearDown() override {
        if (m_session) m_session->Close();
        m_session.reset();
    }

    // Sends a boot key every period until the unit is in configuration mode, as the dialog's
    // timer does, until done (or the time is up). A flood of keys would reach its
    // configuration mode as text.
    bool KeyUntil(const std::function<bool()>& done) {
        const uint32_t period = apptest::ShortTimings().bootKeyPeriodMs;
        for (uint32_t waited = 0; waited < apptest::kLongMs; waited += period) {
            if (done()) return true;
            if (!m_session->InConfigMode()) m_session->Serial().WriteNoWait("s");
            platform::SleepMs(period);
        }
        return done();
    }
    bool KeyUntilEntered(const std::atomic<bool>& entered) {
        return KeyUntil([&] { return entered.load(); });
    }

    RecordingObserver m_observer;
    OneEntryForm m_form;
    ParamEntry m_table[PARAM_SLOTS] = {};
    std::shared_ptr<DemoSerialDriver> m_demo;
    std::unique_ptr<UnitSession> m_session;
};

using Outcome = CommandExchange::Outcome;

TEST_F(UnitSessionTest, AJobEntersReadsTheReportAndEndsTellingEachStepTyped) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
    Outcome test = Outcome::Stopped;
    Outcome report = Outcome::Stopped;
    std::vector<std::pair<std::string, bool>> taken;
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry, [&] {
        const auto waited = m_session->AwaitEntry();
        entered = waited == UnitSession::WaitOutcome::Reply;
        if (!entered) return;
        test = m_session
                   ->SendCommand(UnitSession::Step::Command, 1000,
                                 [&] { return m_session->AtCommand().AtTest(m_session->Serial()); })
                   .outcome;
        bool wasTaken = false;
        report = m_session
                     ->ReadReport([&](const std::string& text,
                                      bool complete) { taken.emplace_back(text, complete); },
                                  &wasTaken)
                     .outcome;
        done = true;
    }));
    // One job at a time: a second one waits for nothing and does not start.
    EXPECT_FALSE(m_session->StartJob(UnitSession::JobKind::Other, [] {}));
    EXPECT_NE(m_session->EnterMark().load(), 0u);
    ASSERT_TRUE(KeyUntilEntered(entered));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    ASSERT_TRUE(done);
    EXPECT_TRUE(m_session->InConfigMode());
    EXPECT_EQ(test, Outcome::Confirmed);
    EXPECT_EQ(report, Outcome::Confirmed);
    ASSERT_FALSE(taken.empty());
    EXPECT_TRUE(taken.back().second);
    EXPECT_NE(taken.back().first.find("Access Point Name:"), std::string::npos);
    // The gate stays held until the owner frees it.
    EXPECT_TRUE(m_session->IsJobRunning());
    m_session->ReleaseGate();
    EXPECT_FALSE(m_session->IsJobRunning());
    // The prompt of the unit's start is told too (the owner knows that it awaited it), when it
    // came: before the job or during it, or not at all when the opening's purge took it.
    std::vector<std::string> events = m_observer.Events();
    EXPECT_LE(std::erase(events, "restart"), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "ended", "idle"}));
}

// The jobs of the program, without a dialog: the entry reads the unit into the form, a Save
// writes the one entry changed, and each step is told as a typed event.
TEST_F(UnitSessionTest, TheEntryAndASaveTellTheirStagesTheReportAndTheSlotsOutcome) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry,
                                    [&] { EntryJob::Run(*m_session); }));
    ASSERT_TRUE(KeyUntil([&] { return m_observer.Count("ended") == 1; }));
    EXPECT_EQ(m_observer.Count("at answered"), 1u);
    EXPECT_EQ(m_observer.Count("report"), 1u);
    EXPECT_EQ(m_form.tablesShown, 1);
    EXPECT_TRUE(m_session->Record().HoldsThisUnit());
    const int before = m_demo->Unit()->Parameters().retryTimes;
    EXPECT_EQ(m_form.retryEntry, std::to_string(before));
    m_session->ReleaseGate();

    const int asked = before == 7 ? 6 : 7;
    m_form.retryEntry = std::to_string(asked);
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Other,
                                    [&] { m_session->Saves().Run(); }));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 2; }));
    EXPECT_EQ(m_observer.Count("slot 26 confirmed"), 1u);
    EXPECT_EQ(m_demo->Unit()->Parameters().retryTimes, asked);
    EXPECT_EQ(m_session->Record().StoredText(PARAM_RETRY), std::to_string(asked));
    ASSERT_EQ(m_form.written.size(), 1u);
    EXPECT_EQ(m_form.written[0].entry, std::to_string(asked));
    m_session->ReleaseGate();
}

// A write the unit refuses is told refused, and the table keeps the unit's value.
TEST_F(UnitSessionTest, ARefusedWriteIsToldRefusedAndChangesNothingStored) {
    SimFaults faults;
    faults.errorOn = {"AT+RETRY"};
    Start(faults);
    ASSERT_TRUE(m_session->Open("demo"));
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry,
                                    [&] { EntryJob::Run(*m_session); }));
    ASSERT_TRUE(KeyUntil([&] { return m_observer.Count("ended") == 1; }));
    m_session->ReleaseGate();
    const std::string stored = m_session->Record().StoredText(PARAM_RETRY);
    m_form.retryEntry = stored == "7" ? "6" : "7";
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Other,
                                    [&] { m_session->Saves().Run(); }));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 2; }));
    EXPECT_EQ(m_observer.Count("slot 26 refused"), 1u);
    EXPECT_EQ(m_session->Record().StoredText(PARAM_RETRY), stored);
    EXPECT_TRUE(m_form.written.empty());
    m_session->ReleaseGate();
}

TEST_F(UnitSessionTest, AStrayResultAndTheUnitsRestartAreToldAsTheyHappen) {
    SimFaults faults;
    faults.extraOkAfterMs = 50;  // one more "OK" after each report
    Start(faults);
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<bool> entered{false};
    std::atomic<bool> read{false};
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry, [&] {
        entered = m_session->AwaitEntry() == UnitSession::WaitOutcome::Reply;
        bool taken = false;
        if (entered) m_session->ReadReport([](const std::string&, bool) {}, &taken);
        read = taken;
    }));
    ASSERT_TRUE(KeyUntilEntered(entered));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    EXPECT_TRUE(read);
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("unowed OK") == 1; }));
    // At most the prompt of the start the entry awaited.
    const size_t prompts = m_observer.Count("restart");
    EXPECT_LE(prompts, 1u);
    EXPECT_TRUE(m_session->InConfigMode());
    ASSERT_NE(m_demo->Unit(), nullptr);
    m_demo->Unit()->PowerCycle();
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("restart") == prompts + 1; }));
    EXPECT_FALSE(m_session->InConfigMode());
    m_session->ReleaseGate();
}

TEST_F(UnitSessionTest, ClosingEndsTheWaitAndTheJobCannotSendOnTheNextOpening) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<bool> waited{false};
    std::optional<UnitSession::WaitOutcome> outcome;
    std::atomic<bool> sentLater{false};
    std::atomic<bool> reopened{false};
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry, [&] {
        outcome = m_session->AwaitEntry();
        waited = true;
        apptest::WaitUntil([&] { return reopened.load(); });
        sentLater = m_session->SendForOpening(UnitSession::CurrentJobGeneration(), [] {
            return true;
        });
    }));
    platform::SleepMs(50);  // no boot key: the unit is never in configuration mode
    EXPECT_FALSE(waited);
    m_session->Close();
    ASSERT_TRUE(apptest::WaitUntil([&] { return waited.load(); }));
    EXPECT_EQ(outcome, UnitSession::WaitOutcome::Stopped);
    ASSERT_TRUE(m_session->Open("demo"));
    reopened = true;
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    EXPECT_FALSE(sentLater);
}

TEST_F(UnitSessionTest, ADeviceGoneIsToldOncePerOpeningAndEndsItsWaits) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<bool> waited{false};
    std::optional<UnitSession::WaitOutcome> outcome;
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry, [&] {
        outcome = m_session->AwaitEntry();
        waited = true;
    }));
    EXPECT_TRUE(m_session->MarkDeviceGone());
    EXPECT_FALSE(m_session->MarkDeviceGone());
    ASSERT_TRUE(apptest::WaitUntil([&] { return waited.load(); }));
    EXPECT_EQ(outcome, UnitSession::WaitOutcome::DeviceGone);
    EXPECT_EQ(m_observer.Count("gone"), 1u);
    // A new opening may go away again.
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    m_session->ReleaseGate();
    m_session->Close();
    ASSERT_TRUE(m_session->Open("demo"));
    EXPECT_TRUE(m_session->MarkDeviceGone());
    EXPECT_EQ(m_observer.Count("gone"), 2u);
}

// A job's lines may wait for the command it sends next, never past it: they are told in order
// with its other calls, before any wait, and once the command went out.
TEST_F(UnitSessionTest, AJobsLinesAreToldInOrderBeforeItWaitsAndOnceItsCommandWentOut) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<bool> entered{false};
    std::atomic<bool> sent{false};
    std::atomic<bool> answered{false};
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Entry, [&] {
        m_session->Log("before the wait");
        entered = m_session->AwaitEntry() == UnitSession::WaitOutcome::Reply;
        m_session->Log("entered");
        m_session->Tell().OnStage(EntryStage::ConfigMode);
        m_session->Log("the command");
        // Goes out without a byte: the unit never answers it, and its wait lasts until the
        // port closes.
        m_session->SendCommand(UnitSession::Step::Command, apptest::kLongMs, [&] {
            sent = true;
            return true;
        });
        answered = true;
        m_session->Log("last");
    }));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("log before the wait") == 1; }));
    EXPECT_FALSE(entered);
    ASSERT_TRUE(KeyUntilEntered(entered));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("log the command") == 1; }));
    EXPECT_TRUE(sent);
    EXPECT_FALSE(answered);
    m_session->Close();
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    std::vector<std::string> events = m_observer.Events();
    EXPECT_LE(std::erase(events, "restart"), 1u);  // the unit's start, when its prompt came
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "log before the wait", "log entered",
                                                "config mode", "log the command", "log last",
                                                "ended"}));
    m_session->ReleaseGate();
}

TEST_F(UnitSessionTest, AJobHandsTheGateOnWithoutFreeingItInBetween) {
    Start();
    ASSERT_TRUE(m_session->Open("demo"));
    std::atomic<int> ran{0};
    std::atomic<size_t> endedWhileSecondRan{99};
    ASSERT_TRUE(m_session->StartJob(UnitSession::JobKind::Other, [&] {
        ++ran;
        m_session->HandJobTo(UnitSession::JobKind::Other, [&] {
            endedWhileSecondRan = m_observer.Count("ended");
            ++ran;
        });
    }));
    ASSERT_TRUE(apptest::WaitUntil([&] { return m_observer.Count("ended") == 1; }));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(endedWhileSecondRan, 0u);
    EXPECT_TRUE(m_session->IsJobRunning());
    EXPECT_EQ(m_observer.Count("busy"), 1u);
    m_session->ReleaseGate();
}

}  // namespace
