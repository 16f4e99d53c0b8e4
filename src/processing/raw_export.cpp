#include "processing/raw_export.h"

#include <algorithm>
#include <new>

#include "level_library/slm.h"
#include "platform/error_text.h"

namespace orv {
namespace {

// Pieces of 20 s: long enough for the meter's vector lanes (each of them warms up over 0.3 s),
// short enough for small buffers.
constexpr std::size_t kPiecePeriods = 200;
constexpr std::size_t kHourPeriods = 36000;
// A meter that starts afresh runs over at most 3 s of the audio before, and primes with the
// mirror image of what is missing of 2 s.
constexpr std::uint64_t kRestartPeriods = 30;
constexpr std::uint64_t kPrimeSamples = 2 * kWaveSampleRate;
constexpr std::uint64_t kWarmSamples = RawLevelMeter::kWarmPeriods * kPeriodSamples;

bool sameHour(const platform::SystemTime& a, const DataFileHeader& h) {
    return a.year == h.year && a.month == h.month && a.day == h.day && a.hour == h.hour;
}

}  // namespace

// A piece of a run of a block, and the audio just before it.
struct RawLevelExport::Piece {
    const AudioRun* run = nullptr;
    std::size_t first = 0;  // period of the block
    std::size_t count = 0;
    // The audio before the piece, of the same recording without a gap: the run's pre-roll
    // for its first piece, else the block's audio; its marks from the start of `lead`.
    const AudioSpans* lead = nullptr;
    const std::uint32_t* leadMarks = nullptr;
    std::uint64_t leadEnd = 0;      // the sample of `lead` where the piece starts
    std::uint64_t leadSamples = 0;  // of the same recording, before the piece
};

RawLevelExport::RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                               RunResults& run)
    : gain_(calibrationGain), range_(rangeMultiplier), files_(files), run_(run) {}

std::size_t RawLevelExport::pieceCount(const AudioBlock& block) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < block.runs.size(); ++i) {
        const std::size_t end =
            i + 1 < block.runs.size() ? block.runs[i + 1].firstPeriod : block.periodCount();
        const std::size_t first = block.runs[i].firstPeriod;
        if (end > first) n += (end - first + kPiecePeriods - 1) / kPiecePeriods;
    }
    return n;
}

RawLevelExport::Piece RawLevelExport::locate(const AudioBlock& block, std::size_t piece) const {
    for (std::size_t i = 0; i < block.runs.size(); ++i) {
        const AudioRun& run = block.runs[i];
        const std::size_t end =
            i + 1 < block.runs.size() ? block.runs[i + 1].firstPeriod : block.periodCount();
        const std::size_t n =
            end > run.firstPeriod ? (end - run.firstPeriod + kPiecePeriods - 1) / kPiecePeriods : 0;
        if (piece >= n) {
            piece -= n;
            continue;
        }
        Piece p;
        p.run = &run;
        p.first = run.firstPeriod + piece * kPiecePeriods;
        p.count = std::min(kPiecePeriods, end - p.first);
        if (piece == 0) {
            p.lead = &run.preRoll;
            p.leadMarks = run.preRollMarks.data();
            p.leadEnd = run.preRoll.samples();
            p.leadSamples = run.preRoll.samples();
        } else {
            p.lead = &block.audio;
            p.leadMarks = block.marks.data();
            p.leadEnd = p.first * std::uint64_t{kPeriodSamples};
            p.leadSamples = (p.first - run.firstPeriod) * std::uint64_t{kPeriodSamples};
        }
        return p;
    }
    return Piece{};
}

void RawLevelExport::Buffers::reservePeriods(std::size_t n) {
    if (periods >= n) return;
    raw.reset();
    gains.reset();
    periods = 0;
    raw.reset(new std::int16_t[n * kPeriodSamples]);
    gains.reset(new float[n]);
    periods = n;
}

void RawLevelExport::Buffers::reserveConditioned(std::size_t samples) {
    if (xSize >= samples) return;
    x.reset();
    xSize = 0;
    x.reset(new float[samples]);
    xSize = samples;
}

std::unique_ptr<RawLevelExport::Buffers> RawLevelExport::takeBuffers() {
    {
        std::lock_guard<std::mutex> lock(buffersMutex_);
        if (!spare_.empty()) {
            std::unique_ptr<Buffers> b = std::move(spare_.back());
            spare_.pop_back();
            return b;
        }
    }
    return std::make_unique<Buffers>();
}

void RawLevelExport::giveBuffers(std::unique_ptr<Buffers> buffers) {
    std::lock_guard<std::mutex> lock(buffersMutex_);
    try {
        spare_.push_back(std::move(buffers));
    } catch (const std::bad_alloc&) {
        // Freed instead of kept.
    }
}

bool RawLevelExport::read(const AudioSpans& audio, std::uint64_t first, std::size_t periods,
                          const std::uint32_t* marks, std::int16_t* raw, float* gains,
                          MeteredRawPiece& m) const {
    if (!audio.read(first, periods * kPeriodSamples, raw, &m.failed, &m.error)) {
        m.outcome = MeteredRawPiece::Outcome::ReadFailed;
        return false;
    }
    for (std::size_t k = 0; k < periods; ++k) {
        gains[k] = SlmLibrary::Slm::periodGain(marks[k], range_, gain_);
    }
    return true;
}

