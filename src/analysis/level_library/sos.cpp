/*
 * Builds and runs the filters of the level library: a cascade of up to four second-order sections
 * driven in sixteen-sample blocks by precomputed state-space matrices, optionally keeping every
 * second output; the (1 - z^-2)^n zeros shared by band-pass filters; and groups of up to eight
 * all-pole band lanes. makeIirBlockPlan derives the matrices by running the per-sample recursion
 * in step on unit states and unit inputs, and SosCascade hands them to kernels from kernels().
 * BandZeros carries eight input samples between calls and SosLanes carries its recursion state, so
 * each must be fed one signal in order after reset.
 */
#include "level_library/sos.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace SlmLibrary {
namespace {

constexpr std::size_t kBlock = IirBlockPlan::kBlock;

// One sample through the cascade in transposed direct form II: the definition that the
// block plan reproduces.
double step(const SosList& sos, double* state, double x) {
    // Each section's output becomes the next section's input; state holds two values per section,
    // in section order.
    for (std::size_t k = 0; k < sos.size(); ++k) {
        const Sos& c = sos[k];
        double* s = state + 2 * k;
        const double y = c.b0 * x + s[0];
        s[0] = c.b1 * x - c.a1 * y + s[1];
        s[1] = c.b2 * x - c.a2 * y;
        x = y;
    }
    return x;
}

}  // namespace

// The block matrices, column by column: the response over one block to a unit state and,
// from rest, to a unit input sample.
IirBlockPlan makeIirBlockPlan(const SosList& sos) {
    IirBlockPlan plan{};
    for (std::size_t k = 0; k < sos.size(); ++k) {
        const Sos& c = sos[k];
        const double row[5] = {c.b0, c.b1, c.b2, c.a1, c.a2};
        std::copy(row, row + 5, plan.sos[k]);
    }
    // Since the cascade is linear, a block's outputs and end state are the sum of the response to
    // its start state and the responses to each input sample; each row filled below is one such
    // response. With one section, order is 2: rows of o and p for the two state values, rows of t
    // and q for the sixteen input positions.
    const std::size_t order = 2 * sos.size();
    for (std::size_t k = 0; k < order; ++k) {
        double state[IirBlockPlan::kMaxOrder] = {};
        state[k] = 1.0;
        for (std::size_t j = 0; j < kBlock; ++j) plan.o[k][j] = step(sos, state, 0.0);
        for (std::size_t r = 0; r < order; ++r) plan.p[k][r] = state[r];
    }
    // t[i][j] is output j for a unit sample at position i from rest; it is zero for j < i, which
    // is why zero-filled later inputs in run leave earlier outputs untouched.
    for (std::size_t i = 0; i < kBlock; ++i) {
        double state[IirBlockPlan::kMaxOrder] = {};
        for (std::size_t j = 0; j < kBlock; ++j)
            plan.t[i][j] = step(sos, state, j == i ? 1.0 : 0.0);
        for (std::size_t r = 0; r < order; ++r) plan.q[i][r] = state[r];
    }
    // The odd output columns only (positions 1, 3, ... 15), for processDecimate, which keeps the
    // output ending at input 2k+1.
    for (std::size_t j = 0; j < kBlock / 2; ++j) {
        for (std::size_t k = 0; k < order; ++k) plan.od[k][j] = plan.o[k][2 * j + 1];
        for (std::size_t i = 0; i < kBlock; ++i) plan.td[i][j] = plan.t[i][2 * j + 1];
    }
    // Float copies of every matrix, element by element, for the single-precision kernels.
    auto single = [](const auto& from, auto& to) {
        std::transform(&from[0][0], &from[0][0] + sizeof from / sizeof from[0][0], &to[0][0],
                       [](double v) { return static_cast<float>(v); });
    };
    single(plan.p, plan.pf);
    single(plan.q, plan.qf);
    single(plan.o, plan.of);
    single(plan.t, plan.tf);
    single(plan.od, plan.odf);
    single(plan.td, plan.tdf);
    // Interleaves rows 2m and 2m+1 entry by entry over their first eight entries, so row m of the
    // result reads from[2m][0], from[2m+1][0], from[2m][1], and so on; the number of rows of the
    // result sets how many pairs are taken.
    auto pairs = [](const auto& from, auto& to) {
        for (std::size_t m = 0; m < sizeof to / sizeof to[0]; ++m) {
            for (std::size_t j = 0; j < 8; ++j) {
                to[m][2 * j] = from[2 * m][j];
                to[m][2 * j + 1] = from[2 * m + 1][j];
            }
        }
    };
    pairs(plan.qf, plan.qfPairs);
    pairs(plan.pf, plan.pfPairs);
    pairs(plan.tdf, plan.tdfPairs);
    pairs(plan.odf, plan.odfPairs);
    return plan;
}

