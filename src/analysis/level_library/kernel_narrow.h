// Kernels written for 16-byte vectors: four floats or two doubles, the registers of the
// generic code path (SSE2, no fused multiply-add). kernels.cpp includes this file after
// kernel_bodies.h in the generic namespace only and uses these in its table where the forms
// on eight floats or four doubles would run short of registers (each is two here) or build
// vectors element by element through memory. Same results as kernel_bodies.h up to
// rounding (no fused multiply-add, sums in other orders). Types V4f, V2d, V4i, V2l come
// from kernels.cpp.

// Decimation in single precision (decimateF): the state and the outputs as two halves.
inline void decimateNarrow(const IirBlockPlan& pl, float* state, const float* in,
                           std::size_t blocks, float* out) {
    // The state holds eight floats as two V4f halves and is loaded once, then carried in registers
    // across all blocks. Each block maps B inputs and the eight state values to a new state and to
    // eight outputs, so the output pointer advances by B / 2 per block.
    constexpr std::size_t B = IirBlockPlan::kBlock;
    V4f s[2];
    __builtin_memcpy(s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        // Each half keeps two accumulators, chosen by index parity, which are added at the end.
        // This splits the chain of dependent additions in two. It is one reason the sums come out
        // in a different order than in kernel_bodies.h.
        V4f next[2][2] = {}, y[2][2] = {};
        for (std::size_t i = 0; i < B; ++i) {
            // Subtracting a zero vector from the scalar broadcasts x[i] into all four lanes.
            const V4f u = x[i] - V4f{};
            for (std::size_t h = 0; h < 2; ++h) {
                V4f col;
                // Row i of qf holds at least eight columns, the weight of input i on each state
                // element. The unaligned copy takes columns 4h to 4h + 3.
                __builtin_memcpy(&col, &pl.qf[i][4 * h], sizeof col);
                next[h][i % 2] += col * u;
                __builtin_memcpy(&col, &pl.tdf[i][4 * h], sizeof col);
                y[h][i % 2] += col * u;
            }
        }
        // All eight state elements feed the new state through pf and the outputs through odf.
        for (std::size_t k = 0; k < 8; ++k) {
            const V4f sk = s[k / 4][k % 4] - V4f{};
            for (std::size_t h = 0; h < 2; ++h) {
                V4f col;
                __builtin_memcpy(&col, &pl.pf[k][4 * h], sizeof col);
                next[h][k % 2] += col * sk;
                __builtin_memcpy(&col, &pl.odf[k][4 * h], sizeof col);
                y[h][k % 2] += col * sk;
            }
        }
        for (std::size_t h = 0; h < 2; ++h) {
            // The state is replaced only after every input and state term has been accumulated, so
            // each term above reads the old state of this block.
            s[h] = next[h][0] + next[h][1];
            const V4f outputs = y[h][0] + y[h][1];
            __builtin_memcpy(out + b * (B / 2) + 4 * h, &outputs, sizeof outputs);
        }
    }
    // The final state is stored back so the next call continues the filter where this one stopped.
    __builtin_memcpy(state, s, sizeof s);
}

