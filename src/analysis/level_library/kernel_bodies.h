// Bodies of the kernels of kernels.h. kernels.cpp includes this file once per instruction
// set, each time inside its own namespace and with ORV_KERNEL_TARGET set to that set's
// function attributes; it includes no header of its own. With ORV_NARROW_KERNELS defined
// (the generic path) the kernels that kernel_narrow.h writes for 16-byte vectors are left
// out, with ORV_WIDE_KERNELS (AVX-512) those that kernel_wide.h writes for 64-byte vectors.
// Types V4d, V8f, V4f, V4l, V4i, V8i (GCC vectors) come from kernels.cpp.
//
// Written with GCC vector types: each operation on eight floats or four doubles is one AVX
// instruction, or two SSE instructions on the generic path.

// No helper takes or returns a vector by value: without AVX that would change the calling
// convention of the generic copy (GCC warns). Selects, broadcasts and conversions between
// four floats and four doubles are the macros ORV_SELECT(out, mask, a, b), ORV_BROADCAST(v,
// k), ORV_WIDEN(out, v) and ORV_NARROW(out, v) of kernels.cpp, written for each instruction
// set (a plain vector ?: would become scalar code on two-register vectors, and a generic
// conversion becomes two half conversions through memory in the AVX copy).

// N: state size (2 per section); Decimate: keep the odd outputs only.
template <std::size_t N, bool Decimate>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void iirRun(const IirBlockPlan& pl, double* state,
                                                            const float* in, std::size_t blocks,
                                                            float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    constexpr std::size_t kHalves = N > 4 ? 2 : 1;           // four-double parts of the state
    constexpr std::size_t kRows = Decimate ? B / 8 : B / 4;  // four-output rows of a block
    constexpr std::size_t kOut = Decimate ? B / 2 : B;       // outputs of a block
    // Row r of the outputs' columns: input i, state k.
    auto tRow = [&](std::size_t i, std::size_t r) -> const double* {
        if constexpr (Decimate) {
            return &pl.td[i][r * 4];
        } else {
            return &pl.t[i][r * 4];
        }
    };
    auto oRow = [&](std::size_t k, std::size_t r) -> const double* {
        if constexpr (Decimate) {
            return &pl.od[k][r * 4];
        } else {
            return &pl.o[k][r * 4];
        }
    };
    V4d s[2] = {};
    __builtin_memcpy(&s[0], state, sizeof(V4d));
    if (kHalves == 2) __builtin_memcpy(&s[1], state + 4, sizeof(V4d));
    for (std::size_t b = 0; b < blocks; ++b) {
        // The block's inputs as doubles, each broadcast from memory (a load, not a shuffle).
        alignas(32) double x[B];
#pragma GCC unroll 4
        for (std::size_t h = 0; h < B / 4; ++h) {
            V4f part;
            V4d wide;
            __builtin_memcpy(&part, in + b * B + 4 * h, sizeof part);
            ORV_WIDEN(wide, part);
            __builtin_memcpy(x + 4 * h, &wide, sizeof wide);
        }
        // Inputs first (independent of the state), then the state; each sum in two parts so
        // that the chains of dependent multiply-adds are short, above all the recursion from
        // one block's state to the next.
        V4d next[2][4] = {};
        V4d y[kRows][2] = {};
#pragma GCC unroll 16
        for (std::size_t i = 0; i < B; ++i) {
            V4d u;
            ORV_BROADCAST_LOAD(u, x + i);
#pragma GCC unroll 2
            for (std::size_t h = 0; h < kHalves; ++h) {
                V4d col;
                __builtin_memcpy(&col, &pl.q[i][h * 4], sizeof col);
                next[h][i % 2] += col * u;
            }
#pragma GCC unroll 4
            for (std::size_t r = 0; r < kRows; ++r) {
                // An input does not reach the outputs before it.
                const std::size_t last = Decimate ? 8 * r + 7 : 4 * r + 3;
                if (i > last) continue;
                V4d col;
                __builtin_memcpy(&col, tRow(i, r), sizeof col);
                y[r][i % 2] += col * u;
            }
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < N; ++k) {
            const V4d sk = ORV_BROADCAST(s[k / 4], k % 4);
#pragma GCC unroll 2
            for (std::size_t h = 0; h < kHalves; ++h) {
                V4d col;
                __builtin_memcpy(&col, &pl.p[k][h * 4], sizeof col);
                next[h][2 + k % 2] += col * sk;
            }
#pragma GCC unroll 4
            for (std::size_t r = 0; r < kRows; ++r) {
                V4d col;
                __builtin_memcpy(&col, oRow(k, r), sizeof col);
                y[r][k % 2] += col * sk;
            }
        }
#pragma GCC unroll 2
        for (std::size_t h = 0; h < kHalves; ++h)
            s[h] = (next[h][2] + next[h][3]) + (next[h][0] + next[h][1]);
#pragma GCC unroll 4
        for (std::size_t r = 0; r < kRows; ++r) {
            V4f f;
            ORV_NARROW(f, y[r][0] + y[r][1]);
            __builtin_memcpy(out + b * kOut + r * 4, &f, sizeof f);
        }
    }
    __builtin_memcpy(state, &s[0], sizeof(V4d));
    if (kHalves == 2) __builtin_memcpy(state + 4, &s[1], sizeof(V4d));
}

// The same cascade sample by sample (transposed direct form II, the state of iirRun).
template <std::size_t N, bool Decimate>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void iirSerial(const IirBlockPlan& pl,
                                                               double* state, const float* in,
                                                               std::size_t blocks, float* out) {
    constexpr std::size_t K = N / 2;
    double c[K][5], s1[K], s2[K];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < K; ++k) {
        for (std::size_t j = 0; j < 5; ++j) c[k][j] = pl.sos[k][j];
        s1[k] = state[2 * k];
        s2[k] = state[2 * k + 1];
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < blocks * IirBlockPlan::kBlock; ++i) {
        double x = in[i];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < K; ++k) {
            const double y = c[k][0] * x + s1[k];
            s1[k] = (c[k][1] * x + s2[k]) - c[k][3] * y;
            s2[k] = c[k][2] * x - c[k][4] * y;
            x = y;
        }
        if (!Decimate || i % 2 == 1) out[written++] = static_cast<float>(x);
    }
