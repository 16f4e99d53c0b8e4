// The hourly raw level export: every dispatched block's audio metered into one record per
// 100 ms period (RawLevelMeter), written hour by hour as each hour's records are complete.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/raw_level_meter.h"
#include "processing/audio_dispatcher.h"
#include "results/hourly_raw_files.h"
#include "results/run_results.h"

namespace orv {

// A piece of a block's raw levels metered on its own: the sums of its periods, or why not.
struct MeteredRawPiece {
    enum class Outcome { Metered, ReadFailed, OutOfMemory };
    Outcome outcome = Outcome::Metered;
    std::string failed;  // the file that could not be read, and the system's error (0: short)
    int error = 0;
    // Started afresh (primed from the audio before): the time weighting at its start.
    bool afresh = false;
    RawTimeWeighting time;
    std::vector<RawPeriodSums> sums;
};

// One per session. A block's raw levels are metered in pieces of 20 s of each run of it (the
// last shorter), the cut fixed by the block alone; the pieces may be metered on any threads
// at once, and are recorded in the order of the audio on one thread at a time. A piece
// whose audio goes on from the audio before it (in the same recording, without a gap)
// starts its weightings from rest on the 0.3 s before it and joins its time weighting to
// that of the piece before; so the levels run on from period to period across pieces and
// blocks as those of one meter would (within 1e-12). After a gap in the records or the audio,
// and after a read failure, the meter starts afresh on the audio just before the next period
// (AudioRun::preRoll), primed.
class RawLevelExport {
public:
    RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                   RunResults& run);

    // The pieces of the block, one for every 20 s of each of its runs.
    std::size_t pieceCount(const AudioBlock& block) const;
    // Reads, conditions and meters piece `piece` of the block. Any thread, several at once.
    MeteredRawPiece meterPiece(const AudioBlock& block, std::size_t piece);
    // Records a metered piece; the pieces of the session's blocks come one at a time, in the
    // order of the blocks and of their pieces. Writes every hour that a later hour's record
    // completes. A piece whose audio could not be read, or did not fit in memory, is named;
    // its records and those of the rest of its block count as lost.
    void addPiece(const AudioBlock& block, std::size_t piece, MeteredRawPiece metered);
    // Meters and records every piece of the block in turn, on this thread.
    void add(const AudioBlock& block);
    // End of the session: writes the hour in progress.
    void finish();

private:
    struct Piece;
    // Left uninitialised: the reads are the first to write them.
    struct Buffers {
        std::unique_ptr<std::int16_t[]> raw;  // a piece's samples
        std::unique_ptr<float[]> gains;       // of its periods
        std::unique_ptr<float[]> x;           // conditioned samples to prime a meter
        std::size_t periods = 0;              // room of raw and gains
        std::size_t xSize = 0;
        void reservePeriods(std::size_t n);
        void reserveConditioned(std::size_t samples);
    };

    Piece locate(const AudioBlock& block, std::size_t piece) const;
    MeteredRawPiece meter(const AudioBlock& block, const Piece& piece, bool afresh);
    // Reads `periods` whole periods of `audio` from period `first` on into `raw` and their
    // gains into `gains`; false names the file and the error in `m`.
    bool read(const AudioSpans& audio, std::uint64_t first, std::size_t periods,
              const std::uint32_t* marks, std::int16_t* raw, float* gains,
              MeteredRawPiece& m) const;
    // The same conditioned into floats (to prime a meter), through `b`.
    bool readConditioned(const AudioSpans& audio, std::uint64_t first, std::size_t periods,
                         const std::uint32_t* marks, Buffers& b, float* out,
                         MeteredRawPiece& m) const;
    void lost(const AudioBlock& block, const MeteredRawPiece& m);
    void addRecord(const RawLevelRecord& record, const DataFileHeader& header);

    std::unique_ptr<Buffers> takeBuffers();
    void giveBuffers(std::unique_ptr<Buffers> buffers);

    float gain_;
    float range_;
    HourlyRawFiles& files_;
    RunResults& run_;
    // The recording side, in order.
    RawLevelMeter meter_;   // only its time weighting: the pieces are metered apart
    bool started_ = false;  // the time weighting holds that of the last piece's end
    bool blockLost_ = false;
    std::vector<RawPeriodPowers> powers_;
    std::vector<RawLevelRecord> hour_;  // records of the hour in progress
    DataFileHeader hourHeader_;
    // Read buffers, reused by the pieces (allocated by the first pieces metered at once).
    std::mutex buffersMutex_;
    std::vector<std::unique_ptr<Buffers>> spare_;
};

// The raw export beside the band analysis: the driver shows it every dispatched block, the
// workers meter the blocks' pieces (as work items of their own, pieceCount and meterPiece),
// and whichever worker finishes the next piece in order records it and every piece after it
// that is ready, so the records are written in order while no thread waits for them.
class RawLevelStage : public BlockObserver {
public:
    // The work items of a block that come before its raw pieces (none by default).
    using ItemsBefore = std::function<std::size_t(const AudioBlock&)>;

    explicit RawLevelStage(RawLevelExport& exporter, ItemsBefore itemsBefore = {})
        : exporter_(exporter), itemsBefore_(std::move(itemsBefore)) {}
    ~RawLevelStage() override { finish(); }

    std::size_t pieceCount(const AudioBlock& block) const { return exporter_.pieceCount(block); }
    // Driver thread, before any work item of the block runs.
    void onDispatch(std::shared_ptr<const AudioBlock> block) override;
    // Any thread: when work item `item` of the block is one of its raw pieces, meters it,
    // records what is ready in order and returns true.
    bool meterPiece(const AudioBlock& block, std::size_t item);
    // Returns when every piece handed to the stage has been recorded.
    void finish();

private:
    struct Waiting {
        std::shared_ptr<const AudioBlock> block;
        std::size_t firstItem = 0;  // the work item of its first piece
        std::vector<std::optional<MeteredRawPiece>> pieces;
        std::size_t next = 0;  // the next piece to record
    };

    // Records every piece that is ready, in order (mutex_ held by `lock`, no one recording).
    void recordReady(std::unique_lock<std::mutex>& lock);

    RawLevelExport& exporter_;
    ItemsBefore itemsBefore_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Waiting> waiting_;  // in dispatch order
    bool recording_ = false;       // a thread is recording
};

}  // namespace orv
