#include "level_library/octave_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace SlmLibrary {
namespace {

constexpr double kG = 1.9952623149688795;  // 10^0.3
constexpr unsigned kDoubleStage = OctaveFilter::kStages - 1;
// Frames per lane pass: the output (15 KB) stays in L1, and a chunk of the 48000 Hz stage is
// one 10 ms step of the statistics (fewer, longer kernel calls).
constexpr std::size_t kChunk = 480;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Stage (0..5) of a band: each stage's bands lie below 0.237 of its rate.
unsigned stageOf(OctaveFilter::Bank bank, unsigned band) {
    if (bank == OctaveFilter::Bank::Third) {
        if (band >= 30) return 0;
        return std::min(kDoubleStage, (32U - band) / 3U);
    }
    if (band >= 10) return 0;
    return std::min(kDoubleStage, 10U - band);
}

// Class 1 limits at the breakpoints x (octave exponent) of IEC 61260-1:2014.
struct Breakpoint {
    double x;
    double minDb;
    double maxDb;
};
constexpr Breakpoint kPassBand[] = {
    {0.0, -0.4, 0.4}, {0.125, -0.4, 0.5}, {0.25, -0.4, 0.7}, {0.375, -0.4, 1.4}, {0.5, -0.4, 5.3}};
constexpr Breakpoint kStopBand[] = {
    {0.5, 1.2, kInf}, {1.0, 16.6, kInf}, {2.0, 40.5, kInf}, {3.0, 60.0, kInf}, {4.0, 70.0, kInf}};

double omegaOf(unsigned b, double x) {
    return 1.0 + (std::pow(kG, 1.0 / (2.0 * b)) - 1.0) / (std::pow(kG, 0.5) - 1.0) *
                     (std::pow(kG, x) - 1.0);
}

// The normalised frequencies of the mask's breakpoints for b bands per octave (1 or 3), taken
// once: the dense mask checks of the design ask for limits thousands of times.
struct MaskOmegas {
    std::array<double, std::size(kPassBand)> pass;
    std::array<double, std::size(kStopBand)> stop;
};
const MaskOmegas& maskOmegas(unsigned b) {
    static const auto make = [](unsigned bands) {
        MaskOmegas m{};
        for (std::size_t i = 0; i < m.pass.size(); ++i) m.pass[i] = omegaOf(bands, kPassBand[i].x);
        for (std::size_t i = 0; i < m.stop.size(); ++i) m.stop[i] = omegaOf(bands, kStopBand[i].x);
        return m;
    };
    static const MaskOmegas kOctave = make(1);
    static const MaskOmegas kThird = make(3);
    return b == 1 ? kOctave : kThird;
}

template <std::size_t N>
OctaveFilter::Limits interpolate(const Breakpoint (&table)[N], const std::array<double, N>& o,
                                 double omega) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (omega <= o[i + 1]) {
            const double t = std::log(omega / o[i]) / std::log(o[i + 1] / o[i]);
            const double lo = table[i].minDb + t * (table[i + 1].minDb - table[i].minDb);
            const double hi = std::isinf(table[i].maxDb)
                                  ? kInf
                                  : table[i].maxDb + t * (table[i + 1].maxDb - table[i].maxDb);
            return {lo, hi};
        }
    }
    return {table[N - 1].minDb, table[N - 1].maxDb};
}

SosList designBand(OctaveFilter::Bank bank, unsigned band, int order, double rate) {
    const unsigned b = OctaveFilter::bandsPerOctave(bank);
    const double fm = OctaveFilter::midBandFrequency(bank, band);
    const double f1 = fm * std::pow(kG, -1.0 / (2.0 * b));
    const double f2 = fm * std::pow(kG, 1.0 / (2.0 * b));
    const double w1 = design::prewarp(f1, rate);
    const double w2 = design::prewarp(f2, rate);
    const Zpk analog =
        design::lowpassToBandpass(design::butterworthPrototype(order), std::sqrt(w1 * w2), w2 - w1);
    return design::toSos(design::bilinear(analog, rate), fm, rate, 1.0);
}