SosCascade::SosCascade(const SosList& sos, Precision precision)
    : sections_(sos.size()), single_(precision == Precision::Single) {
    if (sos.size() > 4) throw std::invalid_argument("a cascade has at most four sections");
    // An empty list leaves plan_ null; process and processDecimate then pass samples through
    // without reading it.
    if (!sos.empty()) plan_ = std::make_shared<const IirBlockPlan>(makeIirBlockPlan(sos));
}

void SosCascade::reset() {
    state_.fill(0.0);
    stateF_.fill(0.0F);
    pendingCount_ = 0;
    odd_ = false;
}

template <bool Decimate, typename S>
std::size_t SosCascade::run(Kernel<S> kernel, std::array<S, IirBlockPlan::kMaxOrder>& state,
                            const float* in, std::size_t n, float* out) {
    constexpr std::size_t kStep = Decimate ? 2 : 1;  // inputs per output
    std::size_t written = 0;
    std::size_t pos = 0;
    // An unfinished block, or the start of one: the step on a copy of the state, with the
    // inputs still missing set to zero; the state moves on once the block is complete.
    auto partial = [&](std::size_t take) {
        // from counts the inputs of this block already seen; their outputs were written by an
        // earlier call and are not written again.
        const std::size_t from = pendingCount_;
        std::copy(in + pos, in + pos + take, pending_.begin() + static_cast<std::ptrdiff_t>(from));
        std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(from + take), pending_.end(),
                  0.0F);
        // The step runs on a copy so that a partly filled block leaves the committed state at the
        // block start; rerunning the block with more inputs gives the same earlier outputs.
        alignas(32) std::array<S, IirBlockPlan::kMaxOrder> s = state;
        float y[kBlock];
        kernel(*plan_, s.data(), pending_.data(), 1, y);
        // In decimation the kernel writes one output per pair of inputs into y, so an odd position
        // j maps to y[j / 2].
        for (std::size_t j = from; j < from + take; ++j) {
            if (!Decimate) {
                out[written++] = y[j];
            } else if (j % 2 == 1) {
                out[written++] = y[j / 2];
            }
        }
        pendingCount_ += take;
        pos += take;
        // Only a full block commits its end state. Example: a call of 20 samples from reset runs
        // one whole block, then puts 4 samples into pending_ (pendingCount_ 4); a next call of 20
        // completes that block with 12 samples, commits, and leaves 8 pending.
        if (pendingCount_ == kBlock) {
            state = s;
            pendingCount_ = 0;
        }
    };
    // A pending block is finished first so that blocks stay counted from reset; n may be smaller
    // than what the block lacks.
    if (pendingCount_ > 0) partial(std::min(n, kBlock - pendingCount_));
    // Whole blocks go straight from the input with the committed state, without a copy.
    const std::size_t blocks = (n - pos) / kBlock;
    if (blocks > 0) {
        kernel(*plan_, state.data(), in + pos, blocks, out + written);
        pos += blocks * kBlock;
        written += blocks * kBlock / kStep;
    }
    if (pos < n) partial(n - pos);
    return written;
}

void SosCascade::process(const float* in, float* out, std::size_t n) {
    // Without sections the cascade is the identity.
    if (sections_ == 0) {
        if (out != in) std::copy(in, in + n, out);
        return;
    }
    if (single_) {
        run<false>(kernels().iirF[sections_ - 1], stateF_, in, n, out);
        return;
    }
    run<false>(kernels().iir[sections_ - 1], state_, in, n, out);
}

