// Hourly raw level files: the 100 ms levels computed from the audio, one file per hour in the
// layout of the logger's own level data files, so that the level file reader reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/level_data.h"
#include "platform/civil_time.h"
#include "results/run_results.h"

namespace orv {

// One 100 ms period of audio.
struct RawLevelRecord {
    platform::SystemTime time;  // of the level record: date, hour, minute, second, tenth x 100 ms
    float splA = 0.0F;          // dB: F-time-weighted level at the end of the period
    float leqA = 0.0F;          // dB: the period's equivalent level
    float splC = 0.0F;
    float leqC = 0.0F;
    std::uint32_t condition = 0;  // 3 overload, 1 other gain range, else 0
    float battery = 0.0F;
};

class HourlyRawFiles {
public:
    // `directory` ends with the path separator. A name that a file of the run already has
    // (RunResults::claimHourlyFile) gets "_1", "_2", ... before ".csv", so no session's hour
    // replaces another's.
    HourlyRawFiles(std::string directory, RunResults& run)
        : directory_(std::move(directory)), run_(run) {}

    // Writes one hour's file: the header of the hour's level data file, then the records.
    bool write(const DataFileHeader& header, const std::vector<RawLevelRecord>& records);

    static std::string fileName(const DataFileHeader& header);  // YYYYMMDD_HH.csv
    static std::string fileText(const DataFileHeader& header,
                                const std::vector<RawLevelRecord>& records);
    // Appends "m:s.t,SPL-A,SPL-C,LEQ-A,LEQ-C,condition,battery\r\n", the levels to 0.1 as
    // printf's "%.1f" gives them (a negative zero as 0.0).
    static void appendRecordLine(std::string& out, const RawLevelRecord& record);

private:
    std::string directory_;
    RunResults& run_;
};

}  // namespace orv
