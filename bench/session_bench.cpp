// End-to-end throughput of the session run on level files only: a generated 24-hour
// session (24 hourly files, 864,000 records of 100 ms) through the whole tool.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;

// 24 hourly files of 36000 records, one every 100 ms, make 864,000 records.
constexpr int kHours = 24;
constexpr std::size_t kRecordsPerHour = 36000;

// A session with plausibly varying levels, written once per process.
const std::string& sessionRoot() {
    // The function-local static is built once, on first use, and every benchmark in the process
    // shares the same session.
    static const std::string root = [] {
        std::string dir = (fs::temp_directory_path() / "orv_session_bench_XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) std::abort();
        const std::string session = dir + "/sessions/Day";
        fs::create_directories(session + "/data.000");
        std::ofstream(session + "/Day.inf", std::ios::binary)
            << "SESSION NAME: Day\r\nSESSION START: 05/03/2024 00:00:00\r\n"
               "SESSION END: 06/03/2024 00:00:00\r\nTWEIGHT: 125\r\nCALIBRATION: 5.0\r\n";
        // 128 bytes is well above the longest record, for example
        // "59:59.9,62.9,74.9,62.6,74.6,0,12.6\r\n".
        std::vector<char> line(128);
        // The generator's state carries over from hour to hour, while the sine restarts with each
        // file's slot count.
        std::uint32_t noise = 12345;
        for (int h = 0; h < kHours; ++h) {
            char name[64];
            std::snprintf(name, sizeof name, "/data.000/20240305_%02d.csv", h);
            std::string text =
                "Session Name,,Day\r\nLogger Serial Number,,4711\r\nDate,,05/03/2024\r\nHour,," +
                std::to_string(h) +
                "\r\nTemperature,, 12.5\r\n"
                "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n";
            // About 44 bytes per record are reserved up front, so the hour's text seldom has to
            // grow.
            text.reserve(text.size() + kRecordsPerHour * 44);
            for (std::size_t slot = 0; slot < kRecordsPerHour; ++slot) {
                noise = noise * 1664525U + 1013904223U;
                // A sine of period 2π × 900 ≈ 5655 records, about 9.4 minutes, adds ±10 dB to 45
                // dB. The top byte divided by 64 adds 0 to 3.98 dB of jitter, so levels range from
                // 35 to just under 59 dB.
                const double a = 45.0 + 10.0 * std::sin(static_cast<double>(slot) / 900.0) +
                                 static_cast<double>(noise >> 24) / 64.0;
                // C-weighted levels are set 12 dB above A, and each Leq 0.3 dB below its level.
                const int n = std::snprintf(
                    line.data(), line.size(), "%u:%u.%u,%.1f,%.1f,%.1f,%.1f,0,12.6\r\n",
                    static_cast<unsigned>(slot / 600), static_cast<unsigned>(slot / 10 % 60),
                    static_cast<unsigned>(slot % 10), a, a + 12.0, a - 0.3, a + 11.7);
                text.append(line.data(), static_cast<std::size_t>(n));
            }
            std::ofstream(session + name, std::ios::binary) << text;
        }
        // The directory is returned without a trailing slash, hence "/sessions" and "/out" below.
        return dir;
    }();
    return root;
}

void runSession(benchmark::State& state, const std::vector<std::string>& options) {
    const std::string root = sessionRoot();
    std::vector<std::string> args{"orv_cmd", "-s", root + "/sessions", "-d", root + "/out"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    for (auto _ : state) {
        std::string output;
        platform::Console console(&output);
        const int status = orv::runOrvCmd(static_cast<int>(argv.size()), argv.data(), console,
                                          orv::RunEnvironment{});
        // A failed run marks the benchmark as an error, so a fast failure is not reported as
        // throughput.
        if (status != 0) state.SkipWithError("run failed");
        // Keeps the captured output in use, so the work of building it cannot be optimised away.
        benchmark::DoNotOptimize(output);
    }
    const double records = static_cast<double>(kHours * kRecordsPerHour);
    // An iteration-invariant rate multiplies the records by the iteration count and divides by the
    // time, giving records per second.
    state.counters["records_per_s"] =
        benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Session24h_General15min(benchmark::State& state) { runSession(state, {}); }
void BM_Session24h_General1min_Leq1s(benchmark::State& state) {
    runSession(state, {"-i", "1", "-leq", "1"});
}

// With noise events: the levels rise above 55 dB for about 100 s every 9.4 minutes (150
// events), found in the same record pass (no audio: no clips).
void BM_Session24h_General15min_Events(benchmark::State& state) {
    // With 55 dB as the threshold, the events come from the peaks of the sine.
    runSession(state, {"-evt", "55", "1"});
}

// Wall-clock time is measured, so work the tool does on other threads counts.
BENCHMARK(BM_Session24h_General15min)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Session24h_General15min_Events)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Session24h_General1min_Leq1s)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