// A cascade in single precision (iirRunF): the state as two halves, the sixteen outputs of
// a block as four.
template <std::size_t N>
inline void iirNarrowF(const IirBlockPlan& pl, float* state, const float* in, std::size_t blocks,
                       float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    V4f s[2];
    __builtin_memcpy(s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        // Here y holds the sixteen outputs as four rows of four, r covering outputs 4r to 4r + 3.
        V4f next[2][2] = {}, y[4][2] = {};
        for (std::size_t i = 0; i < B; ++i) {
            const V4f u = x[i] - V4f{};
            for (std::size_t h = 0; h < 2; ++h) {
                V4f col;
                __builtin_memcpy(&col, &pl.qf[i][4 * h], sizeof col);
                next[h][i % 2] += col * u;
            }
            // The loop starts at row i / 4, so entries tf[i][j] with j below 4 * (i / 4) are never
            // read. For example, i = 5 starts at r = 1 and skips columns 0 to 3.
            for (std::size_t r = i / 4; r < 4; ++r) {
                V4f col;
                __builtin_memcpy(&col, &pl.tf[i][4 * r], sizeof col);
                y[r][i % 2] += col * u;
            }
        }
        // Only the first N state elements are read. The new state is still computed and stored for
        // all eight, from qf for every input and pf for rows below N.
        for (std::size_t k = 0; k < N; ++k) {
            const V4f sk = s[k / 4][k % 4] - V4f{};
            for (std::size_t h = 0; h < 2; ++h) {
                V4f col;
                __builtin_memcpy(&col, &pl.pf[k][4 * h], sizeof col);
                next[h][k % 2] += col * sk;
            }
            for (std::size_t r = 0; r < 4; ++r) {
                V4f col;
                __builtin_memcpy(&col, &pl.of[k][4 * r], sizeof col);
                y[r][k % 2] += col * sk;
            }
        }
        for (std::size_t h = 0; h < 2; ++h) s[h] = next[h][0] + next[h][1];
        for (std::size_t r = 0; r < 4; ++r) {
            const V4f outputs = y[r][0] + y[r][1];
            // Each block writes B floats, four per row, at out + b * B.
            __builtin_memcpy(out + b * B + 4 * r, &outputs, sizeof outputs);
        }
    }
    __builtin_memcpy(state, s, sizeof s);
}

// The macro gives each order N a plain function with the same signature as iirRunF, so it can sit
// in the kernel table.
#define ORV_NARROW_IIR_F(NAME, N)                                                        \
    void NAME(const IirBlockPlan& pl, float* state, const float* in, std::size_t blocks, \
              float* out) {                                                              \
        iirNarrowF<N>(pl, state, in, blocks, out);                                       \
    }
ORV_NARROW_IIR_F(iirNarrowF2, 2)
ORV_NARROW_IIR_F(iirNarrowF4, 4)
ORV_NARROW_IIR_F(iirNarrowF6, 6)
ORV_NARROW_IIR_F(iirNarrowF8, 8)
#undef ORV_NARROW_IIR_F

template <typename T>
struct NarrowVec;
// These specializations map the element type to the 16-byte vector holding its lanes: four floats
// or two doubles.
template <>
struct NarrowVec<float> {
    using V = V4f;
};
template <>
struct NarrowVec<double> {
    using V = V2d;
};

