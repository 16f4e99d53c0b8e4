// Kernels for processors with 64-byte vectors (AVX-512), where one instruction does the work
// of two on eight floats or four doubles. kernels.cpp includes this file in the namespace of
// that table, after kernel_bodies.h, with ORV_KERNEL_TARGET set; the table takes these in
// place of the AVX2 forms and everything else from kernel_bodies.h. Types V8d, V16f, V8l
// (GCC vectors) come from kernels.cpp.
//
// The cascades are the state-space steps of iirRun: next state = p s + q u, outputs
// y = o s + t u per block of sixteen samples. In single precision a product with a matrix
// of eight rows is taken two columns at a time: the two columns interleaved in one vector
// (the ...Pairs arrays of IirBlockPlan), times the two inputs repeated eight times; each
// pair of lanes then holds two halves of one row's sum, added at the end of the block.

// The pair of floats at p (or of a float vector's elements 2m, 2m + 1) in every pair of
// lanes. Broadcast as a 64-bit integer: the bits pass unchanged.
[[gnu::always_inline]] ORV_KERNEL_TARGET inline V16f pairAt(const float* p) {
    long long bits;
    __builtin_memcpy(&bits, p, sizeof bits);
    const V8l v = {bits, bits, bits, bits, bits, bits, bits, bits};
    return __builtin_bit_cast(V16f, v);
}

// Adds the two halves of each pair of lanes: element j of the result is v[2j] + v[2j + 1].
[[gnu::always_inline]] ORV_KERNEL_TARGET inline V8f foldPairs(const V16f& v) {
    const V16f even =
        __builtin_shufflevector(v, v, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14);
    const V16f odd =
        __builtin_shufflevector(v, v, 1, 3, 5, 7, 9, 11, 13, 15, 1, 3, 5, 7, 9, 11, 13, 15);
    const V16f sum = even + odd;
    return __builtin_shufflevector(sum, sum, 0, 1, 2, 3, 4, 5, 6, 7);
}

// A cascade in double precision: the state (up to eight values) in one vector, the sixteen
// outputs of a block in two, the inputs broadcast one by one.
template <std::size_t N>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void iirWideRun(const IirBlockPlan& pl,
                                                                double* state, const float* in,
                                                                std::size_t blocks, float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    V8d s;
    __builtin_memcpy(&s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        alignas(64) double x[B];
        V16f part;
        __builtin_memcpy(&part, in + b * B, sizeof part);
        const V8d lo = __builtin_convertvector(
            __builtin_shufflevector(part, part, 0, 1, 2, 3, 4, 5, 6, 7), V8d);
        const V8d hi = __builtin_convertvector(
            __builtin_shufflevector(part, part, 8, 9, 10, 11, 12, 13, 14, 15), V8d);
        __builtin_memcpy(x, &lo, sizeof lo);
        __builtin_memcpy(x + 8, &hi, sizeof hi);
        V8d next[4] = {}, first[2] = {}, second[2] = {};
#pragma GCC unroll 16
        for (std::size_t i = 0; i < B; ++i) {
            const V8d u = x[i] - V8d{};
            V8d col;
            __builtin_memcpy(&col, pl.q[i], sizeof col);
            next[i % 2] += col * u;
            // An input does not reach the outputs before it.
            if (i < B / 2) {
                __builtin_memcpy(&col, &pl.t[i][0], sizeof col);
                first[i % 2] += col * u;
            }
            __builtin_memcpy(&col, &pl.t[i][B / 2], sizeof col);
            second[i % 2] += col * u;
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < N; ++k) {
            const V8d sk = s[k] - V8d{};
            V8d col;
            __builtin_memcpy(&col, pl.p[k], sizeof col);
            next[2 + k % 2] += col * sk;
            __builtin_memcpy(&col, &pl.o[k][0], sizeof col);
            first[k % 2] += col * sk;
            __builtin_memcpy(&col, &pl.o[k][B / 2], sizeof col);
            second[k % 2] += col * sk;
        }
        s = (next[2] + next[3]) + (next[0] + next[1]);
        const V8f a = __builtin_convertvector(first[0] + first[1], V8f);
        const V8f c = __builtin_convertvector(second[0] + second[1], V8f);
        __builtin_memcpy(out + b * B, &a, sizeof a);
        __builtin_memcpy(out + b * B + B / 2, &c, sizeof c);
    }
    __builtin_memcpy(state, &s, sizeof s);
}

#define ORV_IIR_WIDE_ENTRY(NAME, N)                                                     \
    ORV_KERNEL_TARGET void NAME(const IirBlockPlan& pl, double* state, const float* in, \
                                std::size_t blocks, float* out) {                       \
        iirWideRun<N>(pl, state, in, blocks, out);                                      \
    }