#pragma GCC unroll 4
    for (std::size_t k = 0; k < K; ++k) {
        state[2 * k] = s1[k];
        state[2 * k + 1] = s2[k];
    }
}

#if !defined(ORV_NARROW_KERNELS) && !defined(ORV_WIDE_KERNELS)
// Decimation in single precision: the whole state (up to eight values) in one vector, the
// eight odd outputs of a block in another.
ORV_KERNEL_TARGET void decimateF(const IirBlockPlan& pl, float* state, const float* in,
                                 std::size_t blocks, float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    V8f s;
    __builtin_memcpy(&s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        V8f next[4] = {}, y[4] = {};
#pragma GCC unroll 16
        for (std::size_t i = 0; i < B; ++i) {
            const V8f u = x[i] - V8f{};
            V8f col;
            __builtin_memcpy(&col, pl.qf[i], sizeof col);
            next[i % 2] += col * u;
            __builtin_memcpy(&col, pl.tdf[i], sizeof col);
            y[i % 2] += col * u;
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k) {
            V8f sk;
            ORV_BROADCAST_F(sk, s, k);
            V8f col;
            __builtin_memcpy(&col, pl.pf[k], sizeof col);
            next[2 + k % 2] += col * sk;
            __builtin_memcpy(&col, pl.odf[k], sizeof col);
            y[2 + k % 2] += col * sk;
        }
        s = (next[2] + next[3]) + (next[0] + next[1]);
        const V8f outputs = (y[2] + y[3]) + (y[0] + y[1]);
        __builtin_memcpy(out + b * (B / 2), &outputs, sizeof outputs);
    }
    __builtin_memcpy(state, &s, sizeof s);
}

#endif

#if !defined(ORV_NARROW_KERNELS) && !defined(ORV_WIDE_KERNELS)
// A cascade in single precision, every output: the state in one eight-float vector, the
// sixteen outputs of a block in two. N: state size (2 per section).
template <std::size_t N>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void iirRunF(const IirBlockPlan& pl, float* state,
                                                             const float* in, std::size_t blocks,
                                                             float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    V8f s;
    __builtin_memcpy(&s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        V8f next[4] = {}, lo[2] = {}, hi[2] = {};
#pragma GCC unroll 16
        for (std::size_t i = 0; i < B; ++i) {
            const V8f u = x[i] - V8f{};
            V8f col;
            __builtin_memcpy(&col, pl.qf[i], sizeof col);
            next[i % 2] += col * u;
            // An input does not reach the outputs before it.
            if (i < B / 2) {
                __builtin_memcpy(&col, &pl.tf[i][0], sizeof col);
                lo[i % 2] += col * u;
            }
            __builtin_memcpy(&col, &pl.tf[i][B / 2], sizeof col);
            hi[i % 2] += col * u;
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < N; ++k) {
            V8f sk;
            ORV_BROADCAST_F(sk, s, k);
            V8f col;
            __builtin_memcpy(&col, pl.pf[k], sizeof col);
            next[2 + k % 2] += col * sk;
            __builtin_memcpy(&col, &pl.of[k][0], sizeof col);
            lo[k % 2] += col * sk;
            __builtin_memcpy(&col, &pl.of[k][B / 2], sizeof col);
            hi[k % 2] += col * sk;
        }
        s = (next[2] + next[3]) + (next[0] + next[1]);
        const V8f first = lo[0] + lo[1];
        const V8f second = hi[0] + hi[1];
        __builtin_memcpy(out + b * B, &first, sizeof first);
        __builtin_memcpy(out + b * B + B / 2, &second, sizeof second);
    }
    __builtin_memcpy(state, &s, sizeof s);
}

#define ORV_IIR_F_ENTRY(NAME, N)                                                       \
    ORV_KERNEL_TARGET void NAME(const IirBlockPlan& pl, float* state, const float* in, \
                                std::size_t blocks, float* out) {                      \
        iirRunF<N>(pl, state, in, blocks, out);                                        \
    }
ORV_IIR_F_ENTRY(iirF2, 2)
ORV_IIR_F_ENTRY(iirF4, 4)
ORV_IIR_F_ENTRY(iirF6, 6)
ORV_IIR_F_ENTRY(iirF8, 8)
#undef ORV_IIR_F_ENTRY
#endif

#define ORV_IIR_ENTRY(NAME, N, DECIMATE)                                                \
    ORV_KERNEL_TARGET void NAME(const IirBlockPlan& pl, double* state, const float* in, \
                                std::size_t blocks, float* out) {                       \
        if constexpr (kIirBlocks) {                                                     \
            iirRun<N, DECIMATE>(pl, state, in, blocks, out);                            \
        } else {                                                                        \
            iirSerial<N, DECIMATE>(pl, state, in, blocks, out);                         \
        }                                                                               \
    }
#if !defined(ORV_WIDE_KERNELS)
ORV_IIR_ENTRY(iir2, 2, false)
ORV_IIR_ENTRY(iir4, 4, false)
ORV_IIR_ENTRY(iir6, 6, false)
ORV_IIR_ENTRY(iir8, 8, false)
#endif
ORV_IIR_ENTRY(decimate2, 2, true)
ORV_IIR_ENTRY(decimate4, 4, true)
ORV_IIR_ENTRY(decimate6, 6, true)
ORV_IIR_ENTRY(decimate8, 8, true)
#undef ORV_IIR_ENTRY

// Lanes of band filters. Float: one eight-float vector; double: two four-double halves.
template <typename T>
struct LaneVec;
template <>
struct LaneVec<float> {
    using V = V8f;
    using Mask = V8i;
    static constexpr std::size_t kParts = 1;
};
template <>
struct LaneVec<double> {
    using V = V4d;
    using Mask = V4l;
    static constexpr std::size_t kParts = 2;
};

