// The window's figures, on the offscreen platform: the idle cost, a flood of input, memory,
// and the first paint after start. The dialog runs modal on the GUI thread as in the program;
// a bench thread acts on it through the window system and measures. Prints one table row per
// figure (see FigureRow.h). Usage: bench_window_figures idle|flood|memory|paint...

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/CConfigApp.h"
#include "app/CConfigDlg.h"
#include "res/ControlIds.h"
#include "figures/ChildProcess.h"
#include "figures/FigureRow.h"
#include "figures/ProcessUsage.h"
#include "figures/SilentUnit.h"
#include "platform/Kernel.h"
#include "platform/qt/QtDialogView.h"
#include "platform/qt/QtDialogViewFactory.h"
#include "platform/qt/QtWindowSystem.h"
#include "sim/DtuSimulator.h"
#include "sim/SimLine.h"

namespace {

constexpr int kSettleMs = 2000;
constexpr int kIdleMeasureMs = 10000;
constexpr size_t kFloodBytes = 1 << 20;
constexpr size_t kReportBytes = 100000;
constexpr uint32_t kProbeEveryMs = 20;
constexpr uint32_t kLongMs = 60000;

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double Ms(uint64_t us) {
    return static_cast<double>(us) / 1000.0;
}

// The user's hands on the modal dialog, from the bench thread.
class WindowUser {
public:
    explicit WindowUser(CConfigDlg& dialog) : m_dialog(dialog) {}

    void OpenPort(const std::string& path) {
        platform::Ui().Invoke([&] {
            auto* box = qobject_cast<QComboBox*>(View().Widget(IDC_COMBO_PORT));
            box->setEditText(QString::fromStdString(path));
            qobject_cast<QAbstractButton*>(View().Widget(IDC_BUTTON_OPEN))->click();
        });
    }
    void ClickOpenClose() {
        platform::Ui().Invoke(
            [&] { qobject_cast<QAbstractButton*>(View().Widget(IDC_BUTTON_OPEN))->click(); });
    }
    // Waits (on this thread, woken by the job gate) until no job runs.
    bool WaitIdle() {
        return platform::Ui().WaitPumping([&] { return !m_dialog.IsJobRunning(); }, kLongMs);
    }
    bool WaitJobStarted() {
        for (int i = 0; i < 1000 && !m_dialog.IsJobRunning(); ++i)
            SleepMs(5);
        return m_dialog.IsJobRunning();
    }

private:
    platform::QtDialogView& View() {
        return dynamic_cast<platform::QtDialogView&>(*m_dialog.GetView());
    }
    CConfigDlg& m_dialog;
};

void IdleRows(const std::string& figure, const std::string& wakeGoal, double maxWakes,
              pid_t leaveOut = 0) {
    const ProcessUsage before = ReadUsage(getpid(), leaveOut);
    const uint64_t startUs = MonotonicUs();
    SleepMs(kIdleMeasureMs);
    const ProcessUsage after = ReadUsage(getpid(), leaveOut);
    const double seconds = static_cast<double>(MonotonicUs() - startUs) / 1e6;
    const double share = static_cast<double>(after.cpuNs - before.cpuNs) / (seconds * 1e9) * 100;
    // One of them is this thread's own sleep ending.
    const double wakes = static_cast<double>(after.wakeUps - before.wakeUps - 1) / seconds;
    PrintRow({figure + " CPU", "< 0.1 %", Fixed(share, 3) + " %", Verdict(share < 0.1)});
    PrintRow({figure + " wake-ups", wakeGoal, Fixed(wakes, 1) + " /s", Verdict(wakes <= maxWakes)});
}

void IdleScenario(CConfigDlg& dialog) {
    WindowUser user(dialog);
    SilentUnit unit;
    if (!unit.Started()) return PrintRow({"3 idle window", "< 0.1 %", unit.Error(), "FAILED"});
    user.OpenPort(unit.Path());
    SleepMs(kSettleMs);
    IdleRows("3a window waiting for the boot prompt", "the \"s\" only: <= 3 per \"s\" (15 /s)", 15,
             unit.ReaderTid());
    unit.HangUp();
    SleepMs(kSettleMs);
    IdleRows("3b window after the line went dead", "nothing periodic (< 1 /s)", 1,
             unit.ReaderTid());
    user.ClickOpenClose();
    SimOptions quick;
    quick.pace = false;
    DtuSimulator sim(quick);
    if (!sim.Start()) return PrintRow({"3c window", "< 0.1 %", sim.LastError(), "FAILED"});
    user.OpenPort(sim.PortPath());
    user.WaitJobStarted();
    user.WaitIdle();
    SleepMs(kSettleMs);
    IdleRows("3c window configured unit, no job", "nothing periodic (< 1 /s)", 1);
    user.ClickOpenClose();
}

// The window thread's longest stall while work floods it: a probe call every few
// milliseconds from another thread, each timed until the window thread has run it.
class StallProbe {
public:
    StallProbe() {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const uint64_t start = MonotonicUs();
                platform::Ui().Invoke([] {});
                const uint64_t late = MonotonicUs() - start;
                if (late > m_maxUs) m_maxUs = late;
                SleepMs(kProbeEveryMs);
            }
        });
    }
    uint64_t Stop() {
        m_stop = true;
        m_thread.join();
        return m_maxUs;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_maxUs{0};
    std::thread m_thread;
};

