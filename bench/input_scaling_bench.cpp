// Inputs that must take time in proportion to their size: thousands of search paths on the
// command line (each resolved once, duplicates found in a set) and an information file that
// ends in one very long line. The benchmark's complexity fit shows the order (O(N) expected).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/settings.h"
#include "sessions/search_paths.h"
#include "sessions/session_info.h"
#include "sessions/session_record.h"

namespace {

void BM_ManySearchPaths(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string base = std::filesystem::temp_directory_path().string();
    std::vector<std::string> args{"orv_cmd", "-s"};
    for (std::size_t i = 0; i < n; ++i) args.push_back(base + "/bench_path_" + std::to_string(i));
    args.insert(args.end(), {"-d", base});
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    for (auto _ : state) {
        std::string printed;
        platform::Console quiet(&printed);
        orv::ProcessingSettings settings;
        orv::SearchPathList paths;
        orv::SessionTable table;
        orv::initDefaults(settings, paths, table, 0, quiet);
        orv::parseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, paths, quiet);
        if (paths.paths.size() != n) state.SkipWithError("paths lost");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManySearchPaths)->Range(500, 8000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_InfoFileWithOneLongLine(benchmark::State& state) {
    std::string text = "TWEIGHT: 1\n\n";
    text.append(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        orv::SessionRecord record;
        std::size_t badLine = 0;
        if (orv::parseSessionInfoText(text, record, &badLine) || badLine != 3) {
            state.SkipWithError("long line not refused");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InfoFileWithOneLongLine)
    ->Range(1 << 20, 8 << 20)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