// Statistics of H four-lane halves of n eight-float frames (lanes 0 .. 4H - 1): energy,
// time weighting y = (1 - a) y + a p and its extremes, largest magnitude (all eight lanes).
//
// Blocks of sixteen frames (then one of eight, then frame by frame): y after a block of B
// frames is (1 - a)^B y + sum_j a (1 - a)^(B - 1 - j) p_j, independent sums instead of a chain
// of dependent steps. Within the block y stays between (1 - a)^B y and y + a sum_j p_j
// (p >= 0); only when that range reaches beyond the extremes so far are the block's levels
// computed one by one to update them. Magnitudes are compared as squares: the rounded
// square of a float grows with its magnitude (adjacent floats have different squares), and
// the square root of the rounded square of a float is its magnitude exactly.
// Squares of lanes 4h .. 4h + 3 of the frame at f.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void squares(const float* f, std::size_t h,
                                                             V4d& p) {
    V4f part;
    __builtin_memcpy(&part, f + 4 * h, sizeof part);
    V4d d;
    ORV_WIDEN(d, part);
    p = d * d;
}

// One frame's time weighting the direct way, and its extremes; p receives the squares
// (times the lanes' squared gains g2).
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void weigh(const float* f, std::size_t h,
                                                           const V4d& g2, const V4d& a,
                                                           const V4d& keep, V4d& y, V4d& mx,
                                                           V4d& mn, V4d& p) {
    squares(f, h, p);
    p *= g2;
    const V4d ap = a * p;
    y = keep * y + ap;
    ORV_MAX_D(mx, y);
    ORV_MIN_D(mn, y);
}

[[gnu::always_inline]] ORV_KERNEL_TARGET inline bool anyBit(const V8i& v) {
#if defined(ORV_ANY_SET_F)
    return ORV_ANY_SET_F(v);
#else
    V4l wide;
    __builtin_memcpy(&wide, &v, sizeof wide);
    return ((wide[0] | wide[1]) | (wide[2] | wide[3])) != 0;
#endif
}

// Records frames first .. first + count - 1 for the peak search when their largest squares
// top reach a lane's squared threshold.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void candidate(const LevelRun& r, const V8f& top,
                                                               const V8f& reach2, std::size_t first,
                                                               std::size_t count) {
    const V8i hit = top >= reach2;
    if (anyBit(hit)) {
        r.candidates[2 * *r.candidateCount] = static_cast<std::uint32_t>(first);
        r.candidates[2 * *r.candidateCount + 1] = static_cast<std::uint32_t>(count);
        ++*r.candidateCount;
    }
}