std::size_t SosCascade::processDecimate(const float* in, std::size_t n, float* out) {
    if (sections_ == 0) {
        std::size_t written = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // odd_ carries the phase across calls, so the kept samples are inputs 1, 3, 5, ...
            // since reset whatever the call lengths.
            if (odd_) out[written++] = in[i];
            odd_ = !odd_;
        }
        return written;
    }
    // The single-precision decimating kernel is one entry for any number of sections, unlike the
    // others, which are indexed by sections_ - 1.
    if (single_) return run<true>(kernels().iirDecimateF, stateF_, in, n, out);
    return run<true>(kernels().iirDecimate[sections_ - 1], state_, in, n, out);
}

BandZeros::BandZeros(unsigned order) : order_(order) {
    if (order > 4) throw std::invalid_argument("band zeros of order 4 at most");
}

template <typename T>
void BandZeros::process(const float* in, std::size_t n, T* out) {
    if (order_ == 0) {
        std::copy(in, in + n, out);
        return;
    }
    const KernelTable& k = kernels();
    auto* const kernel = [&] {
        if constexpr (std::is_same_v<T, float>) {
            return k.zerosF[order_ - 1];
        } else {
            return k.zerosD[order_ - 1];
        }
    }();
    // The first eight outputs read the last samples of the previous call, the others only
    // this call's.
    const std::size_t head = std::min<std::size_t>(n, 8);
    // start holds the previous eight inputs followed by up to eight new ones; the kernel gets a
    // pointer to the first new one and reads up to eight samples behind it, the 2n <= 8 taps of (1
    // - z^-2)^n.
    std::array<float, 16> start{};
    std::copy(last_.begin(), last_.end(), start.begin());
    std::copy(in, in + head, start.begin() + 8);
    kernel(start.data() + 8, head, out);
    // From the ninth output on, the samples behind lie in this call's input.
    if (n > 8) kernel(in + 8, n - 8, out + 8);
    // Keep the last eight samples.
    if (n >= 8) {
        std::copy(in + n - 8, in + n, last_.begin());
    } else {
        // With fewer than eight inputs the kept history shifts: for n = 3 it becomes the last five
        // of the old history followed by the three new samples.
        std::copy(start.begin() + static_cast<std::ptrdiff_t>(n),
                  start.begin() + static_cast<std::ptrdiff_t>(n + 8), last_.begin());
    }
}

template void BandZeros::process<float>(const float*, std::size_t, float*);
template void BandZeros::process<double>(const float*, std::size_t, double*);

