// Whole runs of the tool with the README's demo options and the hourly raw export, on generated
// sessions of one hour and of 24 hours of audio (48 kHz, 345.6 MB an hour): real-time multiple,
// CPU time and peak resident memory of each run (a child process each), with one worker and the
// default workers, beside the level library's own rate on one core, all in the same run.
// Short sessions run each configuration five times, the configurations taking turns, and give
// the median of each (a shared machine's load comes and goes); beside "1 worker" (one band
// worker; the raw export's stage still has threads of its own) stands "1 core", the default
// run bound to one processor.
// Every hour of a session holds the same generated hour of noise (the later hours' wave files
// are hard links to the first, so a day takes 345.6 MB of disk, and each hour is analysed
// in full).
// Usage: wholerun_bench [hours ...]   (default: 1 24)
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "input/wave_file.h"
#include "level_library/slm.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPeriodsPerHour = 36000;

// An hour of traffic-like noise: a level that drifts over 30 dB within minutes and jumps every
// few seconds, under a 100 Hz hum, so that every band and statistic has work.
void writeHourOfAudio(const std::string& path) {
    std::ofstream wave(path, std::ios::binary);
    const auto bytes = static_cast<std::uint32_t>(kPeriodsPerHour * 9600);
    const auto header = orv::waveHeader(bytes);
    wave.write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
    std::vector<std::int16_t> period(4800);
    std::uint32_t noise = 1;
    double low = 0.0;
    const double hum = 2.0 * std::acos(-1.0) * 100.0 / 48000.0;
    for (std::size_t p = 0; p < kPeriodsPerHour; ++p) {
        const double drift = std::sin(static_cast<double>(p) / 900.0);
        const double gain = 30.0 * std::pow(10.0, 0.75 * drift + 0.25 * ((p / 37) % 3));
        for (std::size_t i = 0; i < period.size(); ++i) {
            noise = noise * 1664525U + 1013904223U;
            const double white = (static_cast<double>(noise >> 16) - 32768.0) / 32768.0;
            low = 0.98 * low + 0.2 * white;  // more energy in the low bands
            const double s =
                gain * (white + low) + 300.0 * std::sin(hum * static_cast<double>(p * 4800 + i));
            period[i] =
                static_cast<std::int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, s))));
        }
        wave.write(reinterpret_cast<const char*>(period.data()), 9600);
    }
}

std::string levelHeader(unsigned day, unsigned hour) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Session Name,,Bench\r\nLogger Serial Number,,4711\r\nDate,,%02u/03/2024\r\n"
                  "Hour,,%u\r\nTemperature,, 12.5\r\n"
                  "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n",
                  day, hour);
    return text;
}

// A session of `hours` hours from 00:00:00 of 5 March 2024: level files with every 100 ms
// record (the first hour's from 0:0.1, a last file with the record that closes the last
// hour), one wave file an hour.
std::string writeSession(const std::string& root, unsigned hours) {
    const std::string dir = root + "/sessions/Bench";
    fs::create_directories(dir + "/data.000");
    const unsigned endDay = 5 + hours / 24;
    const unsigned endHour = hours % 24;
    char inf[256];
    std::snprintf(inf, sizeof inf,
                  "SESSION NAME: Bench\r\nSESSION START: 05/03/2024 00:00:00\r\n"
                  "SESSION END: %02u/03/2024 %02u:00:00\r\nTWEIGHT: 125\r\nCALIBRATION: 20.0\r\n",
                  endDay, endHour);
    std::ofstream(dir + "/Bench.inf", std::ios::binary) << inf;
    const std::string first = dir + "/data.000/20240305_000000.wav";
    writeHourOfAudio(first);
    std::string records;
    for (std::size_t slot = 0; slot < kPeriodsPerHour; ++slot) {
        records += std::to_string(slot / 600) + ':' + std::to_string(slot / 10 % 60) + '.' +
                   std::to_string(slot % 10) + ",50.0,60.0,50.0,60.0,0,12.6\r\n";
    }
    const std::size_t firstLine = records.find('\n') + 1;  // 0:0.0 belongs to the hour before
    for (unsigned h = 0; h <= hours; ++h) {
        const unsigned day = 5 + h / 24;
        char name[64];
        std::snprintf(name, sizeof name, "/data.000/202403%02u_%02u", day, h % 24);
        std::ofstream level(dir + name + ".csv", std::ios::binary);
        level << levelHeader(day, h % 24);
        if (h == hours) {
            level << "0:0.0,50.0,60.0,50.0,60.0,0,12.6\r\n";
        } else {
            level << (h == 0 ? records.substr(firstLine) : records);
        }
        if (h != 0 && h < hours) {
            const std::string wave = dir + name + "0000.wav";
            std::error_code ec;
            fs::create_hard_link(first, wave, ec);
            if (ec) fs::copy_file(first, wave);
        }
    }
    return dir;
}

struct RunFigures {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system, all threads
    long peakKiB = 0;
    int status = 0;
};