// Sums of one block of B frames (16 or 8) in single precision (each square within 6e-8 of
// its exact value): sum, weighted sum, and for each eight frames the largest squares,
// checked against the squared thresholds of the peak search.
template <std::size_t B>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void blockSums(const float* f, std::size_t first,
                                                               const LevelRun& r, const V8f& reach2,
                                                               V8f& peak2, V8f& sumB, V8f& accB) {
    constexpr std::size_t Q = B < 8 ? B : 8;  // frames per stretch of the peak search
    const float* cf = r.weightsF + (16 - B);
    V8f sum[4] = {}, acc[4] = {}, top[B / Q] = {};
#pragma GCC unroll 16
    for (std::size_t j = 0; j < B; ++j) {
        V8f x;
        __builtin_memcpy(&x, f + j * 8, sizeof x);
        const V8f p = x * x;
        sum[j % 4] += p;
        acc[j % 4] += cf[j] * p;
        ORV_MAX_F(top[j / Q], p);
    }
#pragma GCC unroll 2
    for (std::size_t q = 0; q < B / Q; ++q) {
        candidate(r, top[q], reach2, first + Q * q, Q);
        ORV_MAX_F(peak2, top[q]);
    }
    sumB = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    accB = (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// The levels of H four-lane halves over the frames f .. f + count - 1 of a block whose
// sums are sumB and accB, keepB = (1 - a)^count: the whole block at once when its levels
// cannot reach beyond the extremes so far, else frame by frame.
template <std::size_t H>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void blockLevels(const float* f, std::size_t count,
                                                                 const V8f& sumB, const V8f& accB,
                                                                 double keepB, const V4d* g2,
                                                                 const V4d& a, const V4d& keep1,
                                                                 V4d* e, V4d* y, V4d* mx, V4d* mn) {
    // The float sums, slightly widened where they bound the levels.
    constexpr double kSlack = 1.0 + 1.0 / 65536.0;
    const V4d keep = keepB - V4d{};
    V4d total[H], weighted[H];
    V4l inside = ~V4l{};
#pragma GCC unroll 2
    for (std::size_t h = 0; h < H; ++h) {
        V4f part;
        __builtin_memcpy(&part, reinterpret_cast<const float*>(&sumB) + 4 * h, sizeof part);
        ORV_WIDEN(total[h], part);
        __builtin_memcpy(&part, reinterpret_cast<const float*>(&accB) + 4 * h, sizeof part);
        ORV_WIDEN(weighted[h], part);
        total[h] *= g2[h];
        weighted[h] *= g2[h];
        // NaN is not inside: the direct way then carries it into the extremes.
        inside &= (y[h] + (a * kSlack) * total[h] <= mx[h]) & (keep * y[h] >= mn[h]);
    }
    if (ORV_ALL_SET(inside)) {
#pragma GCC unroll 2
        for (std::size_t h = 0; h < H; ++h) {
            e[h] += total[h];
            y[h] = keep * y[h] + weighted[h];
        }
        return;
    }
#pragma GCC unroll 2
    for (std::size_t h = 0; h < H; ++h) {
        for (std::size_t j = 0; j < count; ++j) {
            V4d p;
            weigh(f + j * 8, h, g2[h], a, keep1, y[h], mx[h], mn[h], p);
            e[h] += p;
        }
    }
}

// The frames f[0 .. m - 1] (m <= kLevelChunk, frame `first` of the call) in two passes: the
// blocks' sums in single precision (16, then 8, then 4 frames), then the levels in double
// precision block by block, each pass with few vectors live; the last frames one by one.
constexpr std::size_t kLevelChunk = 512;

template <std::size_t H>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void levelSegment(
    const float* f, std::size_t m, std::size_t first, const LevelRun& r, const V8f& reach2,
    V8f& peak2, const V4d* g2, const V4d& a, const V4d& keep1, V4d* e, V4d* y, V4d* mx, V4d* mn) {
    V8f sums[kLevelChunk / 16 + 2], accs[kLevelChunk / 16 + 2];
    const std::size_t blocks16 = m / 16;
    const bool block8 = m % 16 >= 8;
    const bool block4 = m % 8 >= 4;
    for (std::size_t b = 0; b < blocks16; ++b) {
        blockSums<16>(f + b * 128, first + b * 16, r, reach2, peak2, sums[b], accs[b]);
    }
    std::size_t i = blocks16 * 16;
    if (block8) {
        blockSums<8>(f + i * 8, first + i, r, reach2, peak2, sums[blocks16], accs[blocks16]);
        i += 8;
    }
    if (block4) {
        blockSums<4>(f + i * 8, first + i, r, reach2, peak2, sums[blocks16 + 1],
                     accs[blocks16 + 1]);
    }
    for (std::size_t b = 0; b < blocks16; ++b) {
        blockLevels<H>(f + b * 128, 16, sums[b], accs[b], r.keep16, g2, a, keep1, e, y, mx, mn);
    }
    i = blocks16 * 16;
    if (block8) {
        blockLevels<H>(f + i * 8, 8, sums[blocks16], accs[blocks16], r.keep8, g2, a, keep1, e, y,
                       mx, mn);
        i += 8;
    }
    if (block4) {
        blockLevels<H>(f + i * 8, 4, sums[blocks16 + 1], accs[blocks16 + 1], r.keep4, g2, a, keep1,
                       e, y, mx, mn);
        i += 4;
    }
    if (i < m) {
        V8f top = {};
        for (std::size_t k = i; k < m; ++k) {
            V8f x;
            __builtin_memcpy(&x, f + k * 8, sizeof x);
            const V8f square = x * x;
            ORV_MAX_F(top, square);
#pragma GCC unroll 2
            for (std::size_t h = 0; h < H; ++h) {
                V4d p;
                weigh(f + k * 8, h, g2[h], a, keep1, y[h], mx[h], mn[h], p);
                e[h] += p;
            }
        }
        ORV_MAX_F(peak2, top);
        candidate(r, top, reach2, first + i, m - i);
    }
}

// Segments that end where a 10 ms step ends, whose levels go to r.tickLevels.
template <std::size_t H>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void levelsRun(const float* frames, std::size_t n,
                                                               const LevelRun& r) {
    V4d e[H], y[H], mx[H], mn[H], g2[H];
#pragma GCC unroll 2
    for (std::size_t h = 0; h < H; ++h) {
        __builtin_memcpy(&g2[h], r.gain2 + 4 * h, sizeof(V4d));
        __builtin_memcpy(&e[h], r.energy + 4 * h, sizeof(V4d));
        __builtin_memcpy(&y[h], r.tw + 4 * h, sizeof(V4d));
        __builtin_memcpy(&mx[h], r.maxima + 4 * h, sizeof(V4d));
        __builtin_memcpy(&mn[h], r.minima + 4 * h, sizeof(V4d));
    }
    V8f reach;
    __builtin_memcpy(&reach, r.reach, sizeof reach);
    const V8f reach2 = reach * reach;
    V8f peak2 = {};
    const V4d a = r.alpha - V4d{};
    const V4d keep1 = (1.0 - r.alpha) - V4d{};
    std::size_t phase = r.tickPhase;
    std::size_t ticks = 0;
    for (std::size_t start = 0; start < n;) {
        std::size_t m = n - start < r.tickLength - phase ? n - start : r.tickLength - phase;
        if (m > kLevelChunk) m = kLevelChunk;
        levelSegment<H>(frames + start * 8, m, start, r, reach2, peak2, g2, a, keep1, e, y, mx, mn);
        start += m;
        phase += m;
        if (phase == r.tickLength) {
            phase = 0;
            double* out = r.tickLevels + 8 * ticks++;
#pragma GCC unroll 2
            for (std::size_t h = 0; h < 2; ++h) {
                const V4d level = h < H ? y[h] : V4d{};
                __builtin_memcpy(out + 4 * h, &level, sizeof level);
            }
        }
    }
    *r.tickCount = ticks;
#pragma GCC unroll 2
    for (std::size_t h = 0; h < H; ++h) {
        __builtin_memcpy(r.energy + 4 * h, &e[h], sizeof(V4d));
        __builtin_memcpy(r.tw + 4 * h, &y[h], sizeof(V4d));
        __builtin_memcpy(r.maxima + 4 * h, &mx[h], sizeof(V4d));
        __builtin_memcpy(r.minima + 4 * h, &mn[h], sizeof(V4d));
    }
    V8f mag;
    __builtin_memcpy(&mag, r.magnitude, sizeof mag);
    V8f top;
#if defined(ORV_SQRT_F)
    top = ORV_SQRT_F(peak2);
#else
    for (std::size_t l = 0; l < 8; ++l) top[l] = __builtin_sqrtf(peak2[l]);
#endif
    ORV_MAX_F(mag, top);
    __builtin_memcpy(r.magnitude, &mag, sizeof mag);
}

#if !defined(ORV_NARROW_KERNELS)
ORV_KERNEL_TARGET void levels(const float* frames, std::size_t n, const LevelRun& r) {
    if (r.lanes <= 4) {
        levelsRun<1>(frames, n, r);
    } else {
        levelsRun<2>(frames, n, r);
    }
}
#endif

// Statistics of the consecutive samples of one signal (levelsSingle): as levelsRun, with
// blocks of sixteen samples as two eight-float vectors. The sums of eight blocks at a time
// are taken across their vectors by one transposing tree of shuffles and adds.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void sumsOf(const V8f* v, V8f& out) {
    V8f t[4], u[2];
#pragma GCC unroll 4
    for (std::size_t q = 0; q < 4; ++q) {
        const V8f a = __builtin_shufflevector(v[2 * q], v[2 * q + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        const V8f b = __builtin_shufflevector(v[2 * q], v[2 * q + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        t[q] = a + b;
    }
#pragma GCC unroll 2
    for (std::size_t q = 0; q < 2; ++q) {
        const V8f a = __builtin_shufflevector(t[2 * q], t[2 * q + 1], 0, 1, 8, 9, 4, 5, 12, 13);
        const V8f b = __builtin_shufflevector(t[2 * q], t[2 * q + 1], 2, 3, 10, 11, 6, 7, 14, 15);
        u[q] = a + b;
    }
    const V8f a = __builtin_shufflevector(u[0], u[1], 0, 1, 2, 3, 8, 9, 10, 11);
    const V8f b = __builtin_shufflevector(u[0], u[1], 4, 5, 6, 7, 12, 13, 14, 15);
    out = a + b;
}

// The running state of levelsSingle, in double precision.
struct SingleLevel {
    double e, y, mx, mn, a, keep1, g2;
};

// One sample the direct way.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void weighOne(float v, SingleLevel& s) {
    const double p = static_cast<double>(v) * static_cast<double>(v) * s.g2;
    s.e += p;
    s.y = s.keep1 * s.y + s.a * p;
    s.mx = s.mx > s.y ? s.mx : s.y;
    s.mn = s.mn < s.y ? s.mn : s.y;
}

// A block of samples x[0 .. count - 1] with float sums total and weighted, keep =
// (1 - a)^count: as blockLevels.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void singleBlock(const float* x, std::size_t count,
                                                                 float total, float weighted,
                                                                 double keep, SingleLevel& s) {
    constexpr double kSlack = 1.0 + 1.0 / 65536.0;
    const double t = static_cast<double>(total) * s.g2;
    if (s.y + (s.a * kSlack) * t <= s.mx && keep * s.y >= s.mn) {
        s.e += t;
        s.y = keep * s.y + static_cast<double>(weighted) * s.g2;
        return;
    }
    for (std::size_t k = 0; k < count; ++k) weighOne(x[k], s);
}

// Records samples first .. first + count - 1 for the peak search when a square of p reaches
// the squared threshold.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void candidateSingle(
    const LevelRun& r, const V8f& p, const V8f& reach2, std::size_t first, std::size_t count) {
    const V8i hit = p >= reach2;
    if (anyBit(hit)) {
        r.candidates[2 * *r.candidateCount] = static_cast<std::uint32_t>(first);
        r.candidates[2 * *r.candidateCount + 1] = static_cast<std::uint32_t>(count);
        ++*r.candidateCount;
    }
}

// A segment of levelsSingle: samples x[first .. first + n - 1] of the call, within one 10 ms
// step.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void singleSegment(const float* x, std::size_t n,
                                                                   std::size_t first,
                                                                   const LevelRun& r,
                                                                   const V8f& reach2, V8f& peak2,
                                                                   SingleLevel& s) {
    V8f w0, w1;
    __builtin_memcpy(&w0, r.weightsF, sizeof w0);
    __builtin_memcpy(&w1, r.weightsF + 8, sizeof w1);
    x += first;
    std::size_t i = 0;
    while (n - i >= 16) {
        const std::size_t blocks = (n - i) / 16 < 8 ? (n - i) / 16 : 8;
        V8f sums[8], accs[8];
        for (std::size_t b = blocks; b < 8; ++b) sums[b] = accs[b] = V8f{};
        for (std::size_t b = 0; b < blocks; ++b) {
            V8f v0, v1;
            __builtin_memcpy(&v0, x + i + 16 * b, sizeof v0);
            __builtin_memcpy(&v1, x + i + 16 * b + 8, sizeof v1);
            const V8f p0 = v0 * v0;
            const V8f p1 = v1 * v1;
            candidateSingle(r, p0, reach2, first + i + 16 * b, 8);
            candidateSingle(r, p1, reach2, first + i + 16 * b + 8, 8);
            ORV_MAX_F(peak2, p0);
            ORV_MAX_F(peak2, p1);
            sums[b] = p0 + p1;
            accs[b] = w0 * p0 + w1 * p1;
        }
        V8f total, weighted;
        sumsOf(sums, total);
        sumsOf(accs, weighted);
        for (std::size_t b = 0; b < blocks; ++b) {
            singleBlock(x + i + 16 * b, 16, total[b], weighted[b], r.keep16, s);
        }
        i += 16 * blocks;
    }
    if (n - i >= 8) {
        V8f v;
        __builtin_memcpy(&v, x + i, sizeof v);
        const V8f p = v * v;
        candidateSingle(r, p, reach2, first + i, 8);
        ORV_MAX_F(peak2, p);
        V8f sums[8] = {p}, accs[8] = {w1 * p};
        V8f total, weighted;
        sumsOf(sums, total);
        sumsOf(accs, weighted);
        singleBlock(x + i, 8, total[0], weighted[0], r.keep8, s);
        i += 8;
    }
    if (i < n) {
        V8f p = {};
        for (std::size_t k = i; k < n; ++k) {
            p[k - i] = x[k] * x[k];
            weighOne(x[k], s);
        }
        candidateSingle(r, p, reach2, first + i, n - i);
        ORV_MAX_F(peak2, p);
    }
}

ORV_KERNEL_TARGET void levelsSingle(const float* x, std::size_t n, const LevelRun& r) {
    SingleLevel s{r.energy[0], r.tw[0],       r.maxima[0], r.minima[0],
                  r.alpha,     1.0 - r.alpha, r.gain2[0]};
    const V8f reach2 = r.reach[0] * r.reach[0] - V8f{};
    V8f peak2 = {};
    std::size_t phase = r.tickPhase;
    std::size_t ticks = 0;
    for (std::size_t start = 0; start < n;) {
        const std::size_t m = n - start < r.tickLength - phase ? n - start : r.tickLength - phase;
        singleSegment(x, m, start, r, reach2, peak2, s);
        start += m;
        phase += m;
        if (phase == r.tickLength) {
            phase = 0;
            r.tickLevels[ticks++] = s.y;
        }
    }
    *r.tickCount = ticks;
    r.energy[0] = s.e;
    r.tw[0] = s.y;
    r.maxima[0] = s.mx;
    r.minima[0] = s.mn;
    float top = peak2[0];
    for (std::size_t l = 1; l < 8; ++l) top = top > peak2[l] ? top : peak2[l];
    const float m = __builtin_sqrtf(top);
    r.magnitude[0] = r.magnitude[0] > m ? r.magnitude[0] : m;
}

// Classes of levels, four at a time: p = m 2^e with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.172, by its series to z^9 (error below
// 2e-9 in ln m), then rounded where safe.
ORV_KERNEL_TARGET void levelClasses(const double* powers, std::size_t n, double* out) {
    constexpr double kSqrt2 = 1.4142135623730950488;
    constexpr double kLn2 = 0.69314718055994530942;
    constexpr double kTenthsPerNeper = 43.429448190325182765;  // 100 / ln 10
    constexpr double kTwo52 = 4503599627370496.0;
    for (std::size_t i = 0; i < n; i += 4) {
        V4d p = V4d{} + 1.0;
        if (i + 4 <= n) {
            __builtin_memcpy(&p, powers + i, sizeof p);
        } else {
            for (std::size_t k = 0; i + k < n; ++k) p[k] = powers[i + k];
        }
        V4u bits;
        __builtin_memcpy(&bits, &p, sizeof bits);
        // The biased exponent as a double, exactly: 2^52 + e' read as a double, minus 2^52.
        const V4u exponentBits = ((bits >> 52) & 0x7ff) | 0x4330000000000000ULL;
        V4d e;
        __builtin_memcpy(&e, &exponentBits, sizeof e);
        e -= kTwo52 + 1023.0;
        const V4u mantissaBits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
        V4d m;
        __builtin_memcpy(&m, &mantissaBits, sizeof m);
        const V4l big = m > kSqrt2;
        V4d scale, step;
        const V4d half = V4d{} + 0.5, one = V4d{} + 1.0, zero = V4d{};
        ORV_SELECT(scale, big, half, one);
        ORV_SELECT(step, big, one, zero);
        m *= scale;
        e += step;
        const V4d z = (m - 1.0) / (m + 1.0);
        const V4d z2 = z * z;
        const V4d series =
            1.0 + z2 * (1.0 / 3.0 + z2 * (1.0 / 5.0 + z2 * (1.0 / 7.0 + z2 * (1.0 / 9.0))));
        const V4d exact = (e * kLn2 + 2.0 * z * series) * kTenthsPerNeper;
        constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: rounds to an integer
        constexpr double kMargin = 1e-3;               // tenths of a dB
        const V4d nearest = (exact + kRound) - kRound;
        V4d off = exact - nearest;
        V4u offBits;
        __builtin_memcpy(&offBits, &off, sizeof offBits);
        offBits &= 0x7fffffffffffffffULL;
        __builtin_memcpy(&off, &offBits, sizeof off);
        const V4l safe = (off < 0.5 - kMargin) & (p >= 0x1p-1022) & (p <= 0x1.fffffffffffffp+1023);
        const V4d none = V4d{} + __builtin_nan("");
        V4d level;
        ORV_SELECT(level, safe, nearest, none);
        if (i + 4 <= n) {
            __builtin_memcpy(out + i, &level, sizeof level);
        } else {
            for (std::size_t k = 0; i + k < n; ++k) out[i + k] = level[k];
        }
    }
}

// One frame of lanesRun. Swap false: w1 holds each section's output one frame back, w2 two
// frames back, and w2 receives the new output; Swap true: the other way round.
template <typename T, std::size_t K, bool Extra, bool Swap>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void laneFrames(
    T u, float* out, const typename LaneVec<T>::V (&a1)[K][LaneVec<T>::kParts],
    const typename LaneVec<T>::V (&a2)[K][LaneVec<T>::kParts],
    typename LaneVec<T>::V (&w1)[K][LaneVec<T>::kParts],
    typename LaneVec<T>::V (&w2)[K][LaneVec<T>::kParts],
    const typename LaneVec<T>::Mask (&used)[LaneVec<T>::kParts],
    const typename LaneVec<T>::Mask (&extra)[LaneVec<T>::kParts]) {
    using V = typename LaneVec<T>::V;
    using Mask = typename LaneVec<T>::Mask;
    constexpr std::size_t P = LaneVec<T>::kParts;
    constexpr std::size_t L = 8 / P;  // lanes per part
    auto& newer = Swap ? w2 : w1;
    auto& older = Swap ? w1 : w2;
    const V in = u - V{};  // broadcast (x - 0 is x exactly)
#pragma GCC unroll 2
    for (std::size_t p = 0; p < P; ++p) {
        // Unused lanes (gain zero) get no input and read zero.
        V x;
        Mask inBits;
        __builtin_memcpy(&inBits, &in, sizeof inBits);
        inBits &= used[p];
        __builtin_memcpy(&x, &inBits, sizeof x);
        V before = {};  // section K - 2's output two frames back
#pragma GCC unroll 4
        for (std::size_t k = 0; k < K; ++k) {
            if (Extra && k + 2 == K) before = older[k][p];
            if (Extra && k + 1 == K) {
                // x - z before for z = 0 or 1: the product by a mask, off the multipliers.
                Mask bits;
                __builtin_memcpy(&bits, &before, sizeof bits);
                bits &= extra[p];
                V masked;
                __builtin_memcpy(&masked, &bits, sizeof masked);
                x = x - masked;
            }
            // w[n-2] first: the recursion through w[n-1] is a single multiply-add.
            const V t = x - a2[k][p] * older[k][p];
            older[k][p] = t - a1[k][p] * newer[k][p];
            x = older[k][p];
        }
        if constexpr (P == 1) {
            __builtin_memcpy(out, &x, sizeof x);
        } else {
            V4f f;
            ORV_NARROW(f, x);
            __builtin_memcpy(out + p * L, &f, sizeof f);
        }
    }
}

// Extra: some lanes have one section more than the zeros of the input: their last section
// first applies the remaining (1 - z^-2) to its input, the previous section's output.
template <typename T, std::size_t K, bool Extra>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void lanesRun(const T* u, std::size_t n, float* out,
                                                              const T* coef, const T* gain,
                                                              const T* zero, T* state) {
    using V = typename LaneVec<T>::V;
    using Mask = typename LaneVec<T>::Mask;
    constexpr std::size_t P = LaneVec<T>::kParts;
    constexpr std::size_t L = 8 / P;  // lanes per part
    V a1[K][P], a2[K][P], w1[K][P], w2[K][P], z[P] = {};
    Mask used[P], extra[P] = {};
#pragma GCC unroll 16
    for (std::size_t p = 0; p < P; ++p) {
#pragma GCC unroll 16
        for (std::size_t k = 0; k < K; ++k) {
            __builtin_memcpy(&a1[k][p], coef + (2 * k) * 8 + p * L, sizeof(V));
            __builtin_memcpy(&a2[k][p], coef + (2 * k + 1) * 8 + p * L, sizeof(V));
            __builtin_memcpy(&w1[k][p], state + (2 * k) * 8 + p * L, sizeof(V));
            __builtin_memcpy(&w2[k][p], state + (2 * k + 1) * 8 + p * L, sizeof(V));
        }
        V g;
        __builtin_memcpy(&g, gain + p * L, sizeof(V));
        used[p] = g != V{};
        // Unused lanes start from rest too.
        const V rest = {};
#pragma GCC unroll 16
        for (std::size_t k = 0; k < K; ++k) {
            ORV_SELECT(w1[k][p], used[p], w1[k][p], rest);
            ORV_SELECT(w2[k][p], used[p], w2[k][p], rest);
        }
        if (Extra) {
            __builtin_memcpy(&z[p], zero + p * L, sizeof(V));
            extra[p] = z[p] != V{};
        }
    }
    // Two frames a step, the second with the roles of the two state arrays swapped: no
    // copies from one to the other.
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        laneFrames<T, K, Extra, false>(u[i], out + i * 8, a1, a2, w1, w2, used, extra);
        laneFrames<T, K, Extra, true>(u[i + 1], out + (i + 1) * 8, a1, a2, w1, w2, used, extra);
    }
    if (i < n) {
        laneFrames<T, K, Extra, false>(u[i], out + i * 8, a1, a2, w1, w2, used, extra);
        // The newest values are in w2 now.
#pragma GCC unroll 16
        for (std::size_t k = 0; k < K; ++k) {
#pragma GCC unroll 2
            for (std::size_t p = 0; p < P; ++p) {
                const V newest = w2[k][p];
                w2[k][p] = w1[k][p];
                w1[k][p] = newest;
            }
        }
    }
#pragma GCC unroll 16
    for (std::size_t p = 0; p < P; ++p) {
#pragma GCC unroll 16
        for (std::size_t k = 0; k < K; ++k) {
            __builtin_memcpy(state + (2 * k) * 8 + p * L, &w1[k][p], sizeof(V));
            __builtin_memcpy(state + (2 * k + 1) * 8 + p * L, &w2[k][p], sizeof(V));
        }
    }
}

