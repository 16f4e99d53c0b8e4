#include "processing/raw_export.h"

#include <algorithm>
#include <new>

#include "level_library/slm.h"
#include "platform/error_text.h"

namespace orv {
namespace {

// The meter runs a call of 40 periods or more as four stretches side by side; 20 s pieces
// keep that cheap (each stretch warms up over 3 periods) while their buffers stay small.
constexpr std::size_t kPiecePeriods = 200;  // twenty seconds
// A meter that starts afresh runs over at most 3 s of the audio before, and primes with the
// mirror image of what is missing of 2 s.
constexpr std::uint64_t kRestartPeriods = 30;
constexpr std::uint64_t kPrimeSamples = 2 * kWaveSampleRate;

bool sameHour(const platform::SystemTime& a, const DataFileHeader& h) {
    return a.year == h.year && a.month == h.month && a.day == h.day && a.hour == h.hour;
}

}  // namespace

RawLevelExport::RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                               RunResults& run)
    : gain_(calibrationGain), range_(rangeMultiplier), files_(files), run_(run) {}

void RawLevelExport::readFailed(const std::string& failed, int error) {
    run_.out.print("ERR: Unable to read %s : %s\r\n", failed.c_str(),
                   error != 0 ? platform::errorText(error).c_str() : "unexpected end of file");
    run_.markLost();
    started_ = false;  // the audio after the gap starts afresh
}

bool RawLevelExport::readConditioned(const AudioSpans& audio, std::uint64_t first,
                                     std::size_t count, const std::uint32_t* marks,
                                     std::int16_t* raw, float* out, std::string& failed,
                                     int& error) const {
    if (!audio.read(first, count, raw, &failed, &error)) return false;
    SlmLibrary::Slm::preCondition(raw, out, marks, count, range_, gain_);
    return true;
}

bool RawLevelExport::read(const AudioSpans& audio, std::uint64_t first, std::size_t count,
                          const std::uint32_t* marks, float* out) {
    raw_.resize(std::max(raw_.size(), count));
    std::string failed;
    int error = 0;
    if (!readConditioned(audio, first, count, marks, raw_.data(), out, failed, error)) {
        readFailed(failed, error);
        return false;
    }
    return true;
}

// The pieces of one run, each read while the one before it is metered, in two buffers that
// take turns. Waits for the read in progress before it goes, so no read outlives the block.
class RawLevelExport::ReadAhead {
public:
    explicit ReadAhead(RawLevelExport& e) : e_(e) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() {
        std::unique_lock<std::mutex> lock(e_.pieceMutex_);
        e_.pieceReady_.wait(lock, [this] { return e_.pieces_[0].ready && e_.pieces_[1].ready; });
    }

    // Starts reading the next piece (bad_alloc: on the calling thread, before anything starts).
    // The piece's buffers are allocated once, uninitialised, and first written by the read.
    void start(const AudioSpans& audio, std::uint64_t first, std::size_t count,
               const std::uint32_t* marks) {
        Piece& piece = e_.pieces_[started_++ % 2];
        if (piece.capacity < count) {
            piece.raw.reset();
            piece.x.reset();
            piece.capacity = 0;
            piece.raw.reset(new std::int16_t[count]);
            piece.x.reset(new float[count]);
            piece.capacity = count;
        }
        {
            std::lock_guard<std::mutex> lock(e_.pieceMutex_);
            piece.ready = false;
        }
        auto work = [this, &audio, first, count, marks, &piece] {
            piece.failed.clear();
            piece.error = 0;
            piece.ok = e_.readConditioned(audio, first, count, marks, piece.raw.get(),
                                          piece.x.get(), piece.failed, piece.error);
            std::lock_guard<std::mutex> lock(e_.pieceMutex_);
            piece.ready = true;
            e_.pieceReady_.notify_all();
        };
        if (e_.reader_ == nullptr || !e_.reader_->submit(work)) work();
    }
    // The oldest piece started, once it is read.
    Piece& next() {
        Piece& piece = e_.pieces_[taken_++ % 2];
        std::unique_lock<std::mutex> lock(e_.pieceMutex_);
        e_.pieceReady_.wait(lock, [&piece] { return piece.ready; });
        return piece;
    }

private:
    RawLevelExport& e_;
    std::size_t started_ = 0;
    std::size_t taken_ = 0;
};

