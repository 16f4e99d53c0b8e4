#include "analysis/band_analysis.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "analysis/pre_roll.h"
#include "level_library/dsp.h"
#include "level_library/slm.h"
#include "platform/error_text.h"

namespace orv {
namespace {

// The filter types are the level library's codes of the filtered channel.
static_assert(static_cast<unsigned>(AuxFilterType::LowPass) == SlmLibrary::kLowPass &&
              static_cast<unsigned>(AuxFilterType::HighPass) == SlmLibrary::kHighPass &&
              static_cast<unsigned>(AuxFilterType::BandPass) == SlmLibrary::kBandPass &&
              static_cast<unsigned>(AuxFilterType::BandStop) == SlmLibrary::kBandStop &&
              static_cast<unsigned>(AuxFilterType::AllPass) == SlmLibrary::kAllPass);

constexpr std::size_t kChunkPeriods = 100;             // ten seconds
constexpr std::size_t kStepSamples = kWaveSampleRate;  // one second

std::string readError(const std::string& file, int code) {
    return file + " : " + (code != 0 ? platform::errorText(code) : "unexpected end of file");
}

void setUpMeter(SlmLibrary::Slm& slm, const BandAnalysisSettings& s) {
    if (s.bandCount == 36) {
        slm.initThirdOct(s.octaveTimeWeighting, s.octaveFreqWeighting, 0, 35, kWaveSampleRate, 0);
    } else if (s.bandCount == 12) {
        slm.initFullOct(s.octaveTimeWeighting, s.octaveFreqWeighting, 0, 11, kWaveSampleRate, 0);
    }
    if (s.auxFilterType != AuxFilterType::None) {
        const float corners[2] = {s.auxFreq1, s.auxFreq2};
        slm.initAuxCh(static_cast<unsigned>(s.auxFilterType), corners, s.auxTimeWeighting,
                      s.auxFreqWeighting, kWaveSampleRate);
    }
}

BandIntervalResult blockDefaults(const AudioBlock& block, std::size_t percentileCount) {
    BandIntervalResult r;
    r.battery = block.minBattery;
    r.overload = block.statusFlags;
    r.temperature = block.temperature;
    r.percentileLevels.assign(percentileCount, 0.0F);
    return r;
}

}  // namespace

float calibrationToGain(float calibrationDb) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(0.05F * calibrationDb)));
}

float BandAnalysisSettings::overloadThreshold() const {
    // The range multiplier as the conditioning applies it: 0 or less counts as 1.
    const float range = rangeMultiplier > 0.0F ? rangeMultiplier : 1.0F;
    return 27600.0F * range * calibrationGain;
}

unsigned BandAnalysisSettings::preRollSeconds() const {
    // The slowest warm-up (third-octave 6.3 Hz band) is 2.6 s with F and about 3.4 s with S;
    // an S average also remembers 13 % of what came more than 2 s before.
    const bool slow =
        (bandCount != 0 && octaveTimeWeighting == SlmLibrary::TWeight::S) ||
        (auxFilterType != AuxFilterType::None && auxTimeWeighting == SlmLibrary::TWeight::S);
    return slow ? 8 : 3;
}

