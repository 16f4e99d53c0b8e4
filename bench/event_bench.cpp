// The noise events' audio clips of a 24-hour session: 200 events of 10 s, each clip 14 s cut
// from 24 one-hour wave files (sparse files: their length set, their samples zero, so the
// benchmark needs no 8 GB of disk). First the clips alone, written as the session's end writes
// them; then whole runs over such a session with 200 pass-bys in its level files, with and
// without -evt (with it, every record's audio is also placed for the clips).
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
#include "input/wave_file.h"
#include "platform/console.h"
#include "results/event_clips.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHours = 24;
constexpr int kEvents = 200;

struct Setup {
    std::string dir;
    orv::WaveTimeline audio;
    std::vector<orv::NoiseEvent> events;
};

Setup& setup() {
    static Setup s = [] {
        Setup x;
        x.dir = (fs::temp_directory_path() / "orv_event_bench_XXXXXX").string();
        if (::mkdtemp(x.dir.data()) == nullptr) std::abort();
        x.dir += '/';
        platform::SystemTime day;
        day.year = 2024, day.month = 3, day.day = 5;
        platform::FileTime midnight = 0;
        platform::systemTimeToFileTime(day, midnight);
        constexpr std::uint64_t kHourBytes = 3600ULL * 96000;
        std::vector<orv::TimelineFile> files;
        for (int h = 0; h < kHours; ++h) {
            char name[64];
            std::snprintf(name, sizeof name, "20240305_%02d0000.wav", h);
            const std::string path = x.dir + name;
            // The canonical header, then an hour of (zero) samples.
            const auto header = orv::waveHeader(static_cast<std::uint32_t>(kHourBytes));
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(header.data()),
                       static_cast<std::streamsize>(header.size()));
            fs::resize_file(path, 44 + kHourBytes);
            orv::TimelineFile f;
            f.name = path;
            f.listIndex = static_cast<std::uint32_t>(h);
            f.dataOffset = 44;
            f.samples = kHourBytes / 2;
            f.start = orv::toSampleTime(midnight) + static_cast<std::uint64_t>(h) * 3600 * 48000;
            files.push_back(f);
        }
        x.audio = orv::WaveTimeline::fromFiles(files);
        for (int i = 0; i < kEvents; ++i) {
            orv::NoiseEvent e;
            e.start = midnight +
                      static_cast<platform::FileTime>(i) * 432 * platform::kTicksPerSecond +
                      200 * platform::kTicksPerSecond;
            e.periods = 100;
            e.maxAt = e.start + 50 * orv::kTicksPerPeriod;
            e.lmax = 70.0F + static_cast<float>(i % 10);
            e.energy = 1e7;
            x.events.push_back(e);
        }
        return x;
    }();
    return s;
}

void BM_Clips24h_200Events(benchmark::State& state) {
    Setup& s = setup();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        std::string output;
        platform::Console console(&output);
        orv::RunResults run(console);
        std::vector<orv::NoiseEvent> events = s.events;
        const orv::ClipSummary c =
            orv::EventClips::write(events, s.audio, "", 1000, s.dir, "Day", run);
        if (c.clips != kEvents || run.lost()) state.SkipWithError("clips not written");
        bytes = c.bytes;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The session of the clips above as the logger leaves it: 24 hourly level files of 45 dB with
// a pass-by every 432 s (5 s up to 75 dB and 5 s down), and the 24 wave files.
const std::string& sessionRoot() {
    static const std::string root = [] {
        const std::string session = setup().dir + "sessions/Day";
        fs::create_directories(session + "/data.000");
        std::ofstream(session + "/Day.inf", std::ios::binary)
            << "SESSION NAME: Day\r\nSESSION START: 05/03/2024 00:00:00\r\n"
               "SESSION END: 06/03/2024 00:00:00\r\nTWEIGHT: 125\r\n";
        for (int h = 0; h < kHours; ++h) {
            char name[64];
            std::snprintf(name, sizeof name, "/data.000/20240305_%02d", h);
            fs::create_hard_link(setup().dir + (name + 10) + "0000.wav",
                                 session + name + "0000.wav");
            std::string text =
                "Session Name,,Day\r\nLogger Serial Number,,4711\r\nDate,,05/03/2024\r\nHour,," +
                std::to_string(h) +
                "\r\nTemperature,, 12.5\r\nTime,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal "
                "Condition,Battery\r\n";
            char line[96];
            for (int slot = 0; slot < 36000; ++slot) {
                const int tenths = (h * 36000 + slot) % 4320 - 2000;  // from a pass-by's start
                const double a =
                    tenths >= 0 && tenths < 100 ? 45 + 30 * (1 - std::abs(tenths - 50) / 50.0) : 45;
                const int n =
                    std::snprintf(line, sizeof line, "%d:%d.%d,%.1f,%.1f,%.1f,%.1f,0,12.6\r\n",
                                  slot / 600, slot / 10 % 60, slot % 10, a, a + 9, a, a + 9);
                text.append(line, static_cast<std::size_t>(n));
            }
            std::ofstream(session + name + ".csv", std::ios::binary) << text;
        }
        return setup().dir;
    }();
    return root;
}

void runSession(benchmark::State& state, const std::vector<std::string>& options) {
    const std::string root = sessionRoot();
    std::vector<std::string> args{"orv_cmd", "-s", root + "sessions", "-d", root + "out"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    for (auto _ : state) {
        std::string output;
        platform::Console console(&output);
        if (orv::runOrvCmd(static_cast<int>(argv.size()), argv.data(), console,
                           orv::RunEnvironment{}) != 0 ||
            (!options.empty() &&
             output.find("200 noise events, 200 audio clips") == std::string::npos))
            state.SkipWithError("run failed");
    }
}

void BM_Session24hAudio_Levels(benchmark::State& state) { runSession(state, {}); }
void BM_Session24hAudio_Events(benchmark::State& state) {
    runSession(state, {"-evt", "60", "1", "-evc", "200"});
}

BENCHMARK(BM_Clips24h_200Events)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Session24hAudio_Levels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Session24hAudio_Events)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
