/*
 * Implements a one-channel sound level meter at 48000 Hz: samples are frequency weighted, split by
 * an octave or third-octave OctaveFilter, and each group of band outputs feeds a BandLevels that
 * keeps its statistics; an optional auxiliary channel has its own weighting, Butterworth filter
 * and BandLevels. The init calls check their codes, build a Bank or Aux with per-lane settle and
 * prime times, and then call resetAll. preRoll, allowed only before the first addSamples, and
 * addSamples both push audio through processChunk in pieces of at most weighted_.size() samples.
 * Readouts map a band to its group and slot, and give false, empty or zero results when no bank
 * exists or the band lies outside first..last.
 */
#include "level_library/slm.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "level_library/dsp.h"

namespace SlmLibrary {
namespace {

constexpr double kRate = 48000.0;
constexpr double kSettleDb = 40.0;  // filter transient left: 1 % in amplitude, < 0.1 dB
// 2^(kStages-1) = 32, the decimation factor from 48000 Hz down to the 1500 Hz stage; preRoll trims
// its input to a multiple of this.
constexpr std::size_t kDecimationGrid = std::size_t{1} << (OctaveFilter::kStages - 1);
// Audio goes through the meter in pieces of at most 100 ms (a whole number of 10 ms steps of
// every band's statistics): the buffers between the stages stay in the processor's caches.
constexpr std::size_t kPiece = 4800;

// Subnormal numbers in decaying filter states after silence cost a hundred times the
// normal time on x86; flush them to zero while this meter processes, and restore the
// caller's mode afterwards.
class FlushDenormals {
public:
#if defined(__SSE__)
    // Adds the flushing bits to the caller's saved control word; the destructor writes that saved
    // word back unchanged. Without SSE the class is empty and does nothing.
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040U); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

void checkRate(double sampleRate) {
    // Exact comparison: 44100 or 48000.5 throws, as does any other rate.
    if (sampleRate != kRate) {
        throw std::invalid_argument("the level meter runs at 48000 Hz only, not " +
                                    std::to_string(sampleRate) + " Hz");
    }
}

void checkTimeWeighting(unsigned tw) {
    // Impulse is rejected with its own message; only N, F and S pass the second test.
    if (tw == TWeight::I) throw std::invalid_argument("impulse time weighting is not supported");
    if (tw != TWeight::N && tw != TWeight::F && tw != TWeight::S) {
        throw std::invalid_argument("unknown time weighting code " + std::to_string(tw));
    }
}

void checkFrequencyWeighting(unsigned fw) {
    if (fw != FWeight::Z && fw != FWeight::A && fw != FWeight::C) {
        throw std::invalid_argument("unknown frequency weighting code " + std::to_string(fw));
    }
}

// The larger of the time constant and two periods of the lowest frequency; for fm = 8 Hz that is 2
// / 8 = 0.25 s, unless the time constant is longer.
double primeSeconds(unsigned tw, double lowestFrequency) {
    return std::max(TWeight::timeConstant(tw), 2.0 / lowestFrequency);
}

// Rounds to the nearest whole hertz, so 24000.4 prints as "24000 Hz".
std::string hz(double f) { return std::to_string(static_cast<long long>(std::lround(f))) + " Hz"; }

// Butterworth filter of the filtered channel, 4th order per edge.
SosList auxDesign(unsigned type, const float corners[2], double fs) {
    const double nyquist = fs / 2.0;
    // With null corners both frequencies are 0, which inside() rejects, so only the all-pass type
    // accepts null. NaN and infinite corners fail the isfinite test.
    const double f1 = corners != nullptr ? static_cast<double>(corners[0]) : 0.0;
    const double f2 = corners != nullptr ? static_cast<double>(corners[1]) : 0.0;
    auto inside = [&](double f) { return std::isfinite(f) && f > 0.0 && f < nyquist; };
    const Zpk proto = design::butterworthPrototype(4);
    switch (type) {
        case kAllPass:
            return {};
        case kLowPass:
        case kHighPass: {
            if (!inside(f1)) {
                throw std::invalid_argument("filter corner " + hz(f1) + " is outside 0 .. " +
                                            hz(nyquist));
            }
            // Pre-warping makes the analog corner land on f1 once the bilinear transform is
            // applied; low-pass and high-pass read only corners[0].
            const double w = design::prewarp(f1, fs);
            if (type == kLowPass) {
                return design::toSos(design::bilinear(design::lowpassToLowpass(proto, w), fs), 0.0,
                                     fs, 1.0);
            }
            return design::toSos(design::bilinear(design::lowpassToHighpass(proto, w), fs), nyquist,
                                 fs, 1.0);
        }
        case kBandPass:
        case kBandStop: {
            if (!inside(f1) || !inside(f2) || !(f1 < f2)) {
                throw std::invalid_argument("filter corners " + hz(f1) + " .. " + hz(f2) +
                                            " are not 0 < f1 < f2 < " + hz(nyquist));
            }
            const double w1 = design::prewarp(f1, fs);
            const double w2 = design::prewarp(f2, fs);
            // The analog centre is the geometric mean of the pre-warped edges, and the bandwidth
            // is their difference, so both edges map back to f1 and f2.
            const double w0 = std::sqrt(w1 * w2);
            if (type == kBandPass) {
                // Undoes the pre-warp (f = fs/pi * atan(w / 2fs)), turning the analog centre into
                // the digital frequency at which toSos sets the gain to 1.
                const double centre = std::atan(w0 / (2.0 * fs)) * fs / std::numbers::pi;
                return design::toSos(
                    design::bilinear(design::lowpassToBandpass(proto, w0, w2 - w1), fs), centre, fs,
                    1.0);
            }
            // Band-stop takes its gain reference at 0 Hz, where the stop band does not reach.
            return design::toSos(
                design::bilinear(design::lowpassToBandstop(proto, w0, w2 - w1), fs), 0.0, fs, 1.0);
        }
        default:
            throw std::invalid_argument("unknown filter type " + std::to_string(type));
    }
}

}  // namespace

struct Slm::Bank {
    // Hands the bank's groups to their statistics.
    struct Forward : OctaveFilter::Sink {
        Bank* bank = nullptr;
        // Set by processChunk before each filter.process call: false for pre-roll, true for
        // addSamples.
        bool entering = false;
        void onBands(std::size_t group, const float* frames, std::size_t count) override {
            const std::size_t index = bank->slot[group];
            if (bank->filter.groups()[group].width == 1) {
                bank->single[index].process(frames, count, entering);
            } else {
                bank->levels[index].process(frames, count, entering);
            }
        }
    };