namespace {

// One addSamples call: periods of the block that end within the same second of the clock.
struct Step {
    std::size_t firstPeriod = 0;
    std::size_t periods = 0;
    platform::FileTime second = 0;  // end of that second
};

// The block's periods cut into steps: a new step at every whole second of the clock (so that
// the one-second Leqs are the seconds of the audio's own time, whatever gaps the block has),
// at most ten periods each.
std::vector<Step> stepsOf(const AudioBlock& block) {
    std::vector<Step> steps;
    for (std::size_t k = 0; k < block.periodCount(); ++k) {
        const platform::FileTime end = block.periods[k].end;
        const platform::FileTime second = (end + platform::kTicksPerSecond - 1) /
                                          platform::kTicksPerSecond * platform::kTicksPerSecond;
        if (steps.empty() || steps.back().second != second ||
            steps.back().periods * kPeriodSamples == kStepSamples) {
            steps.push_back(Step{k, 0, second});
        }
        ++steps.back().periods;
    }
    return steps;
}

// Reads and conditions `count` samples of `audio` from `first` on; the error names the file.
bool readConditioned(const AudioSpans& audio, std::uint64_t first, std::size_t count,
                     const std::uint32_t* marks, const BandAnalysisSettings& s,
                     std::vector<std::int16_t>& raw, float* out, std::string& error) {
    raw.resize(std::max(raw.size(), count));
    std::string failedFile;
    int code = 0;
    if (!audio.read(first, count, raw.data(), &failedFile, &code)) {
        error = readError(failedFile, code);
        return false;
    }
    SlmLibrary::Slm::preCondition(raw.data(), out, marks, count, s.rangeMultiplier,
                                  s.calibrationGain);
    return true;
}

// Runs the meter over the audio before the block, so that every band's warm-up ends before
// the block's first sample and the block's Leq, extremes and levels cover the same samples:
// the audio just before it (its first run's pre-roll), and where that is shorter than the
// pre-roll the settings need, audio made from the start of what there is (extendBackwards).
bool feedPreRoll(SlmLibrary::Slm& slm, const AudioBlock& block, const BandAnalysisSettings& s,
                 std::vector<std::int16_t>& raw, std::string& error) {
    const std::uint64_t needed = std::uint64_t{s.preRollSeconds()} * kWaveSampleRate;
    const AudioRun& run = block.runs.front();
    const std::uint64_t before = std::min(run.preRoll.samples(), needed);
    const std::uint64_t own =
        before == needed ? 0 : std::min<std::uint64_t>(block.sampleCount(), kExtendSearchSamples);
    std::vector<float> audio(static_cast<std::size_t>(before + own));
    const std::size_t skipPeriods =
        static_cast<std::size_t>((run.preRoll.samples() - before) / kPeriodSamples);
    if (!readConditioned(run.preRoll, run.preRoll.samples() - before,
                         static_cast<std::size_t>(before), run.preRollMarks.data() + skipPeriods, s,
                         raw, audio.data(), error) ||
        !readConditioned(block.audio, 0, static_cast<std::size_t>(own), block.marks.data(), s, raw,
                         audio.data() + before, error)) {
        return false;
    }
    if (before < needed && !audio.empty()) {
        std::vector<float> made(static_cast<std::size_t>(needed - before));
        extendBackwards(audio.data(), audio.size(), made.size(), made.data());
        slm.preRoll(made.data(), made.size());
    }
    if (before > 0) slm.preRoll(audio.data(), static_cast<std::size_t>(before));
    return true;
}

// A later piece's pre-roll: the block's own audio before the piece, which a piece length of
// at least the pre-roll always has.
bool feedPiecePreRoll(SlmLibrary::Slm& slm, const AudioBlock& block, std::size_t firstPeriod,
                      const BandAnalysisSettings& s, std::vector<std::int16_t>& raw,
                      std::string& error) {
    const std::size_t periods = std::min<std::size_t>(firstPeriod, s.preRollSeconds() * 10U);
    std::vector<float> audio(periods * kPeriodSamples);
    const std::size_t from = firstPeriod - periods;
    if (!readConditioned(block.audio, std::uint64_t{from} * kPeriodSamples, audio.size(),
                         block.marks.data() + from, s, raw, audio.data(), error)) {
        return false;
    }
    slm.preRoll(audio.data(), audio.size());
    return true;
}

// The block's steps cut into pieces: [first step, end step) each.
std::vector<std::pair<std::size_t, std::size_t>> piecesOf(const std::vector<Step>& steps,
                                                          const BandAnalysisSettings& s) {
    const std::size_t limit =
        std::max<std::size_t>(s.piecePeriods, std::size_t{s.preRollSeconds()} * 10U + 10U);
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::size_t periods = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (pieces.empty() || periods + steps[i].periods > limit) {
            pieces.emplace_back(i, i);
            periods = 0;
        }
        periods += steps[i].periods;
        pieces.back().second = i + 1;
    }
    return pieces;
}

// An incomplete block gives only short-Leq rows; a block without them nothing.
bool givesShortLeqRows(const BandAnalysisSettings& s) {
    return s.leqSeconds != 0 && s.bandCount != 0;
}
bool givesNothing(const AudioBlock& block, const BandAnalysisSettings& s) {
    return block.periodCount() == 0 || (!block.statisticsComplete && !givesShortLeqRows(s));
}

}  // namespace