#if !defined(ORV_NARROW_KERNELS)
template <std::size_t K>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void lanesPairRun(const LaneRun& ra,
                                                                  const LaneRun& rb) {
    V8f a1[2][K][1], a2[2][K][1], w1[2][K][1], w2[2][K][1];
    V8i used[2][1], none[1] = {};
    const LaneRun* runs[2] = {&ra, &rb};
#pragma GCC unroll 2
    for (std::size_t r = 0; r < 2; ++r) {
        V8f g;
        __builtin_memcpy(&g, runs[r]->gain, sizeof g);
        used[r][0] = g != V8f{};
        const V8f rest = {};
#pragma GCC unroll 4
        for (std::size_t k = 0; k < K; ++k) {
            __builtin_memcpy(&a1[r][k][0], runs[r]->coef + (2 * k) * 8, sizeof(V8f));
            __builtin_memcpy(&a2[r][k][0], runs[r]->coef + (2 * k + 1) * 8, sizeof(V8f));
            __builtin_memcpy(&w1[r][k][0], runs[r]->state + (2 * k) * 8, sizeof(V8f));
            __builtin_memcpy(&w2[r][k][0], runs[r]->state + (2 * k + 1) * 8, sizeof(V8f));
            // Unused lanes start from rest too.
            ORV_SELECT(w1[r][k][0], used[r][0], w1[r][k][0], rest);
            ORV_SELECT(w2[r][k][0], used[r][0], w2[r][k][0], rest);
        }
    }
    // Four frames of a and two of b a step, each group's state roles alternating (see
    // laneFrames), then the rest of each group on its own.
    std::size_t ia = 0, ib = 0;
    for (; ia + 4 <= ra.n && ib + 2 <= rb.n; ia += 4, ib += 2) {
        laneFrames<float, K, false, false>(ra.u[ia], ra.out + ia * 8, a1[0], a2[0], w1[0], w2[0],
                                           used[0], none);
        laneFrames<float, K, false, false>(rb.u[ib], rb.out + ib * 8, a1[1], a2[1], w1[1], w2[1],
                                           used[1], none);
        laneFrames<float, K, false, true>(ra.u[ia + 1], ra.out + (ia + 1) * 8, a1[0], a2[0], w1[0],
                                          w2[0], used[0], none);
        laneFrames<float, K, false, false>(ra.u[ia + 2], ra.out + (ia + 2) * 8, a1[0], a2[0], w1[0],
                                           w2[0], used[0], none);
        laneFrames<float, K, false, true>(rb.u[ib + 1], rb.out + (ib + 1) * 8, a1[1], a2[1], w1[1],
                                          w2[1], used[1], none);
        laneFrames<float, K, false, true>(ra.u[ia + 3], ra.out + (ia + 3) * 8, a1[0], a2[0], w1[0],
                                          w2[0], used[0], none);
    }
    for (std::size_t r = 0; r < 2; ++r) {
        const LaneRun& run = *runs[r];
        std::size_t i = r == 0 ? ia : ib;
        for (; i + 2 <= run.n; i += 2) {
            laneFrames<float, K, false, false>(run.u[i], run.out + i * 8, a1[r], a2[r], w1[r],
                                               w2[r], used[r], none);
            laneFrames<float, K, false, true>(run.u[i + 1], run.out + (i + 1) * 8, a1[r], a2[r],
                                              w1[r], w2[r], used[r], none);
        }
        const bool odd = i < run.n;
        if (odd) {
            laneFrames<float, K, false, false>(run.u[i], run.out + i * 8, a1[r], a2[r], w1[r],
                                               w2[r], used[r], none);
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < K; ++k) {
            // After an odd number of frames the newest values are in w2.
            __builtin_memcpy(run.state + (2 * k) * 8, odd ? &w2[r][k][0] : &w1[r][k][0],
                             sizeof(V8f));
            __builtin_memcpy(run.state + (2 * k + 1) * 8, odd ? &w1[r][k][0] : &w2[r][k][0],
                             sizeof(V8f));
        }
    }
}