// Lanes of band filters (lanesRun), a part of 16 bytes at a time through all frames: four
// float lanes or two double lanes. A part without filters (gain zero in every lane) reads
// zero.
template <typename T, std::size_t K>
inline void lanesNarrow(const T* u, std::size_t n, float* out, const T* coef, const T* gain,
                        const T* zero, T* state) {
    using V = typename NarrowVec<T>::V;
    // There are eight lanes in all. Floats give two parts of four lanes and doubles give four
    // parts of two. Frame i of out and each row of coef and state are eight values wide, with lane
    // l at index l.
    constexpr std::size_t L = 16 / sizeof(T);  // lanes per part
    for (std::size_t part = 0; part < 8 / L; ++part) {
        const std::size_t first = part * L;
        bool used = false;
        // The gain is read only to find which lanes are used. It is not multiplied into the signal
        // here.
        for (std::size_t l = first; l < first + L; ++l) used = used || gain[l] != T{};
        // A part with zero gain in every lane writes zeros for all n frames and leaves its state
        // as it was.
        if (!used) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t l = first; l < first + L; ++l) out[i * 8 + l] = 0.0F;
            }
            continue;
        }
        // Stage k uses coefficient rows 2k (a1) and 2k + 1 (a2), and state rows 2k (w1) and 2k + 1
        // (w2), taken at the lanes of this part.
        V a1[K], a2[K], w1[K], w2[K], g, z = {};
        using M = decltype(g < g);
        for (std::size_t k = 0; k < K; ++k) {
            __builtin_memcpy(&a1[k], coef + (2 * k) * 8 + first, sizeof(V));
            __builtin_memcpy(&a2[k], coef + (2 * k + 1) * 8 + first, sizeof(V));
            __builtin_memcpy(&w1[k], state + (2 * k) * 8 + first, sizeof(V));
            __builtin_memcpy(&w2[k], state + (2 * k + 1) * 8 + first, sizeof(V));
        }
        __builtin_memcpy(&g, gain + first, sizeof g);
        // usedLanes has all bits set exactly in the lanes whose gain is nonzero.
        const M usedLanes = g != V{};
        // Unused lanes start from rest too.
        const V rest = {};
        for (std::size_t k = 0; k < K; ++k) {
            ORV_SELECT(w1[k], usedLanes, w1[k], rest);
            ORV_SELECT(w2[k], usedLanes, w2[k], rest);
        }
        // With zero null, z stays zero and the correction on the last stage subtracts nothing.
        const bool extra = zero != nullptr;
        if (extra) __builtin_memcpy(&z, zero + first, sizeof z);
        for (std::size_t i = 0; i < n; ++i) {
            // Unused lanes (gain zero) get no input and read zero.
            const V in = u[i] - V{};
            // The broadcast input is masked bitwise. Used lanes keep its bits and unused lanes
            // become +0.0, so with their state at rest they produce zero.
            M bits;
            __builtin_memcpy(&bits, &in, sizeof bits);
            bits &= usedLanes;
            V x;
            __builtin_memcpy(&x, &bits, sizeof x);
            V before = {};
            for (std::size_t k = 0; k < K; ++k) {
                // before receives the w2 of stage K - 2 as it was before that stage updated it
                // this frame. With K = 1 this never happens, before stays zero and zero has no
                // effect.
                if (extra && k + 2 == K) before = w2[k];
                // Before the last stage, z times that delayed value is subtracted from the stage
                // input.
                if (extra && k + 1 == K) x = x - z * before;
                // Each stage computes w = x - a2 * w2 - a1 * w1, an all-pole second-order
                // recursion. The delays then shift, and w becomes both the new w1 and the input of
                // the next stage.
                const V t = x - a2[k] * w2[k];
                const V w = t - a1[k] * w1[k];
                w2[k] = w1[k];
                w1[k] = w;
                x = w;
            }
            // Float lanes are stored as one vector. The two double lanes are narrowed to float one
            // at a time.
            if constexpr (L == 4) {
                __builtin_memcpy(out + i * 8 + first, &x, sizeof x);
            } else {
                out[i * 8 + first] = static_cast<float>(x[0]);
                out[i * 8 + first + 1] = static_cast<float>(x[1]);
            }
        }
        // Only parts with some used lane reach this point, so only their state rows are written
        // back.
        for (std::size_t k = 0; k < K; ++k) {
            __builtin_memcpy(state + (2 * k) * 8 + first, &w1[k], sizeof(V));
            __builtin_memcpy(state + (2 * k + 1) * 8 + first, &w2[k], sizeof(V));
        }
    }
}

// Each macro use fixes the element type and stage count K. This gives one table entry per
// combination with the lanesRun signature.
#define ORV_NARROW_LANES(NAME, T, K)                                                        \
    void NAME(const T* u, std::size_t n, float* out, const T* c, const T* g, const T* zero, \
              T* s) {                                                                       \
        lanesNarrow<T, K>(u, n, out, c, g, zero, s);                                        \
    }
ORV_NARROW_LANES(lanesNarrowF1, float, 1)
ORV_NARROW_LANES(lanesNarrowF2, float, 2)
ORV_NARROW_LANES(lanesNarrowF3, float, 3)
ORV_NARROW_LANES(lanesNarrowF4, float, 4)
ORV_NARROW_LANES(lanesNarrowD1, double, 1)
ORV_NARROW_LANES(lanesNarrowD2, double, 2)
ORV_NARROW_LANES(lanesNarrowD3, double, 3)
ORV_NARROW_LANES(lanesNarrowD4, double, 4)
#undef ORV_NARROW_LANES