std::size_t blockPieceCount(const AudioBlock& block, const BandAnalysisSettings& settings) {
    if (givesNothing(block, settings)) return 1;
    return std::max<std::size_t>(1, piecesOf(stepsOf(block), settings).size());
}

BlockFailure analysePiece(const AudioBlock& block, const BandAnalysisSettings& s, std::size_t piece,
                          PieceResult& result, std::string& error) {
    result = PieceResult{};
    if (givesNothing(block, s)) return BlockFailure::None;
    const std::vector<Step> steps = stepsOf(block);
    const auto pieces = piecesOf(steps, s);
    if (piece >= pieces.size()) return BlockFailure::None;
    SlmLibrary::Slm slm(kWaveSampleRate, 1, kStepSamples);
    try {
        setUpMeter(slm, s);
    } catch (const std::exception& e) {
        error = e.what();
        return BlockFailure::SetUp;
    }
    slm.setPercentiles(s.percentiles);
    slm.resetAll();
    std::vector<std::int16_t> raw;
    const auto [firstStep, endStep] = pieces[piece];
    const std::size_t firstPeriod = steps[firstStep].firstPeriod;
    if (!(firstPeriod == 0 ? feedPreRoll(slm, block, s, raw, error)
                           : feedPiecePreRoll(slm, block, firstPeriod, s, raw, error))) {
        return BlockFailure::Read;
    }

    // Ten-second chunks of whole steps: buffers that stay in cache and cost little to set up.
    const float threshold = s.overloadThreshold();
    const bool shortLeqs = s.leqSeconds != 0;
    std::vector<float> x;
    for (std::size_t i = firstStep; i < endStep;) {
        std::size_t end = i;
        std::size_t periods = 0;
        while (end < endStep && periods + steps[end].periods <= kChunkPeriods) {
            periods += steps[end++].periods;
        }
        const std::size_t first = steps[i].firstPeriod;
        x.resize(std::max(x.size(), periods * kPeriodSamples));
        if (!readConditioned(block.audio, std::uint64_t{first} * kPeriodSamples,
                             periods * kPeriodSamples, block.marks.data() + first, s, raw, x.data(),
                             error)) {
            return BlockFailure::Read;
        }
        for (; i < end; ++i) {
            const std::size_t n = steps[i].periods * kPeriodSamples;
            const float* data = x.data() + (steps[i].firstPeriod - first) * kPeriodSamples;
            slm.addSamples(data, n, n / 10, shortLeqs ? n : 0);
            if (shortLeqs) {
                float peak = 0.0F;
                for (std::size_t k = 0; k < n; ++k) peak = std::max(peak, std::fabs(data[k]));
                result.overloadFlags.push_back(peak > threshold ? 1U : 0U);
            }
        }
    }

    // Every band, then the filtered channel.
    const bool aux = s.auxFilterType != AuxFilterType::None;
    for (std::uint32_t b = 0; block.statisticsComplete && b < s.bandCount; ++b) {
        result.channels.push_back(slm.statistics(b));
    }
    if (block.statisticsComplete && aux) result.channels.push_back(slm.auxStatistics());
    if (givesShortLeqRows(s)) {
        for (std::uint32_t b = 0; b < s.bandCount; ++b)
            result.shortLeqs.push_back(slm.getShortLeq(b));
        if (aux) result.shortLeqs.push_back(slm.getAuxShortLeq());
    }
    return BlockFailure::None;
}