// True when the band filter alone stays inside the class 1 mask up to the stage's Nyquist
// frequency (dense check, both sides of fm).
bool insideMask(OctaveFilter::Bank bank, unsigned band, const SosList& sos, double rate) {
    const double fm = OctaveFilter::midBandFrequency(bank, band);
    for (int i = -400; i <= 400; ++i) {
        const double omega = std::pow(6.0, i / 400.0);
        const double f = fm * omega;
        if (f >= 0.499 * rate) break;
        const OctaveFilter::Limits lim = OctaveFilter::class1Limits(bank, omega);
        const double att = -design::magnitudeDb(sos, f, rate);
        if (att < lim.minAttenuationDb + 0.05 || att > lim.maxAttenuationDb - 0.05) return false;
    }
    return true;
}

}  // namespace

// Read-only design shared by every bank of the same kind: made once, never changed.
struct OctaveFilter::Design {
    std::vector<SosList> bandSos;     // per band, at its stage rate
    std::vector<unsigned> bandStage;  // per band
    SosList antiAlias;                // normalised to the stage rate (same at every stage)
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf;
    std::vector<std::size_t> laneOf;
};

const OctaveFilter::Design& OctaveFilter::design(Bank bank, bool singles) {
    auto make = [](Bank k, bool alone) {
        Design d;
        const unsigned count = bandCount(k);
        // Anti-alias: pass band to 0.118 fs, stop band from 0.25 fs, designed at unit rate.
        const double rate = 1.0;
        const Zpk proto = design::chebyshev2Prototype(8, 80.0);
        d.antiAlias = design::toSos(
            design::bilinear(design::lowpassToLowpass(proto, design::prewarp(0.25, rate)), rate),
            0.0, rate, 1.0);
        for (unsigned band = 0; band < count; ++band) {
            const unsigned stage = stageOf(k, band);
            const double stageRate = kSampleRate / std::pow(2.0, stage);
            SosList sos = designBand(k, band, 3, stageRate);
            if (!insideMask(k, band, sos, stageRate)) sos = designBand(k, band, 4, stageRate);
            d.bandSos.push_back(sos);
            d.bandStage.push_back(stage);
        }
        d.groupOf.resize(count);
        d.laneOf.resize(count);
        for (unsigned stage = 0; stage < kStages; ++stage) {
            std::vector<unsigned> members;
            for (unsigned band = 0; band < count; ++band) {
                if (d.bandStage[band] == stage) members.push_back(band);
            }
            if (alone && stage != kDoubleStage && members.size() <= 2) {
                // One or two bands: each on its own.
                for (const unsigned band : members) {
                    Group group;
                    group.stage = stage;
                    group.rate = kSampleRate / std::pow(2.0, stage);
                    group.width = 1;
                    group.band.fill(-1);
                    group.band[0] = static_cast<int>(band);
                    d.groupOf[band] = d.groups.size();
                    d.laneOf[band] = 0;
                    d.groups.push_back(group);
                }
                continue;
            }
            const std::size_t groups = (members.size() + kLaneWidth - 1) / kLaneWidth;
            for (std::size_t g = 0; g < groups; ++g) {
                Group group;
                group.stage = stage;
                group.rate = kSampleRate / std::pow(2.0, stage);
                group.band.fill(-1);
                // Spread evenly over the groups of the stage.
                const std::size_t begin = g * members.size() / groups;
                const std::size_t end = (g + 1) * members.size() / groups;
                for (std::size_t i = begin; i < end; ++i) {
                    group.band[i - begin] = static_cast<int>(members[i]);
                    d.groupOf[members[i]] = d.groups.size();
                    d.laneOf[members[i]] = i - begin;
                }
                d.groups.push_back(group);
            }
        }
        return d;
    };
    // Each made at first use (a process uses one kernel table, so one of each pair).
    if (bank == Bank::Full) {
        if (singles) {
            static const Design kFullSingles = make(Bank::Full, true);
            return kFullSingles;
        }
        static const Design kFull = make(Bank::Full, false);
        return kFull;
    }
    if (singles) {
        static const Design kThirdSingles = make(Bank::Third, true);
        return kThirdSingles;
    }
    static const Design kThird = make(Bank::Third, false);
    return kThird;
}