// lanesPairF: one group after the other (no gain from overlapping on this path).
#define ORV_NARROW_PAIR(NAME, K)                                                  \
    void NAME(const LaneRun& a, const LaneRun& b) {                               \
        lanesNarrow<float, K>(a.u, a.n, a.out, a.coef, a.gain, nullptr, a.state); \
        lanesNarrow<float, K>(b.u, b.n, b.out, b.coef, b.gain, nullptr, b.state); \
    }
ORV_NARROW_PAIR(lanesPairNarrow1, 1)
ORV_NARROW_PAIR(lanesPairNarrow2, 2)
ORV_NARROW_PAIR(lanesPairNarrow3, 3)
ORV_NARROW_PAIR(lanesPairNarrow4, 4)
#undef ORV_NARROW_PAIR

// The two doubles of a float pair: lanes 2q, 2q + 1 of v.
inline V2d widenPair(const V4f& v, std::size_t q) {
    // Lanes 0 and 1 are widened for q = 0, and lanes 2 and 3 for any other q.
    return q == 0 ? V2d{v[0], v[1]} : V2d{v[2], v[3]};
}

// Frames carries a frame count in its type, so the block lambda can use it as a constant
// expression.
template <std::size_t N>
struct Frames {
    static constexpr std::size_t kCount = N;
};