    Bank(OctaveFilter::Bank kind, unsigned twCode, unsigned fwCode) : filter(kind), weight(kRate) {
        weight.init(fwCode, kRate);
        tw = twCode;
        fw = fwCode;
    }

    OctaveFilter filter;
    FWeight weight;
    unsigned tw = 0;
    unsigned fw = 0;
    std::vector<BandLevels<kLaneWidth>> levels;  // per group of lanes
    std::vector<BandLevels<1>> single;           // per band on its own
    std::vector<std::size_t> slot;               // per group: its index in levels or single
    // Seconds until a band has settled: weighting transient, plus band filter transient, plus
    // prime time for F and S.
    std::vector<double> settle;                  // warm-up per band, seconds
    Forward sink;

    template <typename F>
    void forEachLevels(F f) {
        // A generic lambda is needed here because levels and single hold different BandLevels
        // widths.
        for (BandLevels<kLaneWidth>& l : levels) f(l);
        for (BandLevels<1>& l : single) f(l);
    }
};

struct Slm::Aux {
    FWeight weight{kRate};
    SosCascade filter;
    unsigned tw = 0;
    unsigned fw = 0;
    BandLevels<1> levels;
    double settle = 0.0;
};

Slm::Slm(double sampleRate, unsigned channels, std::size_t maxBlock)
    : fs_(sampleRate), maxBlock_(maxBlock) {
    checkRate(sampleRate);
    if (channels != 1) throw std::invalid_argument("the level meter takes one channel");
    if (maxBlock == 0) throw std::invalid_argument("the level meter needs a block size");
    // Pieces are at most 4800 samples: maxBlock 1024 gives pieces of 1024, and maxBlock 10000
    // gives 4800. processChunk splits longer inputs, so n may exceed maxBlock.
    weighted_.resize(std::min(maxBlock_, kPiece));
}

Slm::~Slm() = default;
Slm::Slm(Slm&&) noexcept = default;
Slm& Slm::operator=(Slm&&) noexcept = default;

void Slm::initFullOct(unsigned tw, unsigned fw, unsigned first, unsigned last, double sampleRate,
                      unsigned reserved) {
    initBank(OctaveFilter::Bank::Full, tw, fw, first, last, sampleRate, reserved);
}

void Slm::initThirdOct(unsigned tw, unsigned fw, unsigned first, unsigned last, double sampleRate,
                       unsigned reserved) {
    initBank(OctaveFilter::Bank::Third, tw, fw, first, last, sampleRate, reserved);
}

void Slm::initBank(OctaveFilter::Bank kind, unsigned tw, unsigned fw, unsigned first, unsigned last,
                   double sampleRate, unsigned reserved) {
    checkRate(sampleRate);
    checkTimeWeighting(tw);
    checkFrequencyWeighting(fw);
    const unsigned count = OctaveFilter::bandCount(kind);
    // count is 12 or 36; for a third-octave bank, last = 36 throws.
    if (first > last || last >= count) {
        throw std::invalid_argument("bands " + std::to_string(first) + " .. " +
                                    std::to_string(last) + " are not within 0 .. " +
                                    std::to_string(count - 1));
    }
    if (reserved != 0) throw std::invalid_argument("the last band set-up argument must be 0");

    // The new bank replaces bank_ only at the end, so a failed set-up leaves the previous bank in
    // place.
    auto bank = std::make_unique<Bank>(kind, tw, fw);
    const double weightSettle = FWeight::settleSeconds(fw, kRate, kSettleDb);
    bank->settle.resize(count);
    // Settle times are computed for every band, not only first..last, because lanes outside the
    // range are still filtered and set up.
    for (unsigned b = 0; b < count; ++b) {
        const double fm = OctaveFilter::midBandFrequency(kind, b);
        bank->settle[b] = weightSettle + bank->filter.settleSeconds(b, kSettleDb);
        if (tw != TWeight::N) bank->settle[b] += primeSeconds(tw, fm);
    }
    for (std::size_t group = 0; group < bank->filter.groups().size(); ++group) {
        const OctaveFilter::Group& g = bank->filter.groups()[group];
        std::array<BandLevels<kLaneWidth>::LaneSetup, kLaneWidth> lanes{};
        for (std::size_t l = 0; l < g.width; ++l) {
            // Unused lanes (band -1) keep the default LaneSetup.
            if (g.band[l] < 0) continue;
            const auto b = static_cast<unsigned>(g.band[l]);
            // Bands outside first..last share lanes with measured ones, but are marked inactive.
            lanes[l].active = b >= first && b <= last;
            const double fm = OctaveFilter::midBandFrequency(kind, b);
            lanes[l].primeSeconds = tw == TWeight::N ? 0.0 : primeSeconds(tw, fm);
            // The lane's settle time excludes prime time, which is passed separately; the two add
            // up to settle[b].
            lanes[l].settleSeconds = bank->settle[b] - lanes[l].primeSeconds;
            // fm * 10^(0.15/b) = fm * G^(1/(2b)) is the upper band edge: 1000 Hz gives 1413 Hz for
            // octaves and 1122 Hz for thirds.
            const double upperEdge = fm * std::pow(10.0, 0.15 / OctaveFilter::bandsPerOctave(kind));
            // Peak interpolation applies only when the upper edge is within a quarter of the stage
            // rate; the 16 kHz octave at 48000 Hz has its edge at 22.6 kHz, above 12 kHz, so it
            // gets none.
            lanes[l].interpolatePeak = upperEdge <= 0.25 * g.rate;
            lanes[l].upperEdge = upperEdge;
            lanes[l].gain = bank->filter.gain(group, l);
        }
        // A single-band group gets a one-lane BandLevels built from lanes[0].
        if (g.width == 1) {
            bank->slot.push_back(bank->single.size());
            bank->single.emplace_back(tw, g.rate, kRate, std::array{lanes[0]});
        } else {
            bank->slot.push_back(bank->levels.size());
            bank->levels.emplace_back(tw, g.rate, kRate, lanes);
        }
    }
    // Bank lives on the heap, so this pointer stays valid when bank_ or the Slm itself is moved.
    bank->sink.bank = bank.get();
    bank_ = std::move(bank);
    first_ = first;
    last_ = last;
    // resetAll also resets the auxiliary channel and re-enables pre-roll.
    resetAll();
}

void Slm::initAuxCh(unsigned filterType, const float corners[2], unsigned tw, unsigned fw,
                    double sampleRate) {
    checkRate(sampleRate);
    checkTimeWeighting(tw);
    checkFrequencyWeighting(fw);
    const SosList sos = auxDesign(filterType, corners, kRate);
    auto aux = std::make_unique<Aux>();
    aux->weight.init(fw, kRate);
    aux->filter = SosCascade(sos);
    aux->tw = tw;
    aux->fw = fw;
    // For high-pass, band-pass and band-stop, auxDesign has already thrown on null corners, so
    // corners[0] can be read here.
    const double lowest = (filterType == kAllPass || filterType == kLowPass)
                              ? 8.0  // 0.25 s: averages a tone of a few Hz
                              : static_cast<double>(corners[0]);
    std::array<BandLevels<1>::LaneSetup, 1> lane{};
    lane[0].active = true;
    lane[0].primeSeconds = tw == TWeight::N ? 0.0 : primeSeconds(tw, lowest);
    lane[0].settleSeconds =
        FWeight::settleSeconds(fw, kRate, kSettleDb) + design::settleSeconds(sos, kRate, kSettleDb);
    // The reported aux settle time adds prime time to the weighting and filter transients.
    aux->settle = lane[0].settleSeconds + lane[0].primeSeconds;
    aux->levels = BandLevels<1>(tw, kRate, kRate, lane);
    // Sized like weighted_ so a piece of audio always fits.
    auxBuffer_.resize(weighted_.size());
    aux_ = std::move(aux);
    resetAll();
}

void Slm::setPercentiles(const std::vector<float>& percents) { percents_ = percents; }

void Slm::setPercentiles(const std::vector<std::uint32_t>& percents) {
    percents_.assign(percents.begin(), percents.end());
}

void Slm::setPercentiles(std::initializer_list<float> percents) { percents_.assign(percents); }

void Slm::resetAll() {
    if (bank_) {
        bank_->filter.reset();
        bank_->weight.reset();
        bank_->forEachLevels([](auto& l) { l.reset(); });
    }
    if (aux_) {
        aux_->weight.reset();
        aux_->filter.reset();
        aux_->levels.reset();
    }
    // Clearing started_ allows preRoll again, and the pre-roll count starts from zero.
    started_ = false;
    preRollSamples_ = 0;
}

// Clears only statistics; filter and weighting states keep running, so no new settling is needed.
void Slm::resetStatistics() {
    if (bank_) bank_->forEachLevels([](auto& l) { l.resetStatistics(); });
    if (aux_) aux_->levels.resetStatistics();
}

void Slm::preCondition(const std::int16_t* in, float* out, const std::uint32_t* marks,
                       std::size_t count, float rangeMultiplier, float calibrationGain) {
    constexpr std::size_t kPeriod = 4800;
    // One mark per 4800-sample period (100 ms), indexed by start / 4800: count 10000 uses marks
    // 0..2, and the last period holds 400 samples. Null marks pass 0 to periodGain.
    for (std::size_t start = 0; start < count; start += kPeriod) {
        const float gain = periodGain(marks != nullptr ? marks[start / kPeriod] : 0U,
                                      rangeMultiplier, calibrationGain);
        const std::size_t end = std::min(count, start + kPeriod);
        for (std::size_t i = start; i < end; ++i) out[i] = static_cast<float>(in[i]) * gain;
    }
}

void Slm::preRoll(const float* data, std::size_t n) {
    if (started_) throw std::logic_error("pre-roll must come before the first addSamples");
    const FlushDenormals flush;
    // Leading samples are dropped, not trailing ones: n = 1000 skips 8 and processes 992. This
    // keeps the pre-rolled total a multiple of 32.
    const std::size_t skip = n % kDecimationGrid;
    // entering is false, so pre-roll advances filters and statistics without the samples counting
    // as measurement.
    processChunk(data + skip, n - skip, false);
    preRollSamples_ += n - skip;
}

double Slm::preRollSeconds() const { return static_cast<double>(preRollSamples_) / fs_; }

void Slm::addSamples(const float* data, std::size_t n, std::size_t /*unused*/,
                     std::size_t leqSamples) {
    const FlushDenormals flush;
    started_ = true;
    // A non-zero leqSamples brackets this call with beginCall and endCall on every BandLevels;
    // flush runs after every call either way.
    if (leqSamples != 0) {
        if (bank_) bank_->forEachLevels([](auto& l) { l.beginCall(); });
        if (aux_) aux_->levels.beginCall();
    }
    processChunk(data, n, true);
    if (bank_) bank_->forEachLevels([](auto& l) { l.flush(); });
    if (aux_) aux_->levels.flush();
    if (leqSamples != 0) {
        if (bank_) bank_->forEachLevels([](auto& l) { l.endCall(); });
        if (aux_) aux_->levels.endCall();
    }
}

void Slm::processChunk(const float* data, std::size_t n, bool entering) {
    const std::size_t piece = weighted_.size();
    for (std::size_t pos = 0; pos < n; pos += piece) {
        const std::size_t m = std::min(piece, n - pos);
        const float* x = data + pos;
        // Z weighting passes the samples through: the bank reads them where they are.
        const float* weighted = x;
        if (bank_) {
            if (bank_->fw != FWeight::Z) {
                bank_->weight.Process(x, weighted_.data(), m);
                weighted = weighted_.data();
            }
            bank_->sink.entering = entering;
            bank_->filter.process(weighted, m, bank_->sink);
        }
        if (aux_) {
            // The aux channel reuses the bank's weighted samples when both use the same weighting;
            // weighted then still points at weighted_ or at x.
            if (!bank_ || bank_->fw != aux_->fw) {
                aux_->weight.Process(x, auxBuffer_.data(), m);
                weighted = auxBuffer_.data();
            }
            // The filter may run in place when weighted already points at auxBuffer_.
            aux_->filter.process(weighted, auxBuffer_.data(), m);
            aux_->levels.process(auxBuffer_.data(), m, entering);
        }
    }
}

template <std::size_t W>
ChannelStatistics Slm::statisticsOf(const BandLevels<W>& levels, std::size_t lane) {
    double minPower = 0.0;
    double maxPower = 0.0;
    // When extremes reports no level, minPower and maxPower stay 0 and ChannelStatistics is told
    // through any.
    const bool any = levels.extremes(lane, minPower, maxPower);
    return ChannelStatistics(levels.rate(), levels.energy(lane), levels.samples(), any, minPower,
                             maxPower, levels.peak(lane), levels.histogram(lane));
}

bool Slm::getStatistics(unsigned band, float* leq, float* lmin, float* lmax, float* levels,
                        float* lpeak, std::uint64_t* levelCount, double* seconds) const {
    // The same band range check as statistics(), which returns an empty ChannelStatistics instead
    // of false.
    if (!bank_ || band < first_ || band > last_) return false;
    statistics(band).read(percents_, leq, lmin, lmax, levels, lpeak, levelCount, seconds);
    return true;
}

ChannelStatistics Slm::statistics(unsigned band) const {
    if (!bank_ || band < first_ || band > last_) return {};
    const std::size_t group = bank_->filter.groupOf(band);
    const std::size_t slot = bank_->slot[group];
    if (bank_->filter.groups()[group].width == 1) return statisticsOf(bank_->single[slot], 0);
    return statisticsOf(bank_->levels[slot], bank_->filter.laneOf(band));
}

const std::vector<Leq>& Slm::getShortLeq(unsigned band) const {
    // A static empty vector, so the returned reference stays valid for out-of-range bands.
    static const std::vector<Leq> kNone;
    if (!bank_ || band < first_ || band > last_) return kNone;
    const std::size_t group = bank_->filter.groupOf(band);
    const std::size_t slot = bank_->slot[group];
    if (bank_->filter.groups()[group].width == 1) return bank_->single[slot].shortLeqs(0);
    return bank_->levels[slot].shortLeqs(bank_->filter.laneOf(band));
}

double Slm::settlingSeconds(unsigned band) const {
    if (!bank_ || band < first_ || band > last_) return 0.0;
    // settle holds every band, but only bands within first..last are reported.
    return bank_->settle[band];
}

bool Slm::getAuxStatistics(float* leq, float* lmin, float* lmax, float* levels, float* lpeak,
                           std::uint64_t* levelCount, double* seconds) const {
    if (!aux_) return false;
    auxStatistics().read(percents_, leq, lmin, lmax, levels, lpeak, levelCount, seconds);
    return true;
}

ChannelStatistics Slm::auxStatistics() const {
    return aux_ ? statisticsOf(aux_->levels, 0) : ChannelStatistics();
}

const std::vector<Leq>& Slm::getAuxShortLeq() const {
    static const std::vector<Leq> kNone;
    // When no aux channel is set up, the shared static empty vector is returned.
    return aux_ ? aux_->levels.shortLeqs(0) : kNone;
}

double Slm::auxSettlingSeconds() const { return aux_ ? aux_->settle : 0.0; }

}  // namespace SlmLibrary