void Flood(SimLine& line) {
    std::mt19937 random(12);
    std::string bytes(kFloodBytes, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    size_t at = 0;
    while (at < bytes.size()) {
        const long put = line.Write(bytes.data() + at, bytes.size() - at);
        if (put < 0) return;
        if (put == 0) {
            SleepMs(1);  // the line is full; its own Wait belongs to the unit's reader
            continue;
        }
        at += static_cast<size_t>(put);
    }
}

void FloodScenario(CConfigDlg& dialog) {
    WindowUser user(dialog);
    SilentUnit unit;
    if (!unit.Started()) return PrintRow({"4 flood", "< 20 ms", unit.Error(), "FAILED"});
    user.OpenPort(unit.Path());
    SleepMs(kSettleMs);
    StallProbe probe;  // first: its own thread is no growth of the dialog's
    SleepMs(kProbeEveryMs * 5);
    const uint64_t rssBefore = ReadRssKb(getpid());
    Flood(unit.Line());
    SleepMs(kSettleMs);  // what was sent is taken in
    const uint64_t floodStall = probe.Stop();
    const uint64_t rssAfter = ReadRssKb(getpid());
    const size_t logBytes = dialog.LogText().size();
    user.ClickOpenClose();

    DtuSimulator sim([] {
        SimOptions options;
        options.pace = false;
        options.faults.reportSize = kReportBytes;
        return options;
    }());
    uint64_t reportStall = 0;
    if (sim.Start()) {
        StallProbe reportProbe;
        user.OpenPort(sim.PortPath());
        user.WaitJobStarted();
        user.WaitIdle();
        reportStall = reportProbe.Stop();
        user.ClickOpenClose();
    }
    const uint64_t stall = std::max(floodStall, reportStall);
    const int64_t grownKb = static_cast<int64_t>(rssAfter) - static_cast<int64_t>(rssBefore);
    PrintRow({"4 flood: window thread's longest stall", "< 20 ms",
              Fixed(Ms(stall), 1) + " ms (1 MB flood " + Fixed(Ms(floodStall), 1) +
                  " ms, 100 kB report " + Fixed(Ms(reportStall), 1) + " ms)",
              Verdict(stall < 20000)});
    PrintRow({"4 flood: memory after - before", "<= 1 MB",
              Fixed(static_cast<double>(grownKb) / 1024, 2) + " MB", Verdict(grownKb <= 1024)});
    PrintRow({"4 flood: log size", "<= " + std::to_string(CConfigDlg::kLogLimitBytes) + " bytes",
              std::to_string(logBytes) + " bytes",
              Verdict(logBytes <= CConfigDlg::kLogLimitBytes)});
}

void MemoryScenario(CConfigDlg& dialog) {
    WindowUser user(dialog);
    SimOptions quick;
    quick.pace = false;
    DtuSimulator sim(quick);
    if (!sim.Start()) return PrintRow({"5 window RSS", "< 60 MB", sim.LastError(), "FAILED"});
    user.OpenPort(sim.PortPath());
    user.WaitJobStarted();
    const bool idle = user.WaitIdle();
    SleepMs(500);  // the form painted
    const uint64_t rssKb = ReadRssKb(getpid());
    PrintRow({"5 window RSS, parameters shown", "< 60 MB",
              Fixed(static_cast<double>(rssKb) / 1024, 1) + " MB", idle ? Verdict(rssKb < 60 * 1024) : "FAILED"});
    user.ClickOpenClose();
}

// Runs scenario on a bench thread while the dialog runs modal on this (GUI) thread.
int RunWithModalDialog(void (*scenario)(CConfigDlg&)) {
    platform::QtWindowSystem windowSystem;
    platform::InstallWindowSystem(&windowSystem);
    platform::QtDialogViewFactory viewFactory(&windowSystem);
    platform::InstallDialogViewFactory(&viewFactory);
    {
        CConfigDlg dialog;
        dialog.SetLangIdOverride(1033);
        std::thread bench([&] {
            // DoModal has created the window once a job can be asked for.
            while (dialog.GetView() == nullptr)
                SleepMs(10);
            scenario(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        bench.join();
    }
    platform::InstallDialogViewFactory(nullptr);
    platform::InstallWindowSystem(nullptr);
    return 0;
}

// Reports the first paint of any widget on stdout and ends the process there.
class FirstPaintReporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            std::printf("%llu\n", static_cast<unsigned long long>(MonotonicUs()));
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The program's own start-up, up to its first paint.
int PaintChild(QApplication& application) {
    FirstPaintReporter reporter;
    application.installEventFilter(&reporter);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::QtWindowSystem windowSystem;
    platform::InstallWindowSystem(&windowSystem);
    platform::QtDialogViewFactory viewFactory(&windowSystem);
    platform::InstallDialogViewFactory(&viewFactory);
    CConfigApp theApp;
    theApp.InitInstance();
    return 1;  // closed without a paint
}

void Paint(const char* self) {
    ChildProcess child({self, "paint-child"});
    const int code = child.Wait();
    const uint64_t shownUs = child.FirstOutputUs();
    if (code != 0 || shownUs == 0) {
        return PrintRow({"5 window first paint after start", "< 300 ms", "no paint", "FAILED"});
    }
    const uint64_t us = shownUs - child.StartUs();
    PrintRow({"5 window first paint after start", "< 300 ms", Fixed(Ms(us), 0) + " ms",
              Verdict(us < 300000)});
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "paint-child") {
        // As early as the program's own main: the process start counts.
        QApplication application(argc, argv);
        return PaintChild(application);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string figure = argv[i];
        if (figure == "paint") Paint("/proc/self/exe");
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    for (int i = 1; i < argc; ++i) {
        const std::string figure = argv[i];
        if (figure == "idle") RunWithModalDialog(&IdleScenario);
        if (figure == "flood") RunWithModalDialog(&FloodScenario);
        if (figure == "memory") RunWithModalDialog(&MemoryScenario);
    }
    return 0;
}