// One run of the tool in a child process; `workers` 0: the default; oneCore: bound to the
// first processor it may use.
RunFigures runTool(const std::string& root, const std::vector<std::string>& options,
                   unsigned workers, bool oneCore = false) {
    fs::remove_all(root + "/out");
    const auto start = Clock::now();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (oneCore) {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
                for (int c = 0; c < CPU_SETSIZE; ++c) {
                    if (!CPU_ISSET(c, &allowed)) continue;
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(c, &one);
                    ::sched_setaffinity(0, sizeof one, &one);
                    break;
                }
            }
        }
        std::vector<std::string> args{"orv_cmd", "-s", root + "/sessions", "-d", root + "/out"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::string printed;
        platform::Console console(&printed);
        orv::RunEnvironment env;
        env.audio.workerThreads = workers;
        env.audio.workerLimit = workers;
        ::_exit(orv::runOrvCmd(static_cast<int>(argv.size()), argv.data(), console, env));
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return RunFigures{seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss,
                      WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The level library on this thread: `bands` bands with A weighting, F and statistics over 60 s
// of noise in one-second steps, as real-time multiple of the thread's CPU time (best of 3).
double libraryRate(unsigned bands) {
    std::vector<float> x(60 * 48000);
    std::uint32_t noise = 7;
    for (float& v : x) {
        noise = noise * 1664525U + 1013904223U;
        v = static_cast<float>((static_cast<double>(noise >> 16) - 32768.0) / 32.768);
    }
    double best = 0.0;
    for (int round = 0; round < 3; ++round) {
        SlmLibrary::Slm slm(48000, 1, 48000);
        if (bands == 36) {
            slm.initThirdOct(SlmLibrary::TWeight::F, SlmLibrary::FWeight::A, 0, 35, 48000, 0);
        } else {
            slm.initFullOct(SlmLibrary::TWeight::F, SlmLibrary::FWeight::A, 0, 11, 48000, 0);
        }
        slm.setPercentiles({1.0F, 10.0F, 50.0F, 90.0F, 99.0F});
        slm.resetAll();
        const double start = threadSeconds();
        for (std::size_t at = 0; at < x.size(); at += 48000) {
            slm.addSamples(x.data() + at, 48000, 4800, 48000);
        }
        const double used = threadSeconds() - start;
        best = std::max(best, 60.0 / used);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> sessions;
    for (int i = 1; i < argc; ++i) sessions.push_back(static_cast<unsigned>(std::atoi(argv[i])));
    if (sessions.empty()) sessions = {1, 24};

    std::printf(
        "level library, one core (A, F, statistics, short Leqs): 36 bands %.0fx, "
        "12 bands %.0fx real time\n",
        libraryRate(36), libraryRate(12));
    const std::vector<std::string> demo{"-oct", "3",    "Z", "F", "-bpf",
                                        "500",  "2000", "A", "F", "-csv"};
    for (const unsigned hours : sessions) {
        if (hours == 0 || hours > 24 * 14) continue;
        std::string root = (fs::temp_directory_path() / "orv_wholerun_bench_XXXXXX").string();
        if (::mkdtemp(root.data()) == nullptr) return 1;
        writeSession(root, hours);
        const double audioSeconds = hours * 3600.0;
        std::printf("\n%u h of audio (%.1f GB), -oct 3 Z F -bpf 500 2000 A F -csv:\n", hours,
                    audioSeconds * 96000.0 / 1e9);
        const int repeats = hours <= 2 ? 5 : 1;
        // The median of the runs by wall-clock time.
        auto median = [](std::vector<RunFigures> runs) {
            std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) {
                return a.seconds < b.seconds;
            });
            return runs[runs.size() / 2];
        };
        for (const char* interval : {"15", "60"}) {
            std::vector<std::string> options = demo;
            options.insert(options.end(), {"-i", interval});
            std::vector<RunFigures> one, all, core;
            for (int r = 0; r < repeats; ++r) {
                one.push_back(runTool(root, options, 1));
                all.push_back(runTool(root, options, 0));
                core.push_back(runTool(root, options, 0, true));
            }
            const RunFigures f1 = median(one), fn = median(all), fc = median(core);
            auto line = [&](const char* what, const RunFigures& f) {
                std::printf(
                    "  -i %-2s %-16s %7.2f s %7.0fx real time  CPU %6.2f s  peak %4.0f MiB%s",
                    interval, what, f.seconds, audioSeconds / f.seconds, f.cpuSeconds,
                    static_cast<double>(f.peakKiB) / 1024.0,
                    f.status != 0 ? "  (exit status not 0)" : "");
            };
            line("1 core", fc);
            std::printf("\n");
            line("1 worker", f1);
            std::printf("\n");
            line("default workers", fn);
            std::printf("  %.2fx 1 worker, %.2fx 1 core\n", f1.seconds / fn.seconds,
                        fc.seconds / fn.seconds);
        }
        std::vector<RunFigures> raws;
        for (int r = 0; r < repeats; ++r) raws.push_back(runTool(root, {"-i", "15", "-csv"}, 0));
        const RunFigures raw = median(raws);
        std::printf(
            "  -i 15 -csv alone (raw export) %7.2f s %7.0fx real time  CPU %6.2f s  peak %4.0f "
            "MiB\n",
            raw.seconds, audioSeconds / raw.seconds, raw.cpuSeconds,
            static_cast<double>(raw.peakKiB) / 1024.0);
        fs::remove_all(root);
    }
    return 0;
}
