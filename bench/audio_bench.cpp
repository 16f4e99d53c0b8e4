// The audio path on a generated hour of audio (48 kHz, 345.6 MB) with its level file:
// 1. gating, reading and dispatching without analysis, beside one read of the same file;
// 2. whole runs of the tool with the band analysis, each in a child process: real-time
//    multiple and peak resident memory, with the default workers and with one.
// Usage: audio_bench [minutes of audio, default 60]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "input/level_data.h"
#include "input/wave_file.h"
#include "platform/files.h"
#include "processing/raw_export.h"
#include "processing/session_audio.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Noise whose level changes every few seconds, in a session from 12:00:00 of 5 March 2024.
std::string writeSession(const std::string& root, unsigned minutes) {
    // The session folder holds the information file at its top and the audio and level files in
    // data.000, the layout the tool searches under "sessions".
    const std::string dir = root + "/sessions/Hour";
    fs::create_directories(dir + "/data.000");
    std::ofstream(dir + "/Hour.inf", std::ios::binary)
        << "SESSION NAME: Hour\r\nSESSION START: 05/03/2024 12:00:00\r\n"
           "SESSION END: 05/03/2024 13:00:00\r\nTWEIGHT: 125\r\nCALIBRATION: 20.0\r\n";
    // Each period is 100 ms, so a minute holds 600 of them and the default 60 minutes gives 36000.
    const std::size_t periods = std::size_t{minutes} * 600;
    std::ofstream wave(dir + "/data.000/20240305_120000.wav", std::ios::binary);
    // A period is 4800 16-bit samples, 9600 bytes, so 60 minutes come to 36000 × 9600 =
    // 345,600,000 bytes of sample data.
    const auto bytes = static_cast<std::uint32_t>(periods * 9600);
    const auto header = orv::waveHeader(bytes);
    wave.write(reinterpret_cast<const char*>(header.data()),
               static_cast<std::streamsize>(header.size()));
    std::vector<std::int16_t> block(4800);
    std::uint32_t noise = 1;
    for (std::size_t p = 0; p < periods; ++p) {
        // The gain swings between 50 and 350 around 200, with a cycle of 2π × 40 ≈ 251 periods,
        // about 25 s.
        const double gain = 200.0 + 150.0 * std::sin(static_cast<double>(p) / 40.0);
        for (std::int16_t& s : block) {
            // A linear congruential step; unsigned arithmetic wraps it modulo 2^32.
            noise = noise * 1664525U + 1013904223U;
            // The top 16 bits (0 to 65535) are centred and scaled to [-1, 1), so a sample never
            // exceeds the period's gain in size.
            s = static_cast<std::int16_t>((static_cast<double>(noise >> 16) - 32768.0) / 32768.0 *
                                          gain);
        }
        wave.write(reinterpret_cast<const char*>(block.data()), 9600);
    }
    std::ofstream level(dir + "/data.000/20240305_12.csv", std::ios::binary);
    level << "Session Name,,Hour\r\nLogger Serial Number,,4711\r\nDate,,05/03/2024\r\n"
             "Hour,,12\r\nTemperature,, 12.5\r\n"
             "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n";
    // Records start at 0:0.1. Slot 36000 would be 60:0.0, so it is written to the next hour's file
    // instead, as 0:0.0.
    for (std::size_t slot = 1; slot <= periods && slot < 36000; ++slot) {
        // The time is minute:second.tenth; slot 6123, for example, prints as 10:12.3.
        level << slot / 600 << ':' << slot / 10 % 60 << '.' << slot % 10
              << ",50.0,60.0,50.0,60.0,0,12.6\r\n";
    }
    if (periods == 36000) {  // the record 13:00:00.0 closes the hour
        std::ofstream(dir + "/data.000/20240305_13.csv", std::ios::binary)
            << "Session Name,,Hour\r\nLogger Serial Number,,4711\r\nDate,,05/03/2024\r\n"
               "Hour,,13\r\nTemperature,, 12.5\r\n"
               "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n"
               "0:0.0,50.0,60.0,50.0,60.0,0,12.6\r\n";
    }
    return dir;
}