ORV_IIR_WIDE_ENTRY(iirWide2, 2)
ORV_IIR_WIDE_ENTRY(iirWide4, 4)
ORV_IIR_WIDE_ENTRY(iirWide6, 6)
ORV_IIR_WIDE_ENTRY(iirWide8, 8)
#undef ORV_IIR_WIDE_ENTRY

// A cascade in single precision, every output: the sixteen outputs of a block in one
// vector; the state's products taken two columns at a time.
template <std::size_t N>
[[gnu::always_inline]] ORV_KERNEL_TARGET inline void iirWideRunF(const IirBlockPlan& pl,
                                                                 float* state, const float* in,
                                                                 std::size_t blocks, float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    alignas(32) float s[8];
    __builtin_memcpy(s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        V16f next[4] = {}, y[2] = {};
#pragma GCC unroll 8
        for (std::size_t m = 0; m < B / 2; ++m) {
            V16f col;
            __builtin_memcpy(&col, pl.qfPairs[m], sizeof col);
            next[m % 2] += col * pairAt(x + 2 * m);
        }
#pragma GCC unroll 16
        for (std::size_t i = 0; i < B; ++i) {
            V16f col;
            __builtin_memcpy(&col, pl.tf[i], sizeof col);
            y[i % 2] += col * (x[i] - V16f{});
        }
#pragma GCC unroll 4
        for (std::size_t m = 0; m < (N + 1) / 2; ++m) {
            V16f col;
            __builtin_memcpy(&col, pl.pfPairs[m], sizeof col);
            next[2 + m % 2] += col * pairAt(s + 2 * m);
        }
#pragma GCC unroll 8
        for (std::size_t k = 0; k < N; ++k) {
            V16f col;
            __builtin_memcpy(&col, pl.of[k], sizeof col);
            y[k % 2] += col * (s[k] - V16f{});
        }
        const V8f ns = foldPairs((next[0] + next[1]) + (next[2] + next[3]));
        __builtin_memcpy(s, &ns, sizeof ns);
        const V16f outputs = y[0] + y[1];
        __builtin_memcpy(out + b * B, &outputs, sizeof outputs);
    }
    __builtin_memcpy(state, s, sizeof s);
}

#define ORV_IIR_WIDE_F_ENTRY(NAME, N)                                                  \
    ORV_KERNEL_TARGET void NAME(const IirBlockPlan& pl, float* state, const float* in, \
                                std::size_t blocks, float* out) {                      \
        iirWideRunF<N>(pl, state, in, blocks, out);                                    \
    }
ORV_IIR_WIDE_F_ENTRY(iirWideF2, 2)
ORV_IIR_WIDE_F_ENTRY(iirWideF4, 4)
ORV_IIR_WIDE_F_ENTRY(iirWideF6, 6)
ORV_IIR_WIDE_F_ENTRY(iirWideF8, 8)
#undef ORV_IIR_WIDE_F_ENTRY

// Decimation in single precision: the eight odd outputs of a block, and the state, each as
// pairs of lanes.
ORV_KERNEL_TARGET void decimateWideF(const IirBlockPlan& pl, float* state, const float* in,
                                     std::size_t blocks, float* out) {
    constexpr std::size_t B = IirBlockPlan::kBlock;
    alignas(32) float s[8];
    __builtin_memcpy(s, state, sizeof s);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float* x = in + b * B;
        V16f next[4] = {}, y[4] = {};
#pragma GCC unroll 8
        for (std::size_t m = 0; m < B / 2; ++m) {
            const V16f u = pairAt(x + 2 * m);
            V16f col;
            __builtin_memcpy(&col, pl.qfPairs[m], sizeof col);
            next[m % 2] += col * u;
            __builtin_memcpy(&col, pl.tdfPairs[m], sizeof col);
            y[m % 2] += col * u;
        }
#pragma GCC unroll 4
        for (std::size_t m = 0; m < 4; ++m) {
            const V16f sm = pairAt(s + 2 * m);
            V16f col;
            __builtin_memcpy(&col, pl.pfPairs[m], sizeof col);
            next[2 + m % 2] += col * sm;
            __builtin_memcpy(&col, pl.odfPairs[m], sizeof col);
            y[2 + m % 2] += col * sm;
        }
        const V8f ns = foldPairs((next[0] + next[1]) + (next[2] + next[3]));
        __builtin_memcpy(s, &ns, sizeof ns);
        const V8f outputs = foldPairs((y[0] + y[1]) + (y[2] + y[3]));
        __builtin_memcpy(out + b * (B / 2), &outputs, sizeof outputs);
    }
    __builtin_memcpy(state, s, sizeof s);
}
