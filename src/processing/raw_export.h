// The hourly raw level export: every dispatched block's audio metered into one record per
// 100 ms period (RawLevelMeter), written hour by hour as each hour's records are complete.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/raw_level_meter.h"
#include "processing/session_audio.h"
#include "results/hourly_raw_files.h"
#include "results/run_results.h"

namespace orv {

// One per session, on the driver's thread. The meter runs on while the audio goes on from
// period to period, across blocks; after a gap in the records or the audio it starts afresh
// on the audio just before the next period (AudioRun::preRoll), primed.
class RawLevelExport : public BlockObserver {
public:
    RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                   RunResults& run);

    // Conditions, weights and records the block, in pieces of at most one minute; writes
    // every hour that a later hour's record completes. Audio that cannot be read, or a block
    // whose records do not fit in memory, is named and its records count as lost.
    void onDispatch(const AudioBlock& block) override;
    // End of the session: writes the hour in progress.
    void finish();

private:
    // Reads `count` samples of `audio` from `first` on and conditions them into `out`; names
    // the file and stops the meter when the read fails.
    bool read(const AudioSpans& audio, std::uint64_t first, std::size_t count,
              const std::uint32_t* marks, float* out);
    // Starts the meter afresh before the run.
    bool restart(const AudioBlock& block, const AudioRun& run);
    void exportBlock(const AudioBlock& block);
    void addRecord(const RawLevelRecord& record, const DataFileHeader& header);

    float gain_;
    float range_;
    HourlyRawFiles& files_;
    RunResults& run_;
    RawLevelMeter meter_;
    bool started_ = false;  // the meter holds the state of the last block's end
    std::vector<std::int16_t> raw_;
    std::vector<float> x_;
    std::vector<RawPeriodPowers> powers_;
    std::vector<RawLevelRecord> hour_;  // records of the hour in progress
    DataFileHeader hourHeader_;
};

}  // namespace orv
