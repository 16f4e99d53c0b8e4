// The hourly raw level export: every dispatched block's audio metered into one record per
// 100 ms period (RawLevelMeter), written hour by hour as each hour's records are complete.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/raw_level_meter.h"
#include "platform/thread_pool.h"
#include "processing/audio_dispatcher.h"
#include "results/hourly_raw_files.h"
#include "results/run_results.h"

namespace orv {

// One per session, used by one thread at a time, the blocks in the order they were
// dispatched. The meter runs on while the audio goes on from period to period, across
// blocks; after a gap in the records or the audio it starts afresh on the audio just before
// the next period (AudioRun::preRoll), primed.
class RawLevelExport {
public:
    RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                   RunResults& run);

    // Conditions, weights and records the block, in pieces of twenty seconds; writes every
    // hour that a later hour's record completes.
    // Audio that cannot be read, or a block whose records do not fit in memory, is named and
    // its records count as lost.
    void add(const AudioBlock& block);
    // End of the session: writes the hour in progress.
    void finish();

    // Reads and conditions the next piece on `reader` (one thread) while the meter works on
    // the current one; null (the default): everything on the calling thread.
    void readAheadOn(platform::ThreadPool* reader) { reader_ = reader; }

private:
    // A piece of audio read and conditioned, or the file and error that stopped the read.
    // The buffers are left uninitialised: the reader's thread is the first to touch them.
    struct Piece {
        std::unique_ptr<std::int16_t[]> raw;
        std::unique_ptr<float[]> x;
        std::size_t capacity = 0;  // samples
        bool ok = false;
        std::string failed;
        int error = 0;
        bool ready = true;  // no read in progress
    };
    class ReadAhead;

    // Reads `count` samples of `audio` from `first` on and conditions them into `out`; names
    // the file and stops the meter when the read fails.
    bool read(const AudioSpans& audio, std::uint64_t first, std::size_t count,
              const std::uint32_t* marks, float* out);
    // The read and conditioning alone (any thread): false names the file and the error.
    bool readConditioned(const AudioSpans& audio, std::uint64_t first, std::size_t count,
                         const std::uint32_t* marks, std::int16_t* raw, float* out,
                         std::string& failed, int& error) const;
    void readFailed(const std::string& failed, int error);
    void addBlock(const AudioBlock& block);
    // Starts the meter afresh before the run.
    bool restart(const AudioBlock& block, const AudioRun& run);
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
    platform::ThreadPool* reader_ = nullptr;
    Piece pieces_[2];
    std::mutex pieceMutex_;
    std::condition_variable pieceReady_;
};

// The raw export as a pipeline stage of its own: the dispatched blocks are metered in
// dispatch order on the stage's thread, beside the band analysis on the workers, so the
// driver goes on gating records meanwhile; a thread of its own reads the audio one piece
// ahead. The weighting state runs on from block to block, so one thread, in order. At most
// kMaxWaiting blocks wait for the stage (a block holds positions in the wave files, not its
// audio); the driver waits for room beyond that.
class RawLevelStage : public BlockObserver {
public:
    static constexpr std::size_t kMaxWaiting = 8;

    explicit RawLevelStage(RawLevelExport& exporter) : exporter_(exporter) {
        exporter_.readAheadOn(&reader_);
    }
    // Waits for the blocks handed to it.
    ~RawLevelStage() override {
        finish();
        exporter_.readAheadOn(nullptr);
    }

    // Driver thread.
    void onDispatch(std::shared_ptr<const AudioBlock> block) override;
    // Returns when every block handed to the stage has been metered.
    void finish();

private:
    RawLevelExport& exporter_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::size_t waiting_ = 0;         // handed over, not yet metered
    platform::ThreadPool reader_{1};  // reads the audio one piece ahead of the meter
    platform::ThreadPool thread_{1};  // destroyed first: its items end before the rest goes
};

}  // namespace orv