#define ORV_PAIR_ENTRY(NAME, K) \
    ORV_KERNEL_TARGET void NAME(const LaneRun& a, const LaneRun& b) { lanesPairRun<K>(a, b); }
ORV_PAIR_ENTRY(lanesPairF1, 1)
ORV_PAIR_ENTRY(lanesPairF2, 2)
ORV_PAIR_ENTRY(lanesPairF3, 3)
ORV_PAIR_ENTRY(lanesPairF4, 4)
#undef ORV_PAIR_ENTRY

#define ORV_LANES_ENTRY(NAME, T, K)                                                            \
    ORV_KERNEL_TARGET void NAME(const T* u, std::size_t n, float* out, const T* c, const T* g, \
                                const T* zero, T* s) {                                         \
        if (zero != nullptr) {                                                                 \
            lanesRun<T, K, true>(u, n, out, c, g, zero, s);                                    \
        } else {                                                                               \
            lanesRun<T, K, false>(u, n, out, c, g, zero, s);                                   \
        }                                                                                      \
    }
ORV_LANES_ENTRY(lanesF1, float, 1)
ORV_LANES_ENTRY(lanesF2, float, 2)
ORV_LANES_ENTRY(lanesF3, float, 3)
ORV_LANES_ENTRY(lanesF4, float, 4)
ORV_LANES_ENTRY(lanesD1, double, 1)
ORV_LANES_ENTRY(lanesD2, double, 2)
ORV_LANES_ENTRY(lanesD3, double, 3)
ORV_LANES_ENTRY(lanesD4, double, 4)
#undef ORV_LANES_ENTRY
#endif