void mergePieces(const AudioBlock& block, const BandAnalysisSettings& s,
                 const std::vector<PieceResult>& pieces, BlockResult& result) {
    result = BlockResult{};
    result.time = block.time;
    result.analysed = true;
    if (givesNothing(block, s) || pieces.empty()) return;

    // Statistics of every band, then the filtered channel, merged in the order of the audio.
    const std::size_t percentileCount = s.percentiles.size();
    for (std::size_t c = 0; c < pieces.front().channels.size(); ++c) {
        SlmLibrary::ChannelStatistics merged;
        for (const PieceResult& p : pieces) merged.merge(p.channels[c]);
        BandIntervalResult r = blockDefaults(block, percentileCount);
        merged.read(s.percentiles, &r.leq, &r.lmin, &r.lmax, r.percentileLevels.data(), &r.lpeak,
                    nullptr, nullptr);
        result.bands.push_back(std::move(r));
    }

    // Octave short-Leq rows: the bands' levels, then the filtered channel's. Of an incomplete
    // block only the intervals that its records complete.
    if (!givesShortLeqRows(s)) return;
    const std::vector<Step> steps = stepsOf(block);
    std::vector<platform::FileTime> seconds;
    for (const Step& step : steps) seconds.push_back(step.second);
    platform::FileTime last = ~platform::FileTime{0};
    if (!block.statisticsComplete && !platform::systemTimeToFileTime(block.time, last)) last = 0;
    std::vector<LeqRowSpan> spans = leqRowSpans(s.leqSeconds, seconds, last);
    std::vector<std::uint32_t> overloadFlags;
    for (const PieceResult& p : pieces) {
        overloadFlags.insert(overloadFlags.end(), p.overloadFlags.begin(), p.overloadFlags.end());
    }
    result.leqRows.resize(spans.size());
    for (std::size_t r = 0; r < spans.size(); ++r) {
        LeqRow& row = result.leqRows[r];
        platform::fileTimeToSystemTime(spans[r].end, row.time);
        row.levels.assign(s.bandCount, 0.0F);
        for (std::size_t k = spans[r].firstStep; k < spans[r].endStep && k < overloadFlags.size();
             ++k) {
            row.overload += overloadFlags[k];
        }
    }
    std::vector<SlmLibrary::Leq> shortLeqs;
    for (std::size_t c = 0; c < pieces.front().shortLeqs.size(); ++c) {
        shortLeqs.clear();
        for (const PieceResult& p : pieces) {
            shortLeqs.insert(shortLeqs.end(), p.shortLeqs[c].begin(), p.shortLeqs[c].end());
        }
        buildLeqRows(c, shortLeqs, spans, result.leqRows);
    }
    for (LeqRow& row : result.leqRows) {
        SlmLibrary::Dsp::GetPwrdB_I(row.levels.data(), row.levels.size());
    }
}

BlockFailure analyseBlock(const AudioBlock& block, const BandAnalysisSettings& s,
                          BlockResult& result, std::string& error) {
    result = BlockResult{};
    const std::size_t count = blockPieceCount(block, s);
    std::vector<PieceResult> pieces(count);
    for (std::size_t p = 0; p < count; ++p) {
        const BlockFailure failure = analysePiece(block, s, p, pieces[p], error);
        if (failure != BlockFailure::None) return failure;
    }
    mergePieces(block, s, pieces, result);
    return BlockFailure::None;
}

std::vector<LeqRowSpan> leqRowSpans(std::uint32_t leqSeconds,
                                    const std::vector<platform::FileTime>& stepSeconds,
                                    platform::FileTime last) {
    std::vector<LeqRowSpan> spans;
    if (leqSeconds == 0) return spans;
    const platform::FileTime length = leqSeconds * platform::kTicksPerSecond;
    for (std::size_t k = 0; k < stepSeconds.size(); ++k) {
        const platform::FileTime end = (stepSeconds[k] + length - 1) / length * length;
        if (end > last) break;
        if (spans.empty() || spans.back().end != end) spans.push_back(LeqRowSpan{k, k, end});
        spans.back().endStep = k + 1;
    }
    return spans;
}

void buildLeqRows(std::size_t bandIndex, const std::vector<SlmLibrary::Leq>& shortLeqs,
                  const std::vector<LeqRowSpan>& spans, std::vector<LeqRow>& rows) {
    for (std::size_t r = 0; r < spans.size() && r < rows.size(); ++r) {
        SlmLibrary::Leq pooled(0.0, 0.0, false);
        for (std::size_t k = spans[r].firstStep; k < spans[r].endStep && k < shortLeqs.size();
             ++k) {
            pooled.add(shortLeqs[k]);
        }
        if (bandIndex < rows[r].levels.size()) {
            rows[r].levels[bandIndex] = pooled.GetLeq();
        } else {
            rows[r].levels.push_back(pooled.GetLeq());
        }
    }
}

}  // namespace orv
