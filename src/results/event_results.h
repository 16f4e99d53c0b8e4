// The events file of a session: one row per noise event found in the level records, with the
// header block of the other result files. Flat layout "<session>_EVENTS.csv", with -bin
// "EVENTS_<w>_<threshold>.csv" in the session's directory.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/civil_time.h"
#include "results/result_file.h"
#include "results/result_header.h"

namespace orv {

enum class EventEnd {
    Quiet,       // the level stayed below the threshold less 3 dB for 1 s
    Gap,         // a break in the 100 ms sequence of the records
    SessionEnd,  // the session's records ended
};

enum class EventAudio { None, Part, Whole };

inline constexpr platform::FileTime kTicksPerPeriod = platform::kTicksPerSecond / 10;

// One event: a run of 100 ms level records. Levels in dB; the energy in power x periods.
struct NoiseEvent {
    platform::FileTime start = 0;  // start of the first record's 100 ms
    std::uint32_t periods = 0;     // records in the event, 100 ms each
    platform::FileTime maxAt = 0;  // time stamp of the record with the highest level
    float lmax = 0.0F;             // the highest level field of the records
    double energy = 0.0;           // sum over the records of 10^(Leq/10), the 100 ms Leq field
    EventEnd end = EventEnd::Quiet;
    EventAudio audio = EventAudio::None;
    std::string clip;  // the clip's path relative to the output directory ('/'); "" for none

    platform::FileTime endTime() const { return start + periods * kTicksPerPeriod; }
    double seconds() const { return periods / 10.0; }
    double leqDb() const { return 10.0 * std::log10(energy / periods); }
    // Sound exposure level: the energy of the event over 1 s, Leq + 10 lg(duration / 1 s).
    double exposureDb() const { return 10.0 * std::log10(energy / 10.0); }
};

class EventResultsWriter {
public:
    explicit EventResultsWriter(RunResults& run) : run_(run) {}

    // Creates the file (replacing an old one). False, with the open message, on failure.
    bool open(const std::string& path) { return file_.create(path, run_); }
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }

    // Header block (line 1 names the detection, lines 6 and 7 the session's weightings) and
    // the column line. False when the file is not open or a write fell short.
    bool writeHeader(const ResultHeaderInfo& info, std::uint32_t generalTimeWeighting,
                     double thresholdDb, double minSeconds);
    // Every row, in time order. True when written in full, and when the file is not open.
    bool writeRows(const std::vector<NoiseEvent>& events);

    static std::string formatRow(const NoiseEvent& e);

private:
    RunResults& run_;
    ResultFile file_;
};

}  // namespace orv