bool RawLevelExport::readConditioned(const AudioSpans& audio, std::uint64_t first,
                                     std::size_t periods, const std::uint32_t* marks, Buffers& b,
                                     float* out, MeteredRawPiece& m) const {
    b.reservePeriods(periods);
    if (!read(audio, first, periods, marks, b.raw.get(), b.gains.get(), m)) return false;
    SlmLibrary::Slm::preCondition(b.raw.get(), out, marks, periods * kPeriodSamples, range_, gain_);
    return true;
}

MeteredRawPiece RawLevelExport::meterPiece(const AudioBlock& block, std::size_t piece) {
    return meter(block, locate(block, piece), false);
}

MeteredRawPiece RawLevelExport::meter(const AudioBlock& block, const Piece& piece, bool afresh) {
    MeteredRawPiece m;
    if (piece.run == nullptr) return m;
    try {
        struct Lease {
            RawLevelExport& e;
            std::unique_ptr<Buffers> b;
            ~Lease() { e.giveBuffers(std::move(b)); }
        } lease{*this, takeBuffers()};
        Buffers& b = *lease.b;
        // One size for every piece, so that the buffers are allocated (and their pages
        // touched) once.
        b.reservePeriods(RawLevelMeter::kWarmPeriods + kPiecePeriods);
        const std::uint64_t at = piece.first * std::uint64_t{kPeriodSamples};
        const std::uint32_t* marks = block.marks.data() + piece.first;
        afresh = afresh || piece.leadSamples < kWarmSamples ||
                 (piece.first == piece.run->firstPeriod && !piece.run->continuesAudio);
        RawLevelMeter meter;
        m.sums.reserve(piece.count);
        if (afresh) {
            // The meter starts on the audio just before the piece (whose records may be
            // missing), so the piece reads as part of the continuous audio; what is left of the
            // first seconds is primed by their mirror image.
            const std::uint64_t before =
                std::min<std::uint64_t>(piece.leadSamples / kPeriodSamples, kRestartPeriods);
            const std::uint64_t primePeriods = kPrimeSamples / kPeriodSamples;
            const auto prime = static_cast<std::size_t>(std::min<std::uint64_t>(
                piece.count, before >= primePeriods ? 0 : primePeriods - before));
            const auto n = static_cast<std::size_t>(before) + prime;
            b.reserveConditioned((kRestartPeriods + primePeriods) * kPeriodSamples);
            const std::uint64_t leadFirst = piece.leadEnd - before * kPeriodSamples;
            if (before > 0 &&
                !readConditioned(*piece.lead, leadFirst, static_cast<std::size_t>(before),
                                 piece.leadMarks + leadFirst / kPeriodSamples, b, b.x.get(), m)) {
                return m;
            }
            if (prime > 0 && !readConditioned(block.audio, at, prime, marks, b,
                                              b.x.get() + before * kPeriodSamples, m)) {
                return m;
            }
            meter.startAsIfRunning(b.x.get(), n * kPeriodSamples);
            std::vector<RawPeriodPowers> ignored;
            meter.process(b.x.get(), static_cast<std::size_t>(before), ignored);
            m.afresh = true;
            m.time = meter.timeWeighting();
            if (!read(block.audio, at, piece.count, marks, b.raw.get(), b.gains.get(), m)) {
                return m;
            }
            meter.meter(b.raw.get(), b.gains.get(), piece.count, false, m.sums);
        } else {
            constexpr std::size_t kWarm = RawLevelMeter::kWarmPeriods;
            const std::uint64_t leadFirst = piece.leadEnd - kWarmSamples;
            if (!read(*piece.lead, leadFirst, kWarm, piece.leadMarks + leadFirst / kPeriodSamples,
                      b.raw.get(), b.gains.get(), m) ||
                !read(block.audio, at, piece.count, marks, b.raw.get() + kWarmSamples,
                      b.gains.get() + kWarm, m)) {
                return m;
            }
            meter.meter(b.raw.get() + kWarmSamples, b.gains.get() + kWarm, piece.count, true,
                        m.sums);
        }
    } catch (const std::bad_alloc&) {
        m = MeteredRawPiece{};
        m.outcome = MeteredRawPiece::Outcome::OutOfMemory;
    }
    return m;
}

void RawLevelExport::lost(const AudioBlock& block, const MeteredRawPiece& m) {
    if (m.outcome == MeteredRawPiece::Outcome::ReadFailed) {
        run_.out.print(
            "ERR: Unable to read %s : %s\r\n", m.failed.c_str(),
            m.error != 0 ? platform::errorText(m.error).c_str() : "unexpected end of file");
    } else {
        run_.out.print("ERR: Audio block ending %s not analysed - its results are lost\r\n",
                       block.endText().c_str());
    }
    run_.markLost();
    started_ = false;  // the audio after the gap starts afresh
    blockLost_ = true;
}