template <typename T>
SosLanes<T>::SosLanes(const std::vector<SosList>& sos) {
    // sections_ is the longest lane cascade; lanes with fewer sections keep zero a1 and a2 for the
    // missing ones.
    for (const SosList& s : sos) sections_ = std::max(sections_, s.size());
    if (sections_ > kMaxSections) throw std::invalid_argument("too many sections for a lane");
    coef_.assign(sections_ * 2 * kLaneWidth, T{});
    gain_.assign(kLaneWidth, T{});
    zero_.assign(kLaneWidth, T{});
    state_.assign(sections_ * 2 * kLaneWidth, T{});
    std::vector<unsigned> orders;
    for (std::size_t l = 0; l < kLaneWidth && l < sos.size(); ++l) {
        const SosList& lane = sos[l];
        if (lane.empty()) continue;
        // Numerator: the product of the sections' numerators, which must be g (1 - z^-2)^n.
        std::vector<double> num = {1.0};
        double gain = 1.0;
        for (const Sos& c : lane) {
            gain *= c.b0;
            std::vector<double> next(num.size() + 2, 0.0);
            for (std::size_t i = 0; i < num.size(); ++i) {
                next[i] += num[i];
                next[i + 1] += num[i] * c.b1 / c.b0;
                next[i + 2] += num[i] * c.b2 / c.b0;
            }
            num = next;
        }
        const auto n = static_cast<unsigned>(lane.size());
        double binomial = 1.0;
        // Compares num with the expansion of (1 - z^-2)^n: even powers alternate in sign with
        // binomial magnitudes, odd powers vanish; for n = 2 the expected num is 1, 0, -2, 0, 1.
        // Even coefficients are compared relatively, odd ones absolutely, both at 1e-6.
        for (unsigned j = 0; j <= n; ++j) {
            const double expected = (j % 2 == 0 ? 1.0 : -1.0) * binomial;
            if (std::abs(num[2 * j] - expected) > 1e-6 * std::abs(expected) ||
                (j < n && std::abs(num[2 * j + 1]) > 1e-6)) {
                throw std::invalid_argument("a lane's numerator is not a multiple of (1 - z^-2)^n");
            }
            // C(n, j+1) from C(n, j): for n = 2 the values 1, 2, 1.
            binomial = binomial * (n - j) / (j + 1);
        }
        // Feedback coefficients only; the zeros are left to BandZeros and the gain to the caller.
        for (std::size_t k = 0; k < lane.size(); ++k) {
            coef_[(2 * k) * kLaneWidth + l] = static_cast<T>(lane[k].a1);
            coef_[(2 * k + 1) * kLaneWidth + l] = static_cast<T>(lane[k].a2);
        }
        gain_[l] = static_cast<T>(gain);
        orders.push_back(n);
        zero_[l] = static_cast<T>(n);  // resolved below
    }
    // Empty lanes add no order; when every lane is empty, order_ stays 0 and extra_ false.
    if (orders.empty()) return;
    order_ = *std::min_element(orders.begin(), orders.end());
    const unsigned most = *std::max_element(orders.begin(), orders.end());
    // Example: lanes of 2, 2 and 3 sections give order_ 2, extra_ true and zero_ 1 for the lane of
    // 3; lanes of 2 and 4 are refused.
    if (most > order_ + 1) {
        throw std::invalid_argument("lanes whose numbers of sections differ by more than one");
    }
    extra_ = most != order_;
    for (std::size_t l = 0; l < kLaneWidth; ++l) {
        // zero_ turns from the lane's section count into a flag: 1 only for the lanes with the
        // most sections when counts differ, 0 for every lane when they match and for empty lanes.
        zero_[l] = extra_ && zero_[l] == static_cast<T>(most) ? T{1} : T{0};
    }
}

template <typename T>
void SosLanes<T>::reset() {
    std::fill(state_.begin(), state_.end(), T{});
}

template <typename T>
void SosLanes<T>::process(const T* u, std::size_t n, float* out) {
    // With no sections every frame of every lane reads zero.
    if (sections_ == 0) {
        std::fill(out, out + n * kLaneWidth, 0.0F);
        return;
    }
    const KernelTable& k = kernels();
    if constexpr (std::is_same_v<T, float>) {
        // The zero flags are passed only when some lane needs them, otherwise a null pointer.
        k.lanesF[sections_ - 1](u, n, out, coef_.data(), gain_.data(),
                                extra_ ? zero_.data() : nullptr, state_.data());
    } else {
        k.lanesD[sections_ - 1](u, n, out, coef_.data(), gain_.data(),
                                extra_ ? zero_.data() : nullptr, state_.data());
    }
}

template <typename T>
bool SosLanes<T>::pairsWith(const SosLanes& other) const {
    // Only float groups pair; a double group in processWith always runs the two groups one after
    // the other.
    return std::is_same_v<T, float> && sections_ > 0 && sections_ == other.sections_ && !extra_ &&
           !other.extra_;
}

template <typename T>
void SosLanes<T>::processWith(SosLanes& other, const T* u, std::size_t n, float* out,
                              const T* uOther, std::size_t nOther, float* outOther) {
    if constexpr (std::is_same_v<T, float>) {
        if (pairsWith(other)) {
            const LaneRun a{u, n, out, coef_.data(), gain_.data(), state_.data()};
            const LaneRun b{uOther,
                            nOther,
                            outOther,
                            other.coef_.data(),
                            other.gain_.data(),
                            other.state_.data()};
            kernels().lanesPairF[sections_ - 1](a, b);
            return;
        }
    }
    // The two groups in turn, each on its own state.
    process(u, n, out);
    other.process(uOther, nOther, outOther);
}

template class SosLanes<float>;
template class SosLanes<double>;

}  // namespace SlmLibrary
