#include "analysis/raw_level_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "level_library/dsp.h"
#include "level_library/fweight.h"
#include "level_library/kernels.h"
#include "level_library/tweight.h"

namespace orv {
namespace {

// A stretch's start is primed with its first seconds played backwards.
constexpr std::size_t kPrimeSamples = 2 * kWaveSampleRate;
// Calls of kLanesFromPerLane periods per lane or more run as one stretch per lane (kWarmPeriods
// of them twice).
constexpr std::size_t kWarmPeriods = RawLevelMeter::kWarmPeriods;
constexpr std::size_t kLanesFromPerLane = 10;
// Per period and lane: A energy, C energy, A and C weighted sums of squares.
constexpr std::size_t kSums = 4;

// y = x + n1 x[-1] + n2 x[-2] - d1 y[-1] - d2 y[-2]: a section with its numerator divided by
// its leading coefficient.
struct Section {
    double n1 = 0.0, n2 = 0.0, d1 = 0.0, d2 = 0.0;
};

// The sections of both weightings. The first two have their zeros at 0 Hz (numerators
// 1 - 2 z^-1 + z^-2 once divided), so their inputs are second differences.
struct Weighting {
    Section low;          // 20.6 Hz, A and C
    Section mid;          // 107.7 Hz and 737.9 Hz, A
    Section highA;        // 12194 Hz, A
    Section highC;        // 12194 Hz, C
    double gainA2 = 0.0;  // the squares of the products of the leading coefficients
    double gainC2 = 0.0;
    double alpha = 0.0;       // time weighting F: y += alpha (x - y) per sample
    double keep = 0.0;        // 1 - alpha
    double keepPeriod = 0.0;  // (1 - alpha) ^ kPeriodSamples
};

Section normalized(const SlmLibrary::Sos& s, double& gain) {
    gain *= s.b0;
    return {s.b1 / s.b0, s.b2 / s.b0, s.a1, s.a2};
}

bool same(const SlmLibrary::Sos& a, const SlmLibrary::Sos& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

Weighting design() {
    using SlmLibrary::FWeight;
    const double rate = kWaveSampleRate;
    const SlmLibrary::SosList a = FWeight::sections(FWeight::A, rate);
    const SlmLibrary::SosList c = FWeight::sections(FWeight::C, rate);
    Weighting w;
    double gainA = 1.0, gainC = 1.0, shared = 1.0;
    if (a.size() == 3 && c.size() == 2 && same(a[0], c[0])) {
        w.low = normalized(a[0], shared);
        w.mid = normalized(a[1], gainA);
        w.highA = normalized(a[2], gainA);
        w.highC = normalized(c[1], gainC);
    }
    const auto zerosAtDc = [](const Section& s) { return s.n1 == -2.0 && s.n2 == 1.0; };
    if (!zerosAtDc(w.low) || !zerosAtDc(w.mid)) {
        throw std::logic_error("the A and C weightings have another structure than metered");
    }
    gainA *= shared;
    gainC *= shared;
    w.gainA2 = gainA * gainA;
    w.gainC2 = gainC * gainC;
    const double samplesPerTau = SlmLibrary::TWeight::timeConstant(SlmLibrary::TWeight::F) * rate;
    w.alpha = -std::expm1(-1.0 / samplesPerTau);
    w.keep = std::exp(-1.0 / samplesPerTau);
    w.keepPeriod = std::exp(-static_cast<double>(kPeriodSamples) / samplesPerTau);
    return w;
}

const Weighting& weighting() {
    static const Weighting kWeighting = design();
    return kWeighting;
}

// The state of the sections (RawLevelMeter keeps it as doubles, kStateSize of them): the
// last input and first difference of x, the last outputs of the 20.6 Hz section u and their
// difference, of A's middle section v and of the A and C outputs (before their gains).
enum StateIndex : std::size_t { X1, DX1, U1, DU1, U2, V1, V2, A1, A2, C1, C2, kStateCount };
static_assert(kStateCount == RawLevelMeter::kStateSize);

// One sample through the sections (to prime the meter): a and c are the A and C outputs before
// their gains. (The lanes below run the same sections, the 12194 Hz ones in single precision.)
void step(const Weighting& w, double* r, double x, double& a, double& c) {
    const double dx = x - r[X1];
    const double u = (dx - r[DX1]) - w.low.d2 * r[U2] - w.low.d1 * r[U1];
    const double du = u - r[U1];
    const double v = (du - r[DU1]) - w.mid.d2 * r[V2] - w.mid.d1 * r[V1];
    const Section& ha = w.highA;
    a = v + ha.n1 * r[V1] + ha.n2 * r[V2] - ha.d2 * r[A2] - ha.d1 * r[A1];
    const Section& hc = w.highC;
    c = u + hc.n1 * r[U1] + hc.n2 * r[U2] - hc.d2 * r[C2] - hc.d1 * r[C1];
    r[X1] = x;
    r[DX1] = dx;
    r[DU1] = du;
    r[U2] = r[U1];
    r[U1] = u;
    r[V2] = r[V1];
    r[V1] = v;
    r[A2] = r[A1];
    r[A1] = a;
    r[C2] = r[C1];
    r[C1] = c;
}

// Vectors of L lanes (four, or eight with AVX-512): doubles, floats, and the A and C values of
// the lanes side by side in floats.
template <std::size_t L>
struct LaneTypes;
template <>
struct LaneTypes<4> {
    typedef double D __attribute__((vector_size(32)));
    typedef float F __attribute__((vector_size(16)));
    typedef short S __attribute__((vector_size(8)));
    typedef float AC __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<8> {
    typedef double D __attribute__((vector_size(64)));
    typedef float F __attribute__((vector_size(32)));
    typedef short S __attribute__((vector_size(16)));
    typedef float AC __attribute__((vector_size(64)));
};

// The samples the lanes read: floats as they are, or 16-bit samples each times the gain of its
// period in single precision (as Slm::preCondition conditions them).
struct FloatSamples {
    const float* x;
};
struct GainedSamples {
    const std::int16_t* raw;
    const float* gains;  // per period
};
#define ORV_SHUFFLE __builtin_shufflevector

// The weights of the squares of a piece of kPiece samples in the time weighting at its end:
// keep ^ (kPiece - 1 - i).
constexpr std::size_t kPiece = 240;
static_assert(kPeriodSamples % kPiece == 0 && kPiece % 8 == 0);
struct PieceWeights {
    float w[kPiece];
    double keepPiece;  // keep ^ kPiece
};

const PieceWeights& pieceWeights() {
    static const PieceWeights kWeights = [] {
        PieceWeights p{};
        double k = 1.0;
        for (std::size_t i = kPiece; i-- > 0;) {
            p.w[i] = static_cast<float>(k);
            k *= weighting().keep;
        }
        p.keepPiece = k;
        return p;
    }();
    return kWeights;
}

// L lanes side by side, lane k reading x + from[k], `periods` periods each; r: the state
// (kStateCount vectors); per period sums[kSums * L] (quantity by quantity, lane by lane).
// The weighted sums of the lanes after the first (of every lane with `warmFirst`) start from
// zero after kWarmPeriods periods. The filters run a piece at a time into a buffer, the sums of
// squares follow from it (each loop keeps its values in registers); the squares are summed in
// single precision over a piece, in double precision over a period. The 12194 Hz sections of A
// (elements 0 .. L - 1) and C (L .. 2L - 1) share one vector: single precision suffices for poles
// this far from z = 1 (0.2).
template <std::size_t L, typename Samples>
[[gnu::always_inline]] inline void lanes(const Weighting& w, const PieceWeights& pw,
                                         typename LaneTypes<L>::D* r, const Samples& in,
                                         const std::size_t* from, std::size_t periods,
                                         bool warmFirst, double* sums) {
    using D = typename LaneTypes<L>::D;
    using F = typename LaneTypes<L>::F;
    using S = typename LaneTypes<L>::S;
    using AC = typename LaneTypes<L>::AC;
    constexpr bool kGained = std::is_same_v<Samples, GainedSamples>;
    // Lane l's samples from `i` of the piece at `at`, as floats.
    [[maybe_unused]] float gain[L];
    const auto load = [&](std::size_t l, std::size_t at, std::size_t i, F& q) {
        if constexpr (kGained) {
            S s;
            __builtin_memcpy(&s, in.raw + from[l] + at + i, sizeof s);
            q = __builtin_convertvector(s, F) * gain[l];
        } else {
            __builtin_memcpy(&q, in.x + from[l] + at + i, sizeof q);
        }
    };
    AC hn1, hn2, hd1, hd2;
    for (std::size_t l = 0; l < L; ++l) {
        hn1[l] = static_cast<float>(w.highA.n1);
        hn2[l] = static_cast<float>(w.highA.n2);
        hd1[l] = static_cast<float>(w.highA.d1);
        hd2[l] = static_cast<float>(w.highA.d2);
        hn1[L + l] = static_cast<float>(w.highC.n1);
        hn2[L + l] = static_cast<float>(w.highC.n2);
        hd1[L + l] = static_cast<float>(w.highC.d1);
        hd2[L + l] = static_cast<float>(w.highC.d2);
    }
// L A and L C values in one vector, and back.
#define ORV_JOIN(out, a, c)                                                                      \
    do {                                                                                         \
        const F fa_ = __builtin_convertvector((a), F), fc_ = __builtin_convertvector((c), F);    \
        if constexpr (L == 4) {                                                                  \
            (out) = ORV_SHUFFLE(fa_, fc_, 0, 1, 2, 3, 4, 5, 6, 7);                               \
        } else {                                                                                 \
            (out) = ORV_SHUFFLE(fa_, fc_, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); \
        }                                                                                        \
    } while (false)
#define ORV_SPLIT(v, a, c)                                                                         \
    do {                                                                                           \
        if constexpr (L == 4) {                                                                    \
            (a) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 0, 1, 2, 3), D);                   \
            (c) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 4, 5, 6, 7), D);                   \
        } else {                                                                                   \
            (a) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 0, 1, 2, 3, 4, 5, 6, 7), D);       \
            (c) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 8, 9, 10, 11, 12, 13, 14, 15), D); \
        }                                                                                          \
    } while (false)
    AC out[kPiece];  // outputs of the 12194 Hz sections
    D weightedA{}, weightedC{};
    D firstLaneOnly{};
    firstLaneOnly[0] = warmFirst ? 0.0 : 1.0;
    for (std::size_t p = 0; p < periods; ++p) {
        if (p == kWarmPeriods) {
            weightedA *= firstLaneOnly;
            weightedC *= firstLaneOnly;
        }
        D energyA{}, energyC{};
        for (std::size_t at = p * kPeriodSamples; at < (p + 1) * kPeriodSamples; at += kPiece) {
            if constexpr (kGained) {
                for (std::size_t l = 0; l < L; ++l)
                    gain[l] = in.gains[from[l] / kPeriodSamples + p];
            }
            // The state in two sets of registers that swap roles from step to step (a step
            // writes the new values over the older ones), so that no step copies any.
            D xa = r[X1], dxa = r[DX1], dua = r[DU1], ua = r[U1], ub = r[U2], va = r[V1],
              vb = r[V2], xb, dxb, dub;
            AC ya, yb, za, zb;
            ORV_JOIN(ya, r[V1], r[U1]);
            ORV_JOIN(yb, r[V2], r[U2]);
            ORV_JOIN(za, r[A1], r[C1]);
            ORV_JOIN(zb, r[A2], r[C2]);
            const D lowD1 = D{} + w.low.d1, lowD2 = D{} + w.low.d2;
            const D midD1 = D{} + w.mid.d1, midD2 = D{} + w.mid.d2;
// One step of the lanes: input `in`; x1, dx1, du1 the last values (x2, dx2, du2 receive the
// new ones), u1 and u2 the last two values (u2 receives the new one), likewise v, y (the
// inputs of the 12194 Hz sections) and z (their outputs, also written to `out`).
#define ORV_STEP(in, x1, x2, dx1, dx2, du1, du2, u1, u2, v1, v2, y1, y2, z1, z2, out) \
    do {                                                                              \
        x2 = (in);                                                                    \
        dx2 = x2 - x1;                                                                \
        u2 = (dx2 - dx1) - lowD2 * u2 - lowD1 * u1;                                   \
        du2 = u2 - u1;                                                                \
        v2 = (du2 - du1) - midD2 * v2 - midD1 * v1;                                   \
        AC y_;                                                                        \
        ORV_JOIN(y_, v2, u2);                                                         \
        z2 = y_ + hn1 * y1 + hn2 * y2 - hd2 * z2 - hd1 * z1;                          \
        y2 = y_;                                                                      \
        (out) = z2;                                                                   \
    } while (false)
            if constexpr (L == 4) {
                for (std::size_t i = 0; i < kPiece; i += 4) {
                    // Four samples of each lane, turned into four steps of the four lanes.
                    F q[4];
                    D d[4];
                    for (std::size_t l = 0; l < 4; ++l) {
                        load(l, at, i, q[l]);
                        d[l] = __builtin_convertvector(q[l], D);
                    }
                    const D t0 = ORV_SHUFFLE(d[0], d[1], 0, 4, 2, 6);
                    const D t1 = ORV_SHUFFLE(d[0], d[1], 1, 5, 3, 7);
                    const D t2 = ORV_SHUFFLE(d[2], d[3], 0, 4, 2, 6);
                    const D t3 = ORV_SHUFFLE(d[2], d[3], 1, 5, 3, 7);
                    ORV_STEP(ORV_SHUFFLE(t0, t2, 0, 1, 4, 5), xa, xb, dxa, dxb, dua, dub, ua, ub,
                             va, vb, ya, yb, za, zb, out[i]);
                    ORV_STEP(ORV_SHUFFLE(t1, t3, 0, 1, 4, 5), xb, xa, dxb, dxa, dub, dua, ub, ua,
                             vb, va, yb, ya, zb, za, out[i + 1]);
                    ORV_STEP(ORV_SHUFFLE(t0, t2, 2, 3, 6, 7), xa, xb, dxa, dxb, dua, dub, ua, ub,
                             va, vb, ya, yb, za, zb, out[i + 2]);
                    ORV_STEP(ORV_SHUFFLE(t1, t3, 2, 3, 6, 7), xb, xa, dxb, dxa, dub, dua, ub, ua,
                             vb, va, yb, ya, zb, za, out[i + 3]);
                }
            } else {
                for (std::size_t i = 0; i < kPiece; i += 8) {
                    // Eight samples of each lane, transposed into eight steps of the eight
                    // lanes.
                    F q[8], t[8], u[8];
                    for (std::size_t l = 0; l < 8; ++l) load(l, at, i, q[l]);
                    for (std::size_t l = 0; l < 8; l += 2) {
                        t[l] = ORV_SHUFFLE(q[l], q[l + 1], 0, 8, 1, 9, 4, 12, 5, 13);
                        t[l + 1] = ORV_SHUFFLE(q[l], q[l + 1], 2, 10, 3, 11, 6, 14, 7, 15);
                    }
                    // u[4h + j]: samples j and j + 4 of lanes 4h .. 4h + 3.
                    for (std::size_t h = 0; h < 2; ++h) {
                        u[4 * h] = ORV_SHUFFLE(t[4 * h], t[4 * h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                        u[4 * h + 1] =
                            ORV_SHUFFLE(t[4 * h], t[4 * h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
                        u[4 * h + 2] =
                            ORV_SHUFFLE(t[4 * h + 1], t[4 * h + 3], 0, 1, 8, 9, 4, 5, 12, 13);
                        u[4 * h + 3] =
                            ORV_SHUFFLE(t[4 * h + 1], t[4 * h + 3], 2, 3, 10, 11, 6, 7, 14, 15);
                    }
                    D s[8];
                    for (std::size_t j = 0; j < 4; ++j) {
                        s[j] = __builtin_convertvector(
                            ORV_SHUFFLE(u[j], u[4 + j], 0, 1, 2, 3, 8, 9, 10, 11), D);
                        s[j + 4] = __builtin_convertvector(
                            ORV_SHUFFLE(u[j], u[4 + j], 4, 5, 6, 7, 12, 13, 14, 15), D);
                    }
                    for (std::size_t j = 0; j < 8; j += 2) {
                        ORV_STEP(s[j], xa, xb, dxa, dxb, dua, dub, ua, ub, va, vb, ya, yb, za, zb,
                                 out[i + j]);
                        ORV_STEP(s[j + 1], xb, xa, dxb, dxa, dub, dua, ub, ua, vb, va, yb, ya, zb,
                                 za, out[i + j + 1]);
                    }
                }
            }
#undef ORV_STEP
            // The sums of the squares, in two independent halves.
            AC ea{}, eb{}, wa{}, wb{};
            for (std::size_t i = 0; i < kPiece; i += 2) {
                const AC sa = out[i] * out[i];
                const AC sb = out[i + 1] * out[i + 1];
                ea += sa;
                eb += sb;
                wa += pw.w[i] * sa;
                wb += pw.w[i + 1] * sb;
            }
            r[X1] = xa;
            r[DX1] = dxa;
            r[DU1] = dua;
            r[U1] = ua;
            r[U2] = ub;
            r[V1] = va;
            r[V2] = vb;
            ORV_SPLIT(za, r[A1], r[C1]);
            ORV_SPLIT(zb, r[A2], r[C2]);
            D eA, eC, wA, wC;
            const AC eSum = ea + eb, wSum = wa + wb;
            ORV_SPLIT(eSum, eA, eC);
            ORV_SPLIT(wSum, wA, wC);
            energyA += eA;
            energyC += eC;
            weightedA = weightedA * pw.keepPiece + wA;
            weightedC = weightedC * pw.keepPiece + wC;
        }
        double* o = sums + p * kSums * L;
        for (std::size_t l = 0; l < L; ++l) {
            o[l] = energyA[l];
            o[L + l] = energyC[l];
            o[2 * L + l] = weightedA[l];
            o[3 * L + l] = weightedC[l];
        }
    }
}

#undef ORV_JOIN
#undef ORV_SPLIT
#undef ORV_SHUFFLE

using D4 = LaneTypes<4>::D;
using D8 = LaneTypes<8>::D;

template <typename Samples>
void lanesGeneric(const Weighting& w, const PieceWeights& pw, D4* r, const Samples& in,
                  const std::size_t* from, std::size_t periods, bool warmFirst, double* sums) {
    lanes<4>(w, pw, r, in, from, periods, warmFirst, sums);
}

#if defined(__x86_64__)
// Fused multiply-adds take half of the additions to the multipliers.
#if defined(__clang__)
#define ORV_LANES_TARGET __attribute__((target("avx2,fma")))
#pragma clang fp contract(fast)
#else
#define ORV_LANES_TARGET __attribute__((target("avx2,fma"), optimize("fp-contract=fast")))
#endif
template <typename Samples>
ORV_LANES_TARGET void lanesAvx2(const Weighting& w, const PieceWeights& pw, D4* r,
                                const Samples& in, const std::size_t* from, std::size_t periods,
                                bool warmFirst, double* sums) {
    lanes<4>(w, pw, r, in, from, periods, warmFirst, sums);
}
#undef ORV_LANES_TARGET
// With AVX-512 eight lanes, one vector as wide as two of AVX2, and 32 registers: the whole
// state stays in registers.
#if defined(__clang__)
#define ORV_LANES_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma")))
#else
#define ORV_LANES_TARGET                                                  \
    __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"), \
                   optimize("fp-contract=fast")))
#endif
template <typename Samples>
ORV_LANES_TARGET void lanesAvx512(const Weighting& w, const PieceWeights& pw, D8* r,
                                  const Samples& in, const std::size_t* from, std::size_t periods,
                                  bool warmFirst, double* sums) {
    lanes<8>(w, pw, r, in, from, periods, warmFirst, sums);
}
#undef ORV_LANES_TARGET
#endif

// The level library's choice of instruction set (and its switch to the generic one).
bool eightLanes() {
#if defined(__x86_64__)
    return SlmLibrary::avx512Kernels() != nullptr;
#else
    return false;
#endif
}

template <typename Samples>
void runLanes(const Weighting& w, D4* r, const Samples& in, const std::size_t* from,
              std::size_t periods, bool warmFirst, double* sums) {
    const PieceWeights& pw = pieceWeights();
#if defined(__x86_64__)
    if (SlmLibrary::avx2Kernels() != nullptr) {
        lanesAvx2(w, pw, r, in, from, periods, warmFirst, sums);
        return;
    }
#endif
    lanesGeneric(w, pw, r, in, from, periods, warmFirst, sums);
}

template <typename Samples>
void runLanes(const Weighting& w, D8* r, const Samples& in, const std::size_t* from,
              std::size_t periods, bool warmFirst, double* sums) {
#if defined(__x86_64__)
    lanesAvx512(w, pieceWeights(), r, in, from, periods, warmFirst, sums);
#else
    (void)w, (void)r, (void)in, (void)from, (void)periods, (void)warmFirst, (void)sums;
#endif
}

// The samples `periods` periods on (back when negative).
FloatSamples advanced(const FloatSamples& in, std::ptrdiff_t periods) {
    return {in.x + periods * static_cast<std::ptrdiff_t>(kPeriodSamples)};
}
GainedSamples advanced(const GainedSamples& in, std::ptrdiff_t periods) {
    return {in.raw + periods * static_cast<std::ptrdiff_t>(kPeriodSamples), in.gains + periods};
}

}  // namespace

RawPeriodLevels rawPeriodLevels(const RawPeriodPowers& p) {
    const float perSample = 1.0F / static_cast<float>(kPeriodSamples);
    RawPeriodLevels l;
    l.splA = SlmLibrary::Dsp::powerToDb(p.endA);
    l.splC = SlmLibrary::Dsp::powerToDb(p.endC);
    l.leqA = SlmLibrary::Dsp::powerToDb(static_cast<float>(p.energyA) * perSample);
    l.leqC = SlmLibrary::Dsp::powerToDb(static_cast<float>(p.energyC) * perSample);
    return l;
}

RawLevelMeter::RawLevelMeter(Lanes lanes) : eight_(lanes == Lanes::Widest && eightLanes()) {
    weighting();
}

void RawLevelMeter::startAsIfRunning(const float* x, std::size_t n) {
    const Weighting& w = weighting();
    const std::size_t m = std::min(n, kPrimeSamples);
    const std::size_t half = m / 2;
    std::vector<double> a(m - half), c(m - half);
    std::array<double, kStateCount> s{};
    double sumA = 0.0, sumC = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        double ya = 0.0, yc = 0.0;
        step(w, s.data(), static_cast<double>(x[m - 1 - i]), ya, yc);
        if (i >= half) {
            a[i - half] = ya * ya;
            c[i - half] = yc * yc;
            sumA += a[i - half];
            sumC += c[i - half];
        }
    }
    state_ = s;
    const double count = static_cast<double>(std::max<std::size_t>(m - half, 1));
    double tA = sumA / count, tC = sumC / count;
    for (std::size_t i = 0; i < a.size(); ++i) {
        tA += w.alpha * (a[i] - tA);
        tC += w.alpha * (c[i] - tC);
    }
    time_ = {tA, tC};
}

void RawLevelMeter::process(const float* x, std::size_t periods,
                            std::vector<RawPeriodPowers>& out) {
    periodSums_.clear();
    meter(x, periods, false, periodSums_);
    join(periodSums_.data(), periodSums_.size(), out);
}

void RawLevelMeter::meter(const float* x, std::size_t periods, bool fromRest,
                          std::vector<RawPeriodSums>& out) {
    meterSamples(FloatSamples{x}, periods, fromRest, out);
}

void RawLevelMeter::meter(const std::int16_t* raw, const float* gains, std::size_t periods,
                          bool fromRest, std::vector<RawPeriodSums>& out) {
    meterSamples(GainedSamples{raw, gains}, periods, fromRest, out);
}

template <typename Samples>
void RawLevelMeter::meterSamples(Samples in, std::size_t periods, bool fromRest,
                                 std::vector<RawPeriodSums>& out) {
    while (periods != 0) {
        const std::size_t done = eight_ ? meterLanes<8>(in, periods, fromRest, out)
                                        : meterLanes<4>(in, periods, fromRest, out);
        in = advanced(in, static_cast<std::ptrdiff_t>(done));
        periods -= done;
        fromRest = false;
    }
}

void RawLevelMeter::join(const RawPeriodSums* sums, std::size_t n,
                         std::vector<RawPeriodPowers>& out) {
    // The weighted sums of a stretch began from zero at its first period; the time weighting
    // carries the level before it, decaying over each period.
    const Weighting& w = weighting();
    RawTimeWeighting carry = time_;
    for (std::size_t p = 0; p < n; ++p) {
        const RawPeriodSums& s = sums[p];
        if (s.startsStretch) carry = time_;
        carry.a *= w.keepPeriod;
        carry.c *= w.keepPeriod;
        time_.a = w.alpha * s.weightedA + carry.a;
        time_.c = w.alpha * s.weightedC + carry.c;
        RawPeriodPowers powers;
        powers.energyA = s.energyA * w.gainA2;
        powers.energyC = s.energyC * w.gainC2;
        powers.endA = static_cast<float>(time_.a * w.gainA2);
        powers.endC = static_cast<float>(time_.c * w.gainC2);
        out.push_back(powers);
    }
}

template <std::size_t L, typename Samples>
std::size_t RawLevelMeter::meterLanes(const Samples& in, std::size_t periods, bool fromRest,
                                      std::vector<RawPeriodSums>& out) {
    using D = typename LaneTypes<L>::D;
    const Weighting& w = weighting();
    // From rest the lanes read from kWarmPeriods before x, every lane warming up; else lane 0
    // runs on without a warm-up. Many periods: lane k warms up over periods [k each, k each +
    // kWarmPeriods) and meters the `each` periods after them (lane 0 running on, each +
    // kWarmPeriods); the few periods left over follow in one lane. Few periods: one lane (the
    // others run along on the same samples, unread), still several times as fast as a loop
    // over single values.
    const std::size_t warm0 = fromRest ? kWarmPeriods : 0;
    const Samples base = advanced(in, -static_cast<std::ptrdiff_t>(warm0));
    const bool split = periods >= kLanesFromPerLane * L;
    const std::size_t lanesRead = split ? L : 1;
    const std::size_t each = split ? (periods + warm0 - kWarmPeriods) / L : 0;
    const std::size_t span = split ? each + kWarmPeriods : periods + warm0;
    std::size_t from[L];
    for (std::size_t l = 0; l < L; ++l) from[l] = l * each * kPeriodSamples;
    D r[kStateCount] = {};
    if (!fromRest) {
        for (std::size_t k = 0; k < kStateCount; ++k) r[k][0] = state_[k];
    }
    sums_.resize(span * kSums * L);
    runLanes(w, r, base, from, span, fromRest, sums_.data());
    for (std::size_t k = 0; k < kStateCount; ++k) state_[k] = r[k][lanesRead - 1];

    for (std::size_t l = 0; l < lanesRead; ++l) {
        const std::size_t first = l == 0 ? warm0 : kWarmPeriods;
        for (std::size_t p = first; p < span; ++p) {
            const double* sum = sums_.data() + p * kSums * L;
            RawPeriodSums s;
            s.energyA = sum[l];
            s.energyC = sum[L + l];
            s.weightedA = sum[2 * L + l];
            s.weightedC = sum[3 * L + l];
            s.startsStretch = p == first;
            out.push_back(s);
        }
    }
    return split ? L * each + kWarmPeriods - warm0 : periods;
}

}  // namespace orv