// Statistics (levelsRun) of H four-lane halves, each as two pairs of doubles; the largest
// magnitudes (as squares) and the search stretches of all eight lanes. Blocks of sixteen
// frames, then one of eight, then frame by frame, as levelsRun.
template <std::size_t H>
inline void levelsNarrow(const float* frames, std::size_t n, const LevelRun& r) {
    // Half h covers lanes 4h to 4h + 3, as two V2d pairs. With H = 1 the second index-0 entries
    // stay unloaded and are never read.
    V2d e[2][2], y[2][2], mx[2][2], mn[2][2];
    for (std::size_t h = 0; h < H; ++h) {
        __builtin_memcpy(e[h], r.energy + 4 * h, sizeof e[h]);
        __builtin_memcpy(y[h], r.tw + 4 * h, sizeof y[h]);
        __builtin_memcpy(mx[h], r.maxima + 4 * h, sizeof mx[h]);
        __builtin_memcpy(mn[h], r.minima + 4 * h, sizeof mn[h]);
    }
    // peak2 tracks the largest squared sample of all eight lanes, whatever H is. It is compared
    // with the squared reach, so no square root is needed per frame.
    V4f peak2[2] = {}, reach2[2];
    __builtin_memcpy(reach2, r.reach, sizeof reach2);
    for (std::size_t q = 0; q < 2; ++q) reach2[q] *= reach2[q];
    // a is alpha and keep is 1 - alpha, both broadcast. Per frame, y becomes keep * y + a * p.
    const V2d a = r.alpha - V2d{};
    const V2d keep = (1.0 - r.alpha) - V2d{};
    V2d g2[2][2];
    for (std::size_t h = 0; h < H; ++h) __builtin_memcpy(g2[h], r.gain2 + 4 * h, sizeof g2[h]);
    constexpr double kSlack = 1.0 + 1.0 / 65536.0;  // as levelsRun
    // direct handles one frame in double precision. p is the squared sample times the squared
    // gain. p is added to the energy, the smoothed level y is updated, and y is folded into the
    // running maximum and minimum.
    auto direct = [&](const float* f) {
        for (std::size_t h = 0; h < H; ++h) {
            V4f part;
            __builtin_memcpy(&part, f + 4 * h, sizeof part);
            for (std::size_t q = 0; q < 2; ++q) {
                const V2d d = widenPair(part, q);
                const V2d p = d * d * g2[h][q];
                e[h][q] += p;
                y[h][q] = keep * y[h][q] + a * p;
                mx[h][q] = __builtin_ia32_maxpd(mx[h][q], y[h][q]);
                mn[h][q] = __builtin_ia32_minpd(mn[h][q], y[h][q]);
            }
        }
    };
    // candidate merges a stretch's per-lane maxima into peak2. If any of the eight lanes reaches
    // its squared reach, it appends the pair (first frame, count) at index 2 * *candidateCount.
    // The count is not reset here, so the buffer must have room after entries from earlier calls.
    auto candidate = [&](const V4f(&top)[2], std::size_t first, std::size_t count) {
        for (std::size_t q = 0; q < 2; ++q) peak2[q] = __builtin_ia32_maxps(peak2[q], top[q]);
        // The two halves are combined lane by lane with OR, so lanes l and l + 4 share one flag.
        // Any nonzero flag records the stretch.
        const V4i hit = (top[0] >= reach2[0]) | (top[1] >= reach2[1]);
        if ((hit[0] | hit[1] | hit[2] | hit[3]) != 0) {
            r.candidates[2 * *r.candidateCount] = static_cast<std::uint32_t>(first);
            r.candidates[2 * *r.candidateCount + 1] = static_cast<std::uint32_t>(count);
            ++*r.candidateCount;
        }
    };
    // count: 16 or 8 frames, as a type (Frames<N>) so that the loops unroll.
    auto block = [&](auto size, const float* f, std::size_t first, double keepBlock) {
        constexpr std::size_t count = decltype(size)::kCount;
        // A block of 8 uses the last eight of the sixteen weights, so cf[j] for j < 8 reads
        // weightsF[8 + j].
        const float* cf = r.weightsF + (16 - count);
        V4f sum[2][2] = {}, acc[2][2] = {};
#pragma GCC unroll 2
        // Peaks are taken per eight frames, so a block of 16 reports two candidate stretches of 8.
        for (std::size_t half = 0; half < count / 8; ++half) {
            V4f top[2] = {};
#pragma GCC unroll 8
            for (std::size_t j = 8 * half; j < 8 * half + 8; ++j) {
#pragma GCC unroll 2
                for (std::size_t q = 0; q < 2; ++q) {
                    V4f x;
                    __builtin_memcpy(&x, f + j * 8 + 4 * q, sizeof x);
                    const V4f p = x * x;
                    top[q] = __builtin_ia32_maxps(top[q], p);
                    // With H = 1 the second four lanes count only toward the peaks, not toward the
                    // sums.
                    if (q < H) {
                        sum[q][j % 2] += p;
                        acc[q][j % 2] += cf[j] * p;
                    }
                }
            }
            candidate(top, first + 8 * half, 8);
        }
        // keepBlock is the decay applied to y across the whole block in one step, as passed by the
        // caller: keep16 or keep8.
        const V2d keepB = keepBlock - V2d{};
        bool inside = true;
        V2d total[2][2], weighted[2][2];
        for (std::size_t h = 0; h < H; ++h) {
            const V4f s = sum[h][0] + sum[h][1];
            const V4f w = acc[h][0] + acc[h][1];
            for (std::size_t q = 0; q < 2; ++q) {
                total[h][q] = widenPair(s, q) * g2[h][q];
                weighted[h][q] = widenPair(w, q) * g2[h][q];
                // The block may be applied in one step only if neither extreme can change. The
                // rise limit y + a * total, with kSlack added for float rounding, must stay at or
                // below the maximum, and the fully decayed keepB * y must stay at or above the
                // minimum, in every lane.
                const V2l in = (y[h][q] + (a * kSlack) * total[h][q] <= mx[h][q]) &
                               (keepB * y[h][q] >= mn[h][q]);
                inside = inside && (in[0] & in[1]) == -1;
            }
        }
        // On this fast path, the energy gains the float block sum and y gains the block's weighted
        // sum, with no per-frame maximum or minimum update.
        if (inside) {
            for (std::size_t h = 0; h < H; ++h) {
                for (std::size_t q = 0; q < 2; ++q) {
                    e[h][q] += total[h][q];
                    y[h][q] = keepB * y[h][q] + weighted[h][q];
                }
            }
        } else {
            // Otherwise the whole block is redone frame by frame in double precision. Its
            // candidates have already been recorded.
            for (std::size_t j = 0; j < count; ++j) direct(f + j * 8);
        }
    };
    // Segments that end where a 10 ms step ends (as levelsRun).
    std::size_t phase = r.tickPhase;
    std::size_t ticks = 0;
    // Each segment ends at the end of the input or of the current tick, whichever comes first. For
    // example, with a tick length of 480, phase 470 and n = 100, the first segment is 10 frames,
    // all handled singly. The next is 90 frames: five blocks of 16, one of 8, then 2 single
    // frames.
    for (std::size_t start = 0; start < n;) {
        const std::size_t left = r.tickLength - phase;
        const std::size_t end = start + (n - start < left ? n - start : left);
        std::size_t i = start;
        // The candidate frame indices count from the start of frames in this call.
        for (; i + 16 <= end; i += 16) block(Frames<16>{}, frames + i * 8, i, r.keep16);
        if (i + 8 <= end) {
            block(Frames<8>{}, frames + i * 8, i, r.keep8);
            i += 8;
        }
        // Frames that remain are handled by direct, and they form one candidate stretch of end - i
        // frames.
        if (i < end) {
            V4f top[2] = {};
            for (std::size_t k = i; k < end; ++k) {
                for (std::size_t q = 0; q < 2; ++q) {
                    V4f x;
                    __builtin_memcpy(&x, frames + k * 8 + 4 * q, sizeof x);
                    top[q] = __builtin_ia32_maxps(top[q], x * x);
                }
                direct(frames + k * 8);
            }
            candidate(top, i, end - i);
        }
        phase += end - start;
        start = end;
        // When a tick completes, eight levels are written: lane l gets y of half l / 4, pair l % 4
        // / 2, element l % 2. Lanes beyond 4H get 0.0.
        if (phase == r.tickLength) {
            phase = 0;
            // tickLevels needs eight doubles per completed tick. tickCount is overwritten with
            // this call's count rather than added to.
            double* out = r.tickLevels + 8 * ticks++;
            for (std::size_t l = 0; l < 8; ++l)
                out[l] = l < 4 * H ? y[l / 4][l % 4 / 2][l % 2] : 0.0;
        }
    }
    *r.tickCount = ticks;
    // Only the H loaded halves are stored back, so the arrays for lanes beyond 4H are left
    // untouched.
    for (std::size_t h = 0; h < H; ++h) {
        __builtin_memcpy(r.energy + 4 * h, e[h], sizeof e[h]);
        __builtin_memcpy(r.tw + 4 * h, y[h], sizeof y[h]);
        __builtin_memcpy(r.maxima + 4 * h, mx[h], sizeof mx[h]);
        __builtin_memcpy(r.minima + 4 * h, mn[h], sizeof mn[h]);
    }
    // The stored magnitude only grows: it becomes the larger of its old value and the square root
    // of this call's largest square.
    for (std::size_t l = 0; l < 8; ++l) {
        const float m = __builtin_sqrtf(peak2[l / 4][l % 4]);
        r.magnitude[l] = r.magnitude[l] > m ? r.magnitude[l] : m;
    }
}

inline void levelsNarrowEntry(const float* frames, std::size_t n, const LevelRun& r) {
    // Up to four lanes fit in one half. More lanes use both halves.
    if (r.lanes <= 4) {
        levelsNarrow<1>(frames, n, r);
    } else {
        levelsNarrow<2>(frames, n, r);
    }
}