const char* OctaveFilter::bandName(Bank bank, unsigned band) {
    return bank == Bank::Full ? getFullName(band) : getThirdName(band);
}

unsigned OctaveFilter::bandCount(Bank bank) {
    return bank == Bank::Full ? static_cast<unsigned>(kFullOctaveBandCount)
                              : static_cast<unsigned>(kThirdOctaveBandCount);
}

double OctaveFilter::midBandFrequency(Bank bank, unsigned band) {
    // Band 0 is 8 Hz (x = -7) for octaves, 6.3 Hz (x = -22) for third octaves.
    const double x =
        bank == Bank::Full ? static_cast<double>(band) - 7.0 : static_cast<double>(band) - 22.0;
    return 1000.0 * std::pow(kG, x / bandsPerOctave(bank));
}

OctaveFilter::Limits OctaveFilter::class1Limits(Bank bank, double omega) {
    const MaskOmegas& o = maskOmegas(bandsPerOctave(bank));
    if (omega < 1.0) omega = 1.0 / omega;
    const double edge = o.pass.back();  // x = 0.5, where the stop band begins
    if (std::abs(omega - edge) <= 1e-12 * edge) {
        return {kStopBand[0].minDb, kPassBand[4].maxDb};
    }
    return omega < edge ? interpolate(kPassBand, o.pass, omega)
                        : interpolate(kStopBand, o.stop, omega);
}

std::vector<double> OctaveFilter::maskBreakpoints(Bank bank) {
    const unsigned b = bandsPerOctave(bank);
    std::vector<double> out;
    for (const Breakpoint& p : kPassBand) out.push_back(omegaOf(b, p.x));
    for (std::size_t i = 1; i < std::size(kStopBand); ++i)
        out.push_back(omegaOf(b, kStopBand[i].x));
    return out;
}