// A steady clock, so changes to the wall clock during a measurement do not distort it.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Gates every record of the level file, dispatching at 15-minute boundaries; the work items
// only read their block's audio in one-minute pieces. With `rawExport`, every block is
// turned into hourly raw levels instead (on the raw export's own stage, as in a run).
double gateReadDispatch(const std::string& sessionDir, bool rawExport) {
    orv::SessionRecord session;
    session.sessionPath = sessionDir + "/";
    session.waveFiles = {"data.000/20240305_120000.wav"};
    std::vector<char> bytes;
    platform::readRegularFile(sessionDir + "/data.000/20240305_12.csv", bytes, ~0ULL);
    orv::DataFileHeader header;
    std::size_t first = 0;
    orv::LevelRecordQueue records;
    // The header parser sets `first` to the offset of the first record, and decoding starts there.
    orv::parseDataFileHeader(bytes.data(), bytes.size(), header, first);
    orv::decodeLevelRecords(bytes.data() + first, bytes.size() - first, records);

    std::string printed;
    platform::Console console(&printed);
    // Two pool threads, matching the dispatch's worker limit of two.
    platform::ThreadPool pool(2);
    orv::SessionAudio::Options options;
    options.dispatch.workerLimit = 2;
    options.preRollSeconds = 3;
    orv::RunResults run(console);
    orv::HourlyRawFiles files(sessionDir + "/", run);
    orv::RawLevelExport exporter(10.0F, 1.0F, files, run);
    orv::RawLevelStage stage(exporter);
    // Setting up the run, exporter and stage happens before the clock starts, so only gating,
    // dispatching and the analysis are timed.
    const auto start = Clock::now();
    {
        // Pieces of 2,880,000 samples are one minute at 48 kHz. A failed read aborts, so a broken
        // read can never pass for a fast one.
        orv::AudioDispatcher::Analysis readOnly = [](const orv::AudioBlock& b, std::size_t) {
            std::vector<std::int16_t> piece(2880000);
            // The last piece of a block may be shorter; `n` takes whatever remains.
            for (std::uint64_t at = 0; at < b.sampleCount(); at += piece.size()) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(piece.size(), b.sampleCount() - at));
                if (!b.audio.read(at, n, piece.data())) std::abort();
            }
        };
        orv::AudioDispatcher::Analysis raw = [&stage](const orv::AudioBlock& b, std::size_t k) {
            stage.meterPiece(b, k);
        };
        if (rawExport) {
            // Only the raw export sets its own piece count; the read-only path leaves this option
            // as `Options` sets it.
            options.dispatch.pieces = [&stage](const orv::AudioBlock& b) {
                return stage.pieceCount(b);
            };
        }
        // The stage pointer is null for the read-only path, so no raw levels are metered there.
        orv::SessionAudio audio(session, pool, rawExport ? raw : readOnly,
                                rawExport ? &stage : nullptr, options, console);
        for (const orv::LevelRecord& r : records.records) {
            // A boundary is a record at exactly a quarter hour. With records from 0:0.1 to
            // 59:59.9, these are 15:0.0, 30:0.0 and 45:0.0.
            audio.step(r, header, r.tenth == 0 && r.second == 0 && r.minute % 15 == 0);
        }
        // The last record closes the hour's last interval.
        orv::LevelRecord last = records.records.back();
        last.minute = 0;
        last.second = 0;
        last.tenth = 0;
        audio.step(last, header, true);
        // Each part is finished after the part that feeds it: the audio stops handing pieces to
        // the stage, then the stage hands its last levels to the exporter.
        audio.finish();
        stage.finish();
        exporter.finish();
    }
    // The inner block has already ended here, so the destruction of the SessionAudio is included
    // in the time.
    return seconds(start);
}

double readOnce(const std::string& path) {
    const auto start = Clock::now();
    std::vector<char> bytes;
    if (platform::readRegularFile(path, bytes, ~0ULL) != platform::ReadResult::Ok) std::abort();
    return seconds(start);
}

// `peakKiB` comes from `ru_maxrss`, which Linux reports in kilobytes.
struct RunFigures {
    double seconds = 0;
    long peakKiB = 0;
};

// One run of the tool in a child process.
RunFigures runTool(const std::string& root, const std::vector<std::string>& options,
                   unsigned workerThreads) {
    const auto start = Clock::now();
    // Flushing before the fork keeps the child from inheriting, and printing again, text still
    // buffered for stdout.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> args{"orv_cmd", "-s", root + "/sessions", "-d", root + "/out"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::string printed;
        // The child's console writes into a string, so the tool's own messages do not mix with the
        // figures.
        platform::Console console(&printed);
        orv::RunEnvironment env;
        // Zero worker threads means the default; `main` labels that case "default workers".
        env.audio.workerThreads = workerThreads;
        if (workerThreads == 1) env.audio.workerLimit = 1;
        ::_exit(orv::runOrvCmd(static_cast<int>(argv.size()), argv.data(), console, env));
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // The time includes the fork and the child's exit.
    return RunFigures{seconds(start), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    // `atoi` gives 0 for text that is not a number.
    const unsigned minutes = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 60;
    // `mkdtemp` replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string root = (fs::temp_directory_path() / "orv_audio_bench_XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) return 1;
    const std::string dir = writeSession(root, minutes);
    const std::string wave = dir + "/data.000/20240305_120000.wav";
    const double mb = static_cast<double>(fs::file_size(wave)) / 1e6;
    const double audioSeconds = minutes * 60.0;

    readOnce(wave);  // into the page cache, as every figure below reads from it
    const double read = readOnce(wave);
    const double gate = gateReadDispatch(dir, false);
    const double raw = gateReadDispatch(dir, true);
    std::printf("%.1f MB of audio (%u min)\n", mb, minutes);
    std::printf("one read of the file:              %8.0f MB/s\n", mb / read);
    std::printf("gate, dispatch, read in 1 min:     %8.0f MB/s  (%.2fx the single read's time)\n",
                mb / gate, gate / read);
    // Ten records per second of audio: 60 minutes give 36000 records.
    std::printf("hourly raw levels (-csv):          %8.0f records/s, %.0fx real time\n",
                audioSeconds * 10.0 / raw, audioSeconds / raw);

    const std::vector<std::string> bands{"-oct", "3", "Z", "F", "-bpf", "500", "2000", "A", "F"};
    std::printf("\nwhole run, -oct 3 Z F -bpf 500 2000 A F:\n");
    for (const char* interval : {"15", "60"}) {
        // A block is analysed when its interval ends: shorter audio has no 60-minute block.
        if (std::atoi(interval) > static_cast<int>(minutes)) continue;
        // Thread count 0 selects the default workers, and 1 limits the run to one.
        for (unsigned threads : {0U, 1U}) {
            std::vector<std::string> options = bands;
            options.insert(options.end(), {"-i", interval});
            const RunFigures f = runTool(root, options, threads);
            std::printf("  -i %-2s %-17s %6.2f s  %6.0fx real time  peak %5.0f MiB\n", interval,
                        threads == 0 ? "default workers" : "1 worker", f.seconds,
                        audioSeconds / f.seconds, static_cast<double>(f.peakKiB) / 1024.0);
        }
    }
    fs::remove_all(root);
    return 0;
}
