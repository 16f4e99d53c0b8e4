// The noise events' audio clips of a 24-hour session: 200 events of 10 s, each clip 14 s cut
// from 24 one-hour wave files (sparse files: their length set, their samples zero, so the
// benchmark needs no 8 GB of disk), written as the session's end writes them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "results/event_clips.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHours = 24;
constexpr int kEvents = 200;

struct Setup {
    std::string dir;
    orv::PlacedAudio audio{""};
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
        for (int h = 0; h < kHours; ++h) {
            char name[64];
            std::snprintf(name, sizeof name, "20240305_%02d0000.wav", h);
            const std::string path = x.dir + name;
            std::ofstream(path, std::ios::binary).write("RIFF", 4);
            fs::resize_file(path, 44 + kHourBytes);
            orv::AudioSpans hour;
            auto source = std::make_shared<orv::WaveSource>();
            source->name = path;
            hour.append(source, 44, kHourBytes / 2);
            x.audio.add(midnight + (h + 1) * 3600ULL * platform::kTicksPerSecond, hour);
        }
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
        const orv::ClipSummary c = orv::EventClips::write(events, s.audio, 1000, s.dir, "Day", run);
        if (c.clips != kEvents || run.lost()) state.SkipWithError("clips not written");
        bytes = c.bytes;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_Clips24h_200Events)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
