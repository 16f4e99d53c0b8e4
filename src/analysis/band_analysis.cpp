#include "analysis/band_analysis.h"

#include <algorithm>
#include <cmath>
#include <exception>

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

constexpr std::size_t kChunkPeriods = 600;             // one minute
constexpr std::size_t kStepSamples = kWaveSampleRate;  // one second
constexpr std::size_t kChunkSamples = kChunkPeriods * kPeriodSamples;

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

}  // namespace

BlockFailure analyseBlock(const AudioBlock& block, const BandAnalysisSettings& s,
                          BlockResult& result, std::string& error) {
    result = BlockResult{};
    result.time = block.time;
    // An incomplete block gives only short-Leq rows.
    const bool rows = s.leqSeconds != 0 && s.bandCount != 0;
    if (block.periodCount() == 0 || (!block.statisticsComplete && !rows)) {
        result.analysed = true;
        return BlockFailure::None;
    }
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
    if (!feedPreRoll(slm, block, s, raw, error)) return BlockFailure::Read;

    // One-minute chunks of whole steps.
    const std::vector<Step> steps = stepsOf(block);
    const float threshold = s.overloadThreshold();
    std::vector<std::uint32_t> overloadFlags;
    std::vector<float> x(std::min<std::size_t>(kChunkSamples, block.sampleCount()));
    for (std::size_t i = 0; i < steps.size();) {
        std::size_t end = i;
        std::size_t periods = 0;
        while (end < steps.size() && periods + steps[end].periods <= kChunkPeriods) {
            periods += steps[end++].periods;
        }
        const std::size_t first = steps[i].firstPeriod;
        if (!readConditioned(block.audio, std::uint64_t{first} * kPeriodSamples,
                             periods * kPeriodSamples, block.marks.data() + first, s, raw, x.data(),
                             error)) {
            return BlockFailure::Read;
        }
        for (; i < end; ++i) {
            const std::size_t n = steps[i].periods * kPeriodSamples;
            const float* data = x.data() + (steps[i].firstPeriod - first) * kPeriodSamples;
            slm.addSamples(data, n, n / 10, s.leqSeconds != 0 ? n : 0);
            if (s.leqSeconds != 0) {
                float peak = 0.0F;
                for (std::size_t k = 0; k < n; ++k) peak = std::max(peak, std::fabs(data[k]));
                overloadFlags.push_back(peak > threshold ? 1U : 0U);
            }
        }
    }

    // Statistics of every band, then the filtered channel.
    const std::size_t percentileCount = s.percentiles.size();
    for (std::uint32_t b = 0; block.statisticsComplete && b < s.bandCount; ++b) {
        BandIntervalResult r = blockDefaults(block, percentileCount);
        slm.getStatistics(b, &r.leq, &r.lmin, &r.lmax, r.percentileLevels.data(), &r.lpeak, nullptr,
                          nullptr);
        result.bands.push_back(std::move(r));
    }
    if (block.statisticsComplete && s.auxFilterType != AuxFilterType::None) {
        BandIntervalResult r = blockDefaults(block, percentileCount);
        slm.getAuxStatistics(&r.leq, &r.lmin, &r.lmax, r.percentileLevels.data(), &r.lpeak, nullptr,
                             nullptr);
        result.bands.push_back(std::move(r));
    }

    // Octave short-Leq rows: the bands' levels, then the filtered channel's. Of an incomplete
    // block only the intervals that its records complete.
    if (rows) {
        std::vector<platform::FileTime> seconds;
        for (const Step& step : steps) seconds.push_back(step.second);
        platform::FileTime last = ~platform::FileTime{0};
        if (!block.statisticsComplete && !platform::systemTimeToFileTime(block.time, last))
            last = 0;
        std::vector<LeqRowSpan> spans = leqRowSpans(s.leqSeconds, seconds, last);
        result.leqRows.resize(spans.size());
        for (std::size_t r = 0; r < spans.size(); ++r) {
            LeqRow& row = result.leqRows[r];
            platform::fileTimeToSystemTime(spans[r].end, row.time);
            row.levels.assign(s.bandCount, 0.0F);
            for (std::size_t k = spans[r].firstStep; k < spans[r].endStep; ++k) {
                row.overload += overloadFlags[k];
            }
        }
        for (std::uint32_t b = 0; b < s.bandCount; ++b) {
            buildLeqRows(b, slm.getShortLeq(b), spans, result.leqRows);
        }
        if (s.auxFilterType != AuxFilterType::None) {
            buildLeqRows(s.bandCount, slm.getAuxShortLeq(), spans, result.leqRows);
        }
        for (LeqRow& row : result.leqRows) {
            SlmLibrary::Dsp::GetPwrdB_I(row.levels.data(), row.levels.size());
        }
    }
    result.analysed = true;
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