OctaveFilter::OctaveFilter(Bank bank) : bank_(bank), design_(&design(bank, kernels().singleBands)) {
    // The anti-alias filters decimate in single precision: their poles stay well inside the
    // unit circle, and the rounding noise stays near that of the float samples between the
    // stages. Copies share one set of block matrices.
    const SosCascade antiAlias(design_->antiAlias, SosCascade::Precision::Single);
    antiAlias_.assign(kStages - 1, antiAlias);
    zeros_.resize(kStages);
    // The zeros of a stage whose bands run on their own: the fewest sections of a band.
    std::array<unsigned, kStages> singleOrder{};
    for (const Group& g : design_->groups) {
        if (g.width != 1) continue;
        const auto sections =
            static_cast<unsigned>(design_->bandSos[static_cast<std::size_t>(g.band[0])].size());
        unsigned& order = singleOrder[g.stage];
        order = order == 0 ? sections : std::min(order, sections);
    }
    for (const Group& g : design_->groups) {
        if (g.width == 1) {
            // The band's all-pole sections behind the stage's zeros, in single precision: the
            // zeros, computed in double precision, take the signal far below the band down
            // before any float rounding (a tone in the stop band reads as with the lanes).
            const SosList& band = design_->bandSos[static_cast<std::size_t>(g.band[0])];
            const unsigned order = singleOrder[g.stage];
            if (band.size() > order + 1) {
                throw std::logic_error("bands of a stage whose sections differ by more than one");
            }
            double gain = 1.0;
            SosList poles;
            for (const Sos& c : band) {
                gain *= c.b0;
                poles.push_back(Sos{1.0, 0.0, 0.0, c.a1, c.a2});
            }
            poles.back().b0 = gain;
            if (band.size() > order) poles.back().b2 = -gain;  // the remaining (1 - z^-2)
            single_.emplace_back(poles, SosCascade::Precision::Single);
            lanesF_.emplace_back();
            lanesD_.emplace_back();
            if (zeros_[g.stage].zeros.order() == 0) zeros_[g.stage].zeros = BandZeros(order);
            continue;
        }
        single_.emplace_back();
        std::vector<SosList> lanes(kLaneWidth);
        for (std::size_t l = 0; l < kLaneWidth; ++l) {
            if (g.band[l] >= 0) lanes[l] = design_->bandSos[static_cast<std::size_t>(g.band[l])];
        }
        unsigned order = 0;
        if (g.stage == kDoubleStage) {
            lanesD_.emplace_back(lanes);
            lanesF_.emplace_back();
            order = lanesD_.back().order();
        } else {
            lanesF_.emplace_back(lanes);
            lanesD_.emplace_back();
            order = lanesF_.back().order();
        }
        // Every group of a stage reads the same zero order (all bands of a stage but the ones
        // next to Nyquist have the same number of sections).
        StageZeros& z = zeros_[g.stage];
        if (z.zeros.order() == 0) z.zeros = BandZeros(order);
        if (z.zeros.order() != order) {
            throw std::logic_error("the groups of a stage read different zero orders");
        }
    }
    for (unsigned s = 0; s < kStages; ++s) {
        StageZeros& z = zeros_[s];
        if (singleOrder[s] != 0 && z.zeros.order() != singleOrder[s]) {
            throw std::logic_error("the groups of a stage read different zero orders");
        }
        if (s == kDoubleStage) {
            z.outD.resize(kChunk);
        } else {
            z.outF.resize(kChunk);
        }
    }
    stageBuffers_.resize(kStages);
    frames_.resize(kChunk * kLaneWidth);
    framesNext_.resize(kChunk / 2 * kLaneWidth);
    // Stages with one group of float lanes each whose lanes can run together: in pairs.
    pairs_.fill(kNoGroup);
    auto onlyGroup = [&](unsigned s) {
        std::size_t found = kNoGroup;
        for (std::size_t g = 0; g < design_->groups.size(); ++g) {
            if (design_->groups[g].stage != s) continue;
            if (found != kNoGroup || design_->groups[g].width == 1) return kNoGroup;
            found = g;
        }
        return found;
    };
    for (unsigned s = 0; s + 1 < kDoubleStage; ++s) {
        const std::size_t g = onlyGroup(s);
        const std::size_t gNext = onlyGroup(s + 1);
        if (g != kNoGroup && gNext != kNoGroup && lanesF_[g].pairsWith(lanesF_[gNext])) {
            pairs_[s] = g;
            pairs_[s + 1] = gNext;
            ++s;
        }
    }
}

OctaveFilter::~OctaveFilter() = default;
OctaveFilter::OctaveFilter(OctaveFilter&&) noexcept = default;
OctaveFilter& OctaveFilter::operator=(OctaveFilter&&) noexcept = default;

const std::vector<OctaveFilter::Group>& OctaveFilter::groups() const { return design_->groups; }
std::size_t OctaveFilter::groupOf(unsigned band) const { return design_->groupOf.at(band); }
std::size_t OctaveFilter::laneOf(unsigned band) const { return design_->laneOf.at(band); }

double OctaveFilter::gain(std::size_t group, std::size_t lane) const {
    const Group& g = design_->groups.at(group);
    if (g.width == 1) return 1.0;
    return g.stage == kDoubleStage ? lanesD_[group].gain(lane)
                                   : static_cast<double>(lanesF_[group].gain(lane));
}

double OctaveFilter::settleSeconds(unsigned band, double decayDb) const {
    const unsigned stage = design_->bandStage.at(band);
    double t = 0.0;
    for (unsigned s = 0; s < stage; ++s) {
        t += design::settleSeconds(design_->antiAlias, kSampleRate / std::pow(2.0, s), decayDb);
    }
    return t + design::settleSeconds(design_->bandSos[band], kSampleRate / std::pow(2.0, stage),
                                     decayDb);
}

double OctaveFilter::designResponseDb(unsigned band, double f) const {
    const unsigned stage = design_->bandStage.at(band);
    double db = design::magnitudeDb(design_->bandSos[band], f, kSampleRate / std::pow(2.0, stage));
    for (unsigned s = 0; s < stage; ++s) {
        db += design::magnitudeDb(design_->antiAlias, f / (kSampleRate / std::pow(2.0, s)), 1.0);
    }
    return db;
}