// (1 - z^-2)^Order of x (x[-8] .. x[-1] readable), in double, stored as T; eight outputs a
// step.
template <typename T, unsigned Order>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void zerosRun(const float* x, std::size_t n,
                                                              T* out) {
    constexpr double kCoef[5][5] = {
        {1, 0, 0, 0, 0}, {1, -1, 0, 0, 0}, {1, -2, 1, 0, 0}, {1, -3, 3, -1, 0}, {1, -4, 6, -4, 1}};
#if defined(ORV_NARROW_KERNELS)
    // Two-register vectors: each input widened where it is used.
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        V4f v;
        __builtin_memcpy(&v, x + i, sizeof v);
        V4d acc;
        ORV_WIDEN(acc, v);
        for (unsigned j = 1; j <= Order; ++j) {
            __builtin_memcpy(&v, x - 2 * j + i, sizeof v);
            V4d w;
            ORV_WIDEN(w, v);
            acc += kCoef[Order][j] * w;
        }
#else
    // Each input widened once: the samples two, four, six and eight back come from the last
    // three vectors of four (x[i - 2 .. i + 1] is the upper half of one and the lower half of
    // the next).
    V4d back[2];  // x[i - 8 .. i - 5], x[i - 4 .. i - 1]
    for (std::size_t h = 0; h < 2; ++h) {
        V4f v;
        __builtin_memcpy(&v, x - 8 + 4 * h, sizeof v);
        ORV_WIDEN(back[h], v);
    }
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        V4f v;
        __builtin_memcpy(&v, x + i, sizeof v);
        V4d current;
        ORV_WIDEN(current, v);
        const V4d terms[5] = {current, __builtin_shufflevector(back[1], current, 2, 3, 4, 5),
                              back[1], __builtin_shufflevector(back[0], back[1], 2, 3, 4, 5),
                              back[0]};
        V4d acc = current;
#pragma GCC unroll 4
        for (unsigned j = 1; j <= Order; ++j) acc += kCoef[Order][j] * terms[j];
        back[0] = back[1];
        back[1] = current;
#endif
        if constexpr (sizeof(T) == sizeof(float)) {
            V4f f;
            ORV_NARROW(f, acc);
            __builtin_memcpy(out + i, &f, sizeof f);
        } else {
            __builtin_memcpy(out + i, &acc, sizeof acc);
        }
    }
    for (; i < n; ++i) {
        double acc = x[i];
        for (unsigned j = 1; j <= Order; ++j)
            acc += kCoef[Order][j] * static_cast<double>((x - 2 * j)[i]);
        out[i] = static_cast<T>(acc);
    }
}

#define ORV_ZEROS_ENTRY(NAME, T, ORDER)                                  \
    ORV_KERNEL_TARGET void NAME(const float* x, std::size_t n, T* out) { \
        zerosRun<T, ORDER>(x, n, out);                                   \
    }
ORV_ZEROS_ENTRY(zerosF1, float, 1)
ORV_ZEROS_ENTRY(zerosF2, float, 2)
ORV_ZEROS_ENTRY(zerosF3, float, 3)
ORV_ZEROS_ENTRY(zerosF4, float, 4)
ORV_ZEROS_ENTRY(zerosD1, double, 1)
ORV_ZEROS_ENTRY(zerosD2, double, 2)
ORV_ZEROS_ENTRY(zerosD3, double, 3)
ORV_ZEROS_ENTRY(zerosD4, double, 4)
#undef ORV_ZEROS_ENTRY
