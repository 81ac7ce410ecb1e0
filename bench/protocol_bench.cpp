// Throughput of the hot paths of the core: collecting received chunks and looking for the
// announcement of configuration mode in them, and parsing a full configuration report.

#include <benchmark/benchmark.h>

#include <string>

#include "params/ParamTable.h"
#include "platform/Kernel.h"
#include "protocol/CAtCommand.h"
#include "protocol/RxCollector.h"

namespace {

// A report of the usual shape: every label once, padding lines, the APN line and "OK".
std::string FullReport() {
    std::string report;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        report += ParamLabel(i);
        report += "   value ";
        report += std::to_string(i);
        report += "\r\n";
    }
    while (report.size() < 2400)
        report += "Padding line of the unit's report:   0\r\n";
    report += "Access Point Name:   internet\r\n\r\nOK\r\n";
    return report;
}

// One notification's work while configuration mode is awaited: append a chunk and look for the
// announcement.
void BM_AppendAndMatchAnnouncement(benchmark::State& state) {
    platform::Event event(platform::Event::Reset::Manual);
    RxCollector rx(event);
    const std::string chunk(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        rx.Arm(EXPECT_AT_LIST, true);
        for (int i = 0; i < 8; ++i) {
            rx.Append(chunk.size(), chunk.data());
            benchmark::DoNotOptimize(rx.Match());
        }
    }
    state.SetBytesProcessed(state.iterations() * 8 * state.range(0));
}
BENCHMARK(BM_AppendAndMatchAnnouncement)->Arg(16)->Arg(256)->Arg(1024);

void BM_ParseReport(benchmark::State& state) {
    const std::string report = FullReport();
    CAtCommand at;
    for (auto _ : state) {
        benchmark::DoNotOptimize(at.ParseReport(report.c_str(), g_ParamTable));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(report.size()));
}
BENCHMARK(BM_ParseReport);

}  // namespace

BENCHMARK_MAIN();
