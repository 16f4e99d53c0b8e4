#include "analysis/raw_level_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "level_library/dsp.h"
#include "level_library/fweight.h"
#include "level_library/kernels.h"
#include "level_library/tweight.h"

namespace orv {
namespace {

// A stretch's start is primed with its first seconds played backwards.
constexpr std::size_t kPrimeSamples = 2 * kWaveSampleRate;
// Calls of this many periods or more run as kLanes stretches (kWarmPeriods of them twice).
constexpr std::size_t kLanes = 4;
constexpr std::size_t kWarmPeriods = 3;
constexpr std::size_t kLanesFrom = 40;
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

typedef double V4d __attribute__((vector_size(32)));
typedef float V4f __attribute__((vector_size(16)));

typedef float V8f __attribute__((vector_size(32)));
#define ORV_SHUFFLE __builtin_shufflevector

// The 12194 Hz sections of A (elements 0 .. 3) and C (4 .. 7) of four lanes in one vector:
// single precision suffices for poles this far from z = 1 (0.2).
struct HighLanes {
    V8f n1, n2, d1, d2;
};

// The weights of the squares of a piece of kPiece samples in the time weighting at its end:
// keep ^ (kPiece - 1 - i).
constexpr std::size_t kPiece = 240;
static_assert(kPeriodSamples % kPiece == 0 && kPiece % 4 == 0);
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

// Four lanes side by side, lane k reading x + from[k], `periods` periods each; r: the state
// (kStateCount vectors); per period sums[kSums * kLanes] (quantity by quantity, lane by
// lane). The weighted sums of the lanes after the first start from zero after kWarmPeriods
// periods. The filters run a piece at a time into a buffer, the sums of squares follow from
// it (each loop keeps its values in registers); the squares are summed in single precision
// over a piece, in double precision over a period.
[[gnu::always_inline]] inline void lanes(const Weighting& w, const PieceWeights& pw, V4d* r,
                                         const float* x, const std::size_t* from,
                                         std::size_t periods, double* sums) {
#define ORV_PAIR(m)                                                       \
    {                                                                     \
        static_cast<float>(w.highA.m), static_cast<float>(w.highA.m),     \
            static_cast<float>(w.highA.m), static_cast<float>(w.highA.m), \
            static_cast<float>(w.highC.m), static_cast<float>(w.highC.m), \
            static_cast<float>(w.highC.m), static_cast<float>(w.highC.m)  \
    }
    const HighLanes h = {ORV_PAIR(n1), ORV_PAIR(n2), ORV_PAIR(d1), ORV_PAIR(d2)};
#undef ORV_PAIR
// Four A and four C values in one vector, and back.
#define ORV_JOIN(a, c)                                                                            \
    ORV_SHUFFLE(__builtin_convertvector((a), V4f), __builtin_convertvector((c), V4f), 0, 1, 2, 3, \
                4, 5, 6, 7)
#define ORV_SPLIT(v, a, c)                                                     \
    do {                                                                       \
        (a) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 0, 1, 2, 3), V4d); \
        (c) = __builtin_convertvector(ORV_SHUFFLE((v), (v), 4, 5, 6, 7), V4d); \
    } while (false)
    V8f out[kPiece];  // outputs of the 12194 Hz sections
    V4d weightedA{}, weightedC{};
    const V4d firstLaneOnly = {1.0, 0.0, 0.0, 0.0};
    for (std::size_t p = 0; p < periods; ++p) {
        if (p == kWarmPeriods) {
            weightedA *= firstLaneOnly;
            weightedC *= firstLaneOnly;
        }
        V4d energyA{}, energyC{};
        for (std::size_t at = p * kPeriodSamples; at < (p + 1) * kPeriodSamples; at += kPiece) {
            const float* x0 = x + from[0] + at;
            const float* x1 = x + from[1] + at;
            const float* x2 = x + from[2] + at;
            const float* x3 = x + from[3] + at;
            // The state in two sets of registers that swap roles from step to step (a step
            // writes the new values over the older ones), so that no step copies any.
            V4d xa = r[X1], dxa = r[DX1], dua = r[DU1], ua = r[U1], ub = r[U2], va = r[V1],
                vb = r[V2], xb, dxb, dub;
            V8f ya = ORV_JOIN(r[V1], r[U1]), yb = ORV_JOIN(r[V2], r[U2]);
            V8f za = ORV_JOIN(r[A1], r[C1]), zb = ORV_JOIN(r[A2], r[C2]);
            const V4d lowD1 = V4d{} + w.low.d1, lowD2 = V4d{} + w.low.d2;
            const V4d midD1 = V4d{} + w.mid.d1, midD2 = V4d{} + w.mid.d2;
// One step of the four lanes: input `in`; x1, dx1, du1 the last values (x2, dx2, du2
// receive the new ones), u1 and u2 the last two values (u2 receives the new one), likewise
// v, y (the inputs of the 12194 Hz sections) and z (their outputs, also written to `out`).
#define ORV_STEP(in, x1, x2, dx1, dx2, du1, du2, u1, u2, v1, v2, y1, y2, z1, z2, out) \
    do {                                                                              \
        x2 = (in);                                                                    \
        dx2 = x2 - x1;                                                                \
        u2 = (dx2 - dx1) - lowD2 * u2 - lowD1 * u1;                                   \
        du2 = u2 - u1;                                                                \
        v2 = (du2 - du1) - midD2 * v2 - midD1 * v1;                                   \
        const V8f y_ = ORV_JOIN(v2, u2);                                              \
        z2 = y_ + h.n1 * y1 + h.n2 * y2 - h.d2 * z2 - h.d1 * z1;                      \
        y2 = y_;                                                                      \
        (out) = z2;                                                                   \
    } while (false)
            for (std::size_t i = 0; i < kPiece; i += 4) {
                // Four samples of each lane, turned into four steps of the four lanes.
                V4f r0, r1, r2, r3;
                __builtin_memcpy(&r0, x0 + i, sizeof r0);
                __builtin_memcpy(&r1, x1 + i, sizeof r1);
                __builtin_memcpy(&r2, x2 + i, sizeof r2);
                __builtin_memcpy(&r3, x3 + i, sizeof r3);
                const V4d d0 = __builtin_convertvector(r0, V4d);
                const V4d d1 = __builtin_convertvector(r1, V4d);
                const V4d d2 = __builtin_convertvector(r2, V4d);
                const V4d d3 = __builtin_convertvector(r3, V4d);
                const V4d t0 = ORV_SHUFFLE(d0, d1, 0, 4, 2, 6);
                const V4d t1 = ORV_SHUFFLE(d0, d1, 1, 5, 3, 7);
                const V4d t2 = ORV_SHUFFLE(d2, d3, 0, 4, 2, 6);
                const V4d t3 = ORV_SHUFFLE(d2, d3, 1, 5, 3, 7);
                ORV_STEP(ORV_SHUFFLE(t0, t2, 0, 1, 4, 5), xa, xb, dxa, dxb, dua, dub, ua, ub, va,
                         vb, ya, yb, za, zb, out[i]);
                ORV_STEP(ORV_SHUFFLE(t1, t3, 0, 1, 4, 5), xb, xa, dxb, dxa, dub, dua, ub, ua, vb,
                         va, yb, ya, zb, za, out[i + 1]);
                ORV_STEP(ORV_SHUFFLE(t0, t2, 2, 3, 6, 7), xa, xb, dxa, dxb, dua, dub, ua, ub, va,
                         vb, ya, yb, za, zb, out[i + 2]);
                ORV_STEP(ORV_SHUFFLE(t1, t3, 2, 3, 6, 7), xb, xa, dxb, dxa, dub, dua, ub, ua, vb,
                         va, yb, ya, zb, za, out[i + 3]);
            }
#undef ORV_STEP
            // The sums of the squares, in two independent halves.
            V8f ea{}, eb{}, wa{}, wb{};
            for (std::size_t i = 0; i < kPiece; i += 2) {
                const V8f sa = out[i] * out[i];
                const V8f sb = out[i + 1] * out[i + 1];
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
            V4d eA, eC, wA, wC;
            const V8f eSum = ea + eb, wSum = wa + wb;
            ORV_SPLIT(eSum, eA, eC);
            ORV_SPLIT(wSum, wA, wC);
            energyA += eA;
            energyC += eC;
            weightedA = weightedA * pw.keepPiece + wA;
            weightedC = weightedC * pw.keepPiece + wC;
        }
        double* o = sums + p * kSums * kLanes;
        for (std::size_t l = 0; l < kLanes; ++l) {
            o[l] = energyA[l];
            o[kLanes + l] = energyC[l];
            o[2 * kLanes + l] = weightedA[l];
            o[3 * kLanes + l] = weightedC[l];
        }
    }
}

#undef ORV_JOIN
#undef ORV_SPLIT
#undef ORV_SHUFFLE

void lanesGeneric(const Weighting& w, const PieceWeights& pw, V4d* r, const float* x,
                  const std::size_t* from, std::size_t periods, double* sums) {
    lanes(w, pw, r, x, from, periods, sums);
}

#if defined(__x86_64__)
// Fused multiply-adds take half of the additions to the multipliers.
#if defined(__clang__)
#define ORV_LANES_TARGET __attribute__((target("avx2,fma")))
#pragma clang fp contract(fast)
#else
#define ORV_LANES_TARGET __attribute__((target("avx2,fma"), optimize("fp-contract=fast")))
#endif
ORV_LANES_TARGET void lanesAvx2(const Weighting& w, const PieceWeights& pw, V4d* r, const float* x,
                                const std::size_t* from, std::size_t periods, double* sums) {
    lanes(w, pw, r, x, from, periods, sums);
}
#undef ORV_LANES_TARGET
// With AVX-512 the same vectors, but 32 registers: the whole state stays in registers.
#if defined(__clang__)
#define ORV_LANES_TARGET __attribute__((target("avx512f,avx512vl,avx2,fma")))
#else
#define ORV_LANES_TARGET \
    __attribute__((target("avx512f,avx512vl,avx2,fma"), optimize("fp-contract=fast")))
#endif
ORV_LANES_TARGET void lanesAvx512(const Weighting& w, const PieceWeights& pw, V4d* r,
                                  const float* x, const std::size_t* from, std::size_t periods,
                                  double* sums) {
    lanes(w, pw, r, x, from, periods, sums);
}
#undef ORV_LANES_TARGET
#endif

void runLanes(const Weighting& w, V4d* r, const float* x, const std::size_t* from,
              std::size_t periods, double* sums) {
    const PieceWeights& pw = pieceWeights();
#if defined(__x86_64__)
    // The level library's choice of instruction set (and its switch to the generic one).
    static const bool kAvx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (SlmLibrary::avx2Kernels() != nullptr && kAvx512) {
        lanesAvx512(w, pw, r, x, from, periods, sums);
        return;
    }
    if (SlmLibrary::avx2Kernels() != nullptr) {
        lanesAvx2(w, pw, r, x, from, periods, sums);
        return;
    }
#endif
    lanesGeneric(w, pw, r, x, from, periods, sums);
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

RawLevelMeter::RawLevelMeter() { weighting(); }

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
    timeA_ = tA;
    timeC_ = tC;
}

void RawLevelMeter::process(const float* x, std::size_t periods,
                            std::vector<RawPeriodPowers>& out) {
    if (periods == 0) return;
    const Weighting& w = weighting();
    // Many periods: lane 0 meters periods [0, span), lane k > 0 [k each + kWarmPeriods,
    // (k + 1) each + kWarmPeriods) after its warm-up from k each; the few periods left over
    // follow in one lane. Few periods: one lane (the others run along on the same samples,
    // unread), still several times as fast as a loop over single values.
    const bool split = periods >= kLanesFrom;
    const std::size_t lanesRead = split ? kLanes : 1;
    const std::size_t each = split ? (periods - kWarmPeriods) / kLanes : 0;
    const std::size_t span = split ? each + kWarmPeriods : periods;
    const std::size_t from[kLanes] = {0, each * kPeriodSamples, 2 * each * kPeriodSamples,
                                      3 * each * kPeriodSamples};
    V4d r[kStateCount] = {};
    for (std::size_t k = 0; k < kStateCount; ++k) r[k][0] = state_[k];
    sums_.resize(span * kSums * kLanes);
    runLanes(w, r, x, from, span, sums_.data());
    for (std::size_t k = 0; k < kStateCount; ++k) state_[k] = r[k][lanesRead - 1];

    // Each lane's weighted sums began from zero at its first period; the time weighting
    // carries the level before it, decaying over each period.
    for (std::size_t l = 0; l < lanesRead; ++l) {
        const std::size_t first = l == 0 ? 0 : kWarmPeriods;
        double carryA = timeA_, carryC = timeC_;
        for (std::size_t p = first; p < span; ++p) {
            const double* sum = sums_.data() + p * kSums * kLanes;
            carryA *= w.keepPeriod;
            carryC *= w.keepPeriod;
            const double tA = w.alpha * sum[2 * kLanes + l] + carryA;
            const double tC = w.alpha * sum[3 * kLanes + l] + carryC;
            RawPeriodPowers powers;
            powers.energyA = sum[l] * w.gainA2;
            powers.energyC = sum[kLanes + l] * w.gainC2;
            powers.endA = static_cast<float>(tA * w.gainA2);
            powers.endC = static_cast<float>(tC * w.gainC2);
            out.push_back(powers);
            if (p + 1 == span) {
                timeA_ = tA;
                timeC_ = tC;
            }
        }
    }
    const std::size_t done = split ? kLanes * each + kWarmPeriods : periods;
    process(x + done * kPeriodSamples, periods - done, out);
}

}  // namespace orv