void OctaveFilter::reset() {
    for (SosCascade& a : antiAlias_) a.reset();
    for (SosLanes<float>& l : lanesF_) l.reset();
    for (SosLanes<double>& l : lanesD_) l.reset();
    for (SosCascade& c : single_) c.reset();
    for (StageZeros& z : zeros_) z.zeros.reset();
}

void OctaveFilter::process(const float* in, std::size_t n, Sink& sink) {
    // The signal of every stage first (each decimation needs only the stage above), so that
    // the bands of two stages can run at once.
    std::array<const float*, kStages> stageIn{};
    std::array<std::size_t, kStages> count{};
    stageIn[0] = in;
    count[0] = n;
    for (unsigned s = 0; s + 1 < kStages; ++s) {
        std::vector<float>& next = stageBuffers_[s + 1];
        if (next.size() < count[s] / 2 + 1) next.resize(count[s] / 2 + 1);
        count[s + 1] =
            count[s] > 0 ? antiAlias_[s].processDecimate(stageIn[s], count[s], next.data()) : 0;
        stageIn[s + 1] = next.data();
    }
    for (unsigned s = 0; s < kStages;) {
        if (pairs_[s] == kNoGroup) {
            processStage(s, stageIn[s], count[s], sink);
            ++s;
        } else {
            processPair(s, stageIn[s], count[s], stageIn[s + 1], count[s + 1], sink);
            s += 2;
        }
    }
}

void OctaveFilter::processStage(unsigned s, const float* in, std::size_t count, Sink& sink) {
    const std::vector<Group>& groups = design_->groups;
    StageZeros& z = zeros_[s];
    for (std::size_t pos = 0; pos < count; pos += kChunk) {
        const std::size_t m = std::min(kChunk, count - pos);
        if (s == kDoubleStage) {
            z.zeros.process(in + pos, m, z.outD.data());
        } else {
            z.zeros.process(in + pos, m, z.outF.data());
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].stage != s) continue;
            if (groups[g].width == 1) {
                single_[g].process(z.outF.data(), frames_.data(), m);
            } else if (s == kDoubleStage) {
                lanesD_[g].process(z.outD.data(), m, frames_.data());
            } else {
                lanesF_[g].process(z.outF.data(), m, frames_.data());
            }
            sink.onBands(g, frames_.data(), m);
        }
    }
}

void OctaveFilter::processPair(unsigned s, const float* in, std::size_t count, const float* inNext,
                               std::size_t countNext, Sink& sink) {
    // Stage s + 1 runs at half the rate: chunks of half the length keep the two in step.
    const std::size_t g = pairs_[s];
    const std::size_t gNext = pairs_[s + 1];
    StageZeros& z = zeros_[s];
    StageZeros& zNext = zeros_[s + 1];
    for (std::size_t pos = 0, posNext = 0; pos < count || posNext < countNext;) {
        const std::size_t m = std::min(kChunk, count - pos);
        const std::size_t mNext = std::min(kChunk / 2, countNext - posNext);
        z.zeros.process(in + pos, m, z.outF.data());
        zNext.zeros.process(inNext + posNext, mNext, zNext.outF.data());
        lanesF_[g].processWith(lanesF_[gNext], z.outF.data(), m, frames_.data(), zNext.outF.data(),
                               mNext, framesNext_.data());
        if (m > 0) sink.onBands(g, frames_.data(), m);
        if (mNext > 0) sink.onBands(gNext, framesNext_.data(), mNext);
        pos += m;
        posNext += mNext;
    }
}

