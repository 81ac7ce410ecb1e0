// Several drivers in one process, each on a thread of its own against its own simulated unit,
// as a run on many ports has them: each dialog keeps its own unit's parameters and writes,
// whether the dialogs share one window thread or each has its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/DialogDriver.h"
#include "platform/Window.h"
#include "platform/headless/HeadlessDialogViewFactory.h"
#include "platform/headless/HeadlessWindowPool.h"
#include "profile/SlotAssignment.h"
#include "sim/DtuSimulator.h"
#include "support/DialogFixture.h"

namespace {

// The first row with the name wins. A name that is absent gives "(missing)", so a failed
// comparison shows that the row was not there at all rather than that its value was wrong.
std::string ValueOf(const std::vector<profile::ParamRow>& rows, const std::string& name) {
    for (const profile::ParamRow& row : rows) {
        if (row.name == name) return row.value;
    }
    return "(missing)";
}

// The parameter: how many window threads the dialogs share.
class DialogDriversAtOnceTest : public testing::TestWithParam<size_t> {};

TEST_P(DialogDriversAtOnceTest, EachDialogReadsAndWritesItsOwnUnit) {
    platform::HeadlessWindowPool ui(GetParam());
    platform::InstallWindowSystem(&ui);
    platform::HeadlessDialogViewFactory views;
    platform::InstallDialogViewFactory(&views);

    constexpr int kUnits = 3;
    SimOptions quick;
    // All units are built from these same options, so only the parameters set below tell them
    // apart.
    quick.pace = false;
    quick.latencyMs = 0;
    std::vector<std::unique_ptr<DtuSimulator>> sims;
    for (int i = 0; i < kUnits; ++i) {
        sims.push_back(std::make_unique<DtuSimulator>(quick));
        SimParameters parameters = SimParameters::Factory();
        // Every value follows from the index, so a mix-up between dialogs shows: unit 1 starts
        // with retry 11 and key "unit1", and is later given byte interval 201.
        parameters.retryTimes = 10 + i;
        parameters.keyValue = "unit" + std::to_string(i);
        sims.back()->SetParameters(parameters);
        ASSERT_TRUE(sims.back()->Start()) << sims.back()->LastError();
    }

    struct Result {
        // Both codes start as Failure, so a thread that returns early still fails the checks made
        // after the join.
        cli::ExitCode load = cli::ExitCode::Failure;
        cli::ExitCode save = cli::ExitCode::Failure;
        std::vector<profile::ParamRow> loaded;
        std::vector<profile::ParamRow> saved;
    };
    // Sized before the threads start, so no element moves, and each thread writes only its own
    // element; that is why no lock is needed.
    std::vector<Result> results(kUnits);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUnits; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            cli::DriverSettings settings;
            settings.portText = sims[static_cast<size_t>(i)]->PortPath();
            settings.langId = apptest::kEnglish;
            settings.timings = apptest::ShortTimings();
            cli::DialogDriver driver(settings);
            Result& result = results[static_cast<size_t>(i)];
            result.load = driver.OpenAndLoad();
            result.loaded = driver.Params();
            std::vector<profile::SlotAssignment> assignments;
            std::string error;
            // A parse error ends only this thread's function; save then keeps Failure and the main
            // thread reports it. For unit 2 the text is "byte-interval=202".
            if (!profile::ParseAssignments({"byte-interval=" + std::to_string(200 + i)}, assignments,
                                       error))
                return;
            result.save = driver.Save(assignments);
            result.saved = driver.Params();
            driver.ClosePort();
        });
    }
    // The results may be read only after the join, which orders each thread's writes before the
    // main thread's reads.
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kUnits; ++i) {
        const Result& result = results[static_cast<size_t>(i)];
        SCOPED_TRACE("unit " + std::to_string(i));
        EXPECT_EQ(result.load, cli::ExitCode::Ok);
        EXPECT_EQ(ValueOf(result.loaded, "retry"), std::to_string(10 + i));
        EXPECT_EQ(ValueOf(result.loaded, "key-value"), "unit" + std::to_string(i));
        EXPECT_EQ(result.save, cli::ExitCode::Ok);
        EXPECT_EQ(ValueOf(result.saved, "byte-interval"), std::to_string(200 + i));
        EXPECT_EQ(ValueOf(result.saved, "key-value"), "unit" + std::to_string(i));
        // The row checked above is what the dialog shows; this one is what reached the simulated
        // unit.
        EXPECT_EQ(sims[static_cast<size_t>(i)]->Parameters().byteIntervalMs, 200 + i);
    }
    // The simulators end first. Both installed pointers refer to locals of this test, so they are
    // cleared before those locals go, and the window threads are stopped while the window system
    // is still installed.
    sims.clear();
    platform::InstallDialogViewFactory(nullptr);
    ui.Stop();
    platform::InstallWindowSystem(nullptr);
}

// With 1, the three dialogs share a window thread; with 3, there are as many threads as dialogs.
INSTANTIATE_TEST_SUITE_P(WindowThreads, DialogDriversAtOnceTest, testing::Values(1, 3));

}  // namespace