bool RawLevelExport::restart(const AudioBlock& block, const AudioRun& run) {
    // The meter starts on the audio just before the run (whose records may be missing), so the
    // run reads as part of the continuous audio; what is left of the first seconds is primed
    // by their mirror image.
    const std::uint64_t preRoll =
        std::min<std::uint64_t>(run.preRoll.samples(), kRestartPeriods * kPeriodSamples);
    const std::size_t skipPeriods =
        static_cast<std::size_t>((run.preRoll.samples() - preRoll) / kPeriodSamples);
    const std::uint64_t runSamples =
        (block.periodCount() - run.firstPeriod) * std::uint64_t{kPeriodSamples};
    const auto own = static_cast<std::size_t>(std::min<std::uint64_t>(
        runSamples, preRoll >= kPrimeSamples ? 0 : kPrimeSamples - preRoll));
    const auto n = static_cast<std::size_t>(preRoll) + own;
    x_.resize(std::max(x_.size(), n));
    if (preRoll > 0 &&
        !read(run.preRoll, run.preRoll.samples() - preRoll, static_cast<std::size_t>(preRoll),
              run.preRollMarks.data() + skipPeriods, x_.data())) {
        return false;
    }
    if (own > 0 && !read(block.audio, run.firstPeriod * std::uint64_t{kPeriodSamples}, own,
                         block.marks.data() + run.firstPeriod, x_.data() + preRoll)) {
        return false;
    }
    meter_.startAsIfRunning(x_.data(), n);
    powers_.clear();
    meter_.process(x_.data(), static_cast<std::size_t>(preRoll / kPeriodSamples), powers_);
    started_ = true;
    return true;
}

void RawLevelExport::add(const AudioBlock& block) {
    try {
        addBlock(block);
    } catch (const std::bad_alloc&) {
        run_.out.print("ERR: Audio block ending %s not analysed - its results are lost\r\n",
                       block.endText().c_str());
        run_.markLost();
        started_ = false;  // the audio after the block starts afresh
    }
}

void RawLevelExport::addBlock(const AudioBlock& block) {
    for (std::size_t i = 0; i < block.runs.size(); ++i) {
        const AudioRun& run = block.runs[i];
        const std::size_t end =
            i + 1 < block.runs.size() ? block.runs[i + 1].firstPeriod : block.periodCount();
        if ((!started_ || !run.continuesAudio) && !restart(block, run)) return;
        ReadAhead ahead(*this);
        auto startPiece = [&](std::size_t first) {
            const std::size_t count = std::min(kPiecePeriods, end - first);
            ahead.start(block.audio, first * std::uint64_t{kPeriodSamples}, count * kPeriodSamples,
                        block.marks.data() + first);
        };
        if (run.firstPeriod < end) startPiece(run.firstPeriod);
        for (std::size_t first = run.firstPeriod; first < end; first += kPiecePeriods) {
            const std::size_t count = std::min(kPiecePeriods, end - first);
            const Piece& piece = ahead.next();
            if (!piece.ok) {
                readFailed(piece.failed, piece.error);
                return;
            }
            if (first + kPiecePeriods < end) startPiece(first + kPiecePeriods);
            powers_.clear();
            meter_.process(piece.x.get(), count, powers_);
            for (std::size_t k = 0; k < count; ++k) {
                const BlockPeriod& p = block.periods[first + k];
                const RawPeriodLevels levels = rawPeriodLevels(powers_[k]);
                RawLevelRecord r;
                r.time = p.time;
                r.splA = levels.splA;
                r.splC = levels.splC;
                r.leqA = levels.leqA;
                r.leqC = levels.leqC;
                r.condition = p.status != 0 ? 3U : block.marks[first + k];
                r.battery = p.battery;
                addRecord(r, block.headers[p.header]);
            }
        }
    }
}

void RawLevelExport::addRecord(const RawLevelRecord& record, const DataFileHeader& header) {
    // The first record of another hour completes the hour in progress.
    if (!hour_.empty() && !sameHour(record.time, hourHeader_)) finish();
    if (hour_.empty()) hourHeader_ = header;
    hour_.push_back(record);
}

void RawLevelExport::finish() {
    if (hour_.empty()) return;
    files_.write(hourHeader_, hour_);
    hour_.clear();
}

void RawLevelStage::onDispatch(std::shared_ptr<const AudioBlock> block) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return waiting_ < kMaxWaiting; });
        ++waiting_;
    }
    auto work = [this, block = std::move(block)]() mutable {
        exporter_.add(*block);
        block.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        --waiting_;
        // Notified under the lock: a waiter cannot return and destroy the stage while this
        // item still uses it.
        done_.notify_all();
    };
    if (!thread_.submit(work)) work();
}

void RawLevelStage::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return waiting_ == 0; });
}

}  // namespace orv