namespace {

// sin and cos of step * i for i = 0, 1, 2, ... by rotation, restarted from the C library's
// values every 1024 samples so that rounding cannot build up. Two library calls per sample
// would cost more than the filtering (several times more with some C libraries).
class Oscillator {
public:
    explicit Oscillator(double step)
        : step_(step), cosStep_(std::cos(step)), sinStep_(std::sin(step)) {}
    // Moves to sample i (called with i = 0, 1, 2, ... in turn).
    void advance(std::size_t i) {
        if (i % 1024 == 0) {
            sin_ = std::sin(step_ * static_cast<double>(i));
            cos_ = std::cos(step_ * static_cast<double>(i));
        } else {
            const double s = sin_ * cosStep_ + cos_ * sinStep_;
            cos_ = cos_ * cosStep_ - sin_ * sinStep_;
            sin_ = s;
        }
    }
    double sin() const { return sin_; }
    double cos() const { return cos_; }

private:
    double step_;
    double cosStep_;
    double sinStep_;
    double sin_ = 0.0;
    double cos_ = 1.0;
};

// Mean square of each band over a window, after a settling time.
class ToneSink : public OctaveFilter::Sink {
public:
    ToneSink(const OctaveFilter& bank, std::size_t inputStart)
        : bank_(bank),
          start_(inputStart),
          sums_(OctaveFilter::bandCount(bank.bank()), 0.0),
          counts_(sums_.size(), 0),
          seen_(bank.groups().size(), 0) {
        for (std::size_t g = 0; g < bank.groups().size(); ++g) {
            for (std::size_t l = 0; l < bank.groups()[g].width; ++l) {
                gains_[g][l] = bank.gain(g, l);
            }
        }
    }
    void onBands(std::size_t group, const float* frames, std::size_t count) override {
        const OctaveFilter::Group& g = bank_.groups()[group];
        const std::size_t factor = std::size_t{1} << g.stage;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t inputIndex = (seen_[group] + i + 1) * factor;
            if (inputIndex <= start_) continue;
            for (std::size_t l = 0; l < g.width; ++l) {
                if (g.band[l] < 0) continue;
                const double v = frames[i * g.width + l] * gains_[group][l];
                sums_[static_cast<std::size_t>(g.band[l])] += v * v;
                ++counts_[static_cast<std::size_t>(g.band[l])];
            }
        }
        seen_[group] += count;
    }
    double meanSquare(unsigned band) const {
        return sums_[band] / static_cast<double>(counts_[band]);
    }

private:
    const OctaveFilter& bank_;
    std::size_t start_;
    std::vector<double> sums_;
    std::vector<std::size_t> counts_;
    std::vector<std::size_t> seen_;
    std::vector<std::array<double, kLaneWidth>> gains_ =
        std::vector<std::array<double, kLaneWidth>>(bank_.groups().size());
};

}  // namespace

std::vector<double> OctaveFilter::toneResponseDb(Bank bank, double f, double settleSeconds,
                                                 double measureSeconds) {
    OctaveFilter filter(bank);
    const auto fade = static_cast<std::size_t>(std::lround(0.5 * settleSeconds * kSampleRate));
    const auto settle = static_cast<std::size_t>(std::lround(settleSeconds * kSampleRate));
    // Whole periods of the tone, rounded to the 1500 Hz grid of the slowest stage.
    const double periods = std::ceil(measureSeconds * f);
    const std::size_t grid = std::size_t{1} << kDoubleStage;
    const std::size_t measure = std::max<std::size_t>(
        grid, static_cast<std::size_t>(std::lround(periods * kSampleRate / f / grid)) * grid);
    // The tone goes through the bank in pieces, so no buffer of the whole signal is needed.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const std::size_t total = settle + measure;
    std::vector<float> x(std::min(total, kPiece));
    Oscillator tone(2.0 * std::numbers::pi * f / kSampleRate);
    Oscillator fadeIn(std::numbers::pi / static_cast<double>(std::max<std::size_t>(fade, 1)));
    ToneSink sink(filter, settle);
    for (std::size_t at = 0; at < total; at += x.size()) {
        const std::size_t n = std::min(x.size(), total - at);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = at + k;
            tone.advance(i);
            double gain = 1.0;
            if (i < fade) {
                fadeIn.advance(i);
                gain = 0.5 - 0.5 * fadeIn.cos();
            }
            x[k] = static_cast<float>(gain * tone.sin());
        }
        filter.process(x.data(), n, sink);
    }
    std::vector<double> out(bandCount(bank));
    for (unsigned b = 0; b < out.size(); ++b) out[b] = 10.0 * std::log10(sink.meanSquare(b) / 0.5);
    return out;
}

}  // namespace SlmLibrary