void RawLevelExport::addPiece(const AudioBlock& block, std::size_t piece, MeteredRawPiece metered) {
    if (piece == 0) blockLost_ = false;
    if (blockLost_) return;
    try {
        const Piece p = locate(block, piece);
        // Metered as going on from the piece before, which was lost: afresh instead.
        if (metered.outcome == MeteredRawPiece::Outcome::Metered && !metered.afresh && !started_) {
            metered = meter(block, p, true);
        }
        if (metered.outcome != MeteredRawPiece::Outcome::Metered) {
            lost(block, metered);
            return;
        }
        if (metered.afresh) meter_.setTimeWeighting(metered.time);
        started_ = true;
        powers_.clear();
        meter_.join(metered.sums.data(), metered.sums.size(), powers_);
        for (std::size_t k = 0; k < powers_.size() && k < p.count; ++k) {
            const BlockPeriod& period = block.periods[p.first + k];
            const RawPeriodLevels levels = rawPeriodLevels(powers_[k]);
            RawLevelRecord r;
            r.time = period.time;
            r.splA = levels.splA;
            r.splC = levels.splC;
            r.leqA = levels.leqA;
            r.leqC = levels.leqC;
            r.condition = period.status != 0 ? 3U : block.marks[p.first + k];
            r.battery = period.battery;
            addRecord(r, block.headers[period.header]);
        }
    } catch (const std::bad_alloc&) {
        MeteredRawPiece m;
        m.outcome = MeteredRawPiece::Outcome::OutOfMemory;
        lost(block, m);
    }
}

void RawLevelExport::add(const AudioBlock& block) {
    const std::size_t n = pieceCount(block);
    for (std::size_t k = 0; k < n; ++k) addPiece(block, k, meterPiece(block, k));
}

void RawLevelExport::addRecord(const RawLevelRecord& record, const DataFileHeader& header) {
    // The first record of another hour completes the hour in progress.
    if (!hour_.empty() && !sameHour(record.time, hourHeader_)) finish();
    if (hour_.empty()) {
        hourHeader_ = header;
        // Room for a whole hour at once (kept from hour to hour): the array is not copied as
        // it grows.
        hour_.reserve(kHourPeriods);
    }
    hour_.push_back(record);
}

void RawLevelExport::finish() {
    if (hour_.empty()) return;
    files_.write(hourHeader_, hour_);
    hour_.clear();
}

void RawLevelStage::onDispatch(std::shared_ptr<const AudioBlock> block) {
    const std::size_t n = exporter_.pieceCount(*block);
    if (n == 0) return;
    Waiting w;
    w.firstItem = itemsBefore_ ? itemsBefore_(*block) : 0;
    w.block = std::move(block);
    w.pieces.resize(n);
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(w));
}

bool RawLevelStage::meterPiece(const AudioBlock& block, std::size_t item) {
    const auto find = [this, &block] {
        return std::find_if(waiting_.begin(), waiting_.end(),
                            [&block](const Waiting& e) { return e.block.get() == &block; });
    };
    std::size_t piece = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto w = find();
        if (w == waiting_.end() || item < w->firstItem || item - w->firstItem >= w->pieces.size())
            return false;
        piece = item - w->firstItem;
    }
    MeteredRawPiece metered = exporter_.meterPiece(block, piece);
    std::unique_lock<std::mutex> lock(mutex_);
    // The block waits until this piece is recorded.
    find()->pieces[piece] = std::move(metered);
    if (!recording_) recordReady(lock);  // else the thread recording takes it in its turn
    return true;
}

void RawLevelStage::recordReady(std::unique_lock<std::mutex>& lock) {
    // Another thread that meters a piece meanwhile leaves it here.
    recording_ = true;
    while (!waiting_.empty() && waiting_.front().pieces[waiting_.front().next]) {
        Waiting& front = waiting_.front();
        const std::size_t k = front.next;
        MeteredRawPiece ready = std::move(*front.pieces[k]);
        front.pieces[k].reset();
        const std::shared_ptr<const AudioBlock> b = front.block;
        lock.unlock();
        exporter_.addPiece(*b, k, std::move(ready));
        lock.lock();
        if (++waiting_.front().next == waiting_.front().pieces.size()) waiting_.pop_front();
    }
    recording_ = false;
    // Notified under the lock: a waiter cannot return and destroy the stage while this
    // thread still uses it.
    idle_.notify_all();
}

void RawLevelStage::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Pieces never handed to a worker are metered here, so that nothing is left out.
    while (true) {
        idle_.wait(lock, [this] { return !recording_; });
        if (waiting_.empty()) break;
        const std::size_t k = waiting_.front().next;
        if (!waiting_.front().pieces[k]) {
            const std::shared_ptr<const AudioBlock> b = waiting_.front().block;
            lock.unlock();
            MeteredRawPiece metered = exporter_.meterPiece(*b, k);
            lock.lock();
            waiting_.front().pieces[k] = std::move(metered);
        }
        recordReady(lock);
    }
}

}  // namespace orv
