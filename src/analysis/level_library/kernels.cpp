/*
 * Compiles the kernel bodies three times, once in each of three namespaces (generic, avx2,
 * avx512), and fills one KernelTable per namespace; the selectors at the end pick one table.
 * Before each include, the namespace defines the macros that kernel_bodies.h and its companions
 * expand (target attribute, lane select, broadcast, max/min, widen/narrow, all-set test), and
 * after the table it undefines them so the next namespace can set its own. The avx512 namespace
 * also includes kernel_wide.h after kernel_bodies.h, and its table takes the cascade entries from
 * it. kernels() asks the processor once, on first call, and keeps the widest table it finds.
 */
#include "level_library/kernels.h"

#include <cstddef>

namespace SlmLibrary {
namespace {

// These vector types must come before the includes, which name them without declaring them; V8d,
// V16f and V8l are the 64-byte vectors that only kernel_wide.h uses.
typedef double V4d __attribute__((vector_size(32)));
typedef float V8f __attribute__((vector_size(32)));
typedef float V4f __attribute__((vector_size(16)));
typedef long long V4l __attribute__((vector_size(32)));
typedef unsigned long long V4u __attribute__((vector_size(32)));
typedef int V4i __attribute__((vector_size(16)));
typedef int V8i __attribute__((vector_size(32)));
typedef long long V2l __attribute__((vector_size(16)));
typedef double V8d __attribute__((vector_size(64)));
typedef float V16f __attribute__((vector_size(64)));
typedef long long V8l __attribute__((vector_size(64)));

// Lane-wise select and element broadcast. AVX: the vector forms, one instruction each.
// Generic (vectors of two SSE registers): bit operations, which stay vector code.
#define ORV_SELECT_BITS(out, mask, a, b)          \
    do {                                          \
        auto m_ = (mask);                         \
        decltype(m_) a_, b_;                      \
        __builtin_memcpy(&a_, &(a), sizeof a_);   \
        __builtin_memcpy(&b_, &(b), sizeof b_);   \
        m_ = (a_ & m_) | (b_ & ~m_);              \
        __builtin_memcpy(&(out), &m_, sizeof m_); \
    } while (false)
// With GCC vectors a vector condition selects lane by lane, so each lane whose mask is nonzero
// takes a and every other lane takes b. The bit form above does the same with and/or on the mask's
// integer type, copying a and b bit for bit, so it needs each mask lane to be all ones or all
// zeros.
#define ORV_SELECT_VECTOR(out, mask, a, b) ((out) = (mask) ? (a) : (b))

// Running maxima and minima (a = a > b ? a : b, a = a < b ? a : b) of four doubles or of
// four or eight floats. Generic: the SSE2 instructions on each 16-byte part.
typedef double V2d __attribute__((vector_size(16)));
// Splits a and b into 16-byte parts (two V2d for a V4d, or one V4f for a V4f), applies op part by
// part and stores the result back into a; b must be at least as large as a.
#define ORV_PARTS_SSE2(a, b, op, part)                                                      \
    do {                                                                                    \
        part pa_[sizeof(a) / 16], pb_[sizeof(a) / 16];                                      \
        __builtin_memcpy(pa_, &(a), sizeof(a));                                             \
        __builtin_memcpy(pb_, &(b), sizeof(a));                                             \
        for (std::size_t i_ = 0; i_ < sizeof(a) / 16; ++i_) pa_[i_] = op(pa_[i_], pb_[i_]); \
        __builtin_memcpy(&(a), pa_, sizeof(a));                                             \
    } while (false)
// On vectors the comparison is lane by lane; in a lane where it is false, including when either
// value is NaN, b is taken.
#define ORV_ASSIGN_IF(a, b, cmp) ((a) = (a)cmp(b) ? (a) : (b))

namespace generic {
constexpr const char* kTableName = "generic";
constexpr bool kIirBlocks = false;
// Baseline x86-64 always has SSE2, so maxpd, minpd and maxps apply to each 16-byte part.
#define ORV_MAX_D(a, b) ORV_PARTS_SSE2(a, b, __builtin_ia32_maxpd, V2d)
#define ORV_MIN_D(a, b) ORV_PARTS_SSE2(a, b, __builtin_ia32_minpd, V2d)
#define ORV_MAX_F(a, b) ORV_PARTS_SSE2(a, b, __builtin_ia32_maxps, V4f)
#define ORV_KERNEL_TARGET
#define ORV_SELECT ORV_SELECT_BITS
// A scalar minus a zero vector gives a vector with that scalar in every lane.
#define ORV_BROADCAST(v, k) ((v)[k] - V4d{})
#define ORV_BROADCAST_LOAD(out, p) ((out) = *(p)-V4d{})
#define ORV_BROADCAST_F(out, v, k) ((out) = (v)[k] - V8f{})
// The AND of four compare-mask lanes equals -1 only when every lane is all ones.
#define ORV_ALL_SET(v) (((v)[0] & (v)[1] & (v)[2] & (v)[3]) == -1)
#define ORV_WIDEN(out, v) ((out) = __builtin_convertvector((v), V4d))
#define ORV_NARROW(out, v) ((out) = __builtin_convertvector((v), V4f))
#define ORV_NARROW_KERNELS
#include "level_library/kernel_bodies.h"
#include "level_library/kernel_narrow.h"
#undef ORV_NARROW_KERNELS
// singleBands is false here, so single-precision bands stay in lanes. The lanes, statistics and
// single-precision cascade entries come from kernel_narrow.h.
const KernelTable kTable = {
    kTableName,
    false,
    {iir2, iir4, iir6, iir8},
    {decimate2, decimate4, decimate6, decimate8},
    {iirNarrowF2, iirNarrowF4, iirNarrowF6, iirNarrowF8},
    decimateNarrow,
    {lanesNarrowF1, lanesNarrowF2, lanesNarrowF3, lanesNarrowF4},
    {lanesNarrowD1, lanesNarrowD2, lanesNarrowD3, lanesNarrowD4},
    {lanesPairNarrow1, lanesPairNarrow2, lanesPairNarrow3, lanesPairNarrow4},
    {zerosF1, zerosF2, zerosF3, zerosF4},
    {zerosD1, zerosD2, zerosD3, zerosD4},
    levelsNarrowEntry,
    levelsSingle,
    levelClasses,
};
#undef ORV_KERNEL_TARGET
#undef ORV_BROADCAST_LOAD
#undef ORV_BROADCAST_F
#undef ORV_ALL_SET
#undef ORV_WIDEN
#undef ORV_NARROW
#undef ORV_SELECT
#undef ORV_BROADCAST
#undef ORV_MAX_D
#undef ORV_MIN_D
#undef ORV_MAX_F
}  // namespace generic

#if defined(__x86_64__) && !defined(ORV_GENERIC_KERNELS)
// Gates the AVX2 and AVX-512 selectors below; without it, both return null.
#define ORV_HAVE_AVX2_KERNELS 1
// The AVX2 and AVX-512 tables share their helper macros; each sets its own target.
#define ORV_MAX_D(a, b) ORV_ASSIGN_IF(a, b, >)
#define ORV_MIN_D(a, b) ORV_ASSIGN_IF(a, b, <)
#define ORV_MAX_F(a, b) ORV_ASSIGN_IF(a, b, >)
// Fused multiply-adds shorten the filter recursions; ISO C++ mode does not fuse by itself.
#if defined(__clang__)
#define ORV_TARGET_OF(isa) __attribute__((target(isa)))
#pragma clang fp contract(fast)
#else
#define ORV_TARGET_OF(isa) __attribute__((target(isa), optimize("fp-contract=fast")))
#endif
#define ORV_SELECT ORV_SELECT_VECTOR
#if defined(__clang__)
// clang (the sanitizer and fuzz builds) has not gcc's shuffle and AVX builtins; the plain
// vector forms give it the same instructions.
#define ORV_BROADCAST(v, k) ((v)[k] - V4d{})
#define ORV_BROADCAST_LOAD(out, p) ((out) = *(p)-V4d{})
#define ORV_BROADCAST_F(out, v, k) ((out) = (v)[k] - V8f{})
#define ORV_ALL_SET(v) (((v)[0] & (v)[1] & (v)[2] & (v)[3]) == -1)
#define ORV_WIDEN(out, v) ((out) = __builtin_convertvector((v), V4d))
#define ORV_NARROW(out, v) ((out) = __builtin_convertvector((v), V4f))
#else
// The index vector repeats k, so every lane copies element k of v.
#define ORV_BROADCAST(v, k)                                                        \
    __builtin_shuffle(v, V4l{static_cast<long long>(k), static_cast<long long>(k), \
                             static_cast<long long>(k), static_cast<long long>(k)})
#define ORV_BROADCAST_LOAD(out, p) ((out) = __builtin_ia32_vbroadcastsd256(p))
#define ORV_BROADCAST_F(out, v, k) ((out) = __builtin_shuffle((v), V8i{} + static_cast<int>(k)))
// movmskpd gathers the sign bit of each of the four lanes; 0xf means all four are set.
#define ORV_ALL_SET(v) (__builtin_ia32_movmskpd256(reinterpret_cast<V4d>(v)) == 0xf)
// Defined only in this GCC branch, not for clang or the generic table.
#define ORV_ANY_SET_F(v) (__builtin_ia32_movmskps256(reinterpret_cast<V8f>(v)) != 0)
#define ORV_SQRT_F(v) __builtin_ia32_sqrtps256(v)
#define ORV_WIDEN(out, v) ((out) = __builtin_ia32_cvtps2pd256(v))
#define ORV_NARROW(out, v) ((out) = __builtin_ia32_cvtpd2ps256(v))
#endif

namespace avx2 {
constexpr const char* kTableName = "avx2";
constexpr bool kIirBlocks = true;
// Fused multiply-adds come with this target attribute and the contraction enabled by
// ORV_TARGET_OF.
#define ORV_KERNEL_TARGET ORV_TARGET_OF("avx2,fma")
#include "level_library/kernel_bodies.h"
const KernelTable kTable = {
    kTableName,
    true,
    {iir2, iir4, iir6, iir8},
    {decimate2, decimate4, decimate6, decimate8},
    {iirF2, iirF4, iirF6, iirF8},
    decimateF,
    {lanesF1, lanesF2, lanesF3, lanesF4},
    {lanesD1, lanesD2, lanesD3, lanesD4},
    {lanesPairF1, lanesPairF2, lanesPairF3, lanesPairF4},
    {zerosF1, zerosF2, zerosF3, zerosF4},
    {zerosD1, zerosD2, zerosD3, zerosD4},
    levels,
    levelsSingle,
    levelClasses,
};
#undef ORV_KERNEL_TARGET
}  // namespace avx2

namespace avx512 {
constexpr const char* kTableName = "avx512";
constexpr bool kIirBlocks = true;
// The list includes avx2 and fma because kernel_bodies.h is compiled again under this target.
#define ORV_KERNEL_TARGET ORV_TARGET_OF("avx512f,avx512vl,avx512dq,avx512bw,avx2,fma")
#define ORV_WIDE_KERNELS
#include "level_library/kernel_bodies.h"
#include "level_library/kernel_wide.h"
#undef ORV_WIDE_KERNELS
// Differs from the avx2 table only in iir, iirF and iirDecimateF, which come from kernel_wide.h;
// the double-precision decimation stays the kernel_bodies.h form.
const KernelTable kTable = {
    kTableName,
    true,
    {iirWide2, iirWide4, iirWide6, iirWide8},
    {decimate2, decimate4, decimate6, decimate8},
    {iirWideF2, iirWideF4, iirWideF6, iirWideF8},
    decimateWideF,
    {lanesF1, lanesF2, lanesF3, lanesF4},
    {lanesD1, lanesD2, lanesD3, lanesD4},
    {lanesPairF1, lanesPairF2, lanesPairF3, lanesPairF4},
    {zerosF1, zerosF2, zerosF3, zerosF4},
    {zerosD1, zerosD2, zerosD3, zerosD4},
    levels,
    levelsSingle,
    levelClasses,
};
#undef ORV_KERNEL_TARGET
}  // namespace avx512

#undef ORV_TARGET_OF
#undef ORV_BROADCAST_LOAD
#undef ORV_BROADCAST_F
#undef ORV_ALL_SET
#undef ORV_ANY_SET_F
#undef ORV_SQRT_F
#undef ORV_WIDEN
#undef ORV_NARROW
#undef ORV_SELECT
#undef ORV_BROADCAST
#undef ORV_MAX_D
#undef ORV_MIN_D
#undef ORV_MAX_F
#endif

}  // namespace

const KernelTable& genericKernels() { return generic::kTable; }

const KernelTable* avx2Kernels() {
#if defined(ORV_HAVE_AVX2_KERNELS)
    // A function-local static is initialised once, in a thread-safe way, so the processor is asked
    // only on the first call.
    static const bool kSupported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return kSupported ? &avx2::kTable : nullptr;
#else
    return nullptr;
#endif
}

const KernelTable* avx512Kernels() {
#if defined(ORV_HAVE_AVX2_KERNELS)
    // Also requires the AVX2 table, because the avx512 table reuses kernel_bodies.h code that
    // needs avx2 and fma.
    static const bool kSupported = __builtin_cpu_supports("avx512f") &&
                                   __builtin_cpu_supports("avx512vl") &&
                                   __builtin_cpu_supports("avx512dq") &&
                                   __builtin_cpu_supports("avx512bw") && avx2Kernels() != nullptr;
    return kSupported ? &avx512::kTable : nullptr;
#else
    return nullptr;
#endif
}

const KernelTable& kernels() {
    // Bound on the first call and fixed afterwards. For example, a processor with AVX2 and FMA but
    // no avx512bw gets the avx2 table, and one without FMA gets the generic table.
    static const KernelTable& kChosen = avx512Kernels() != nullptr ? *avx512Kernels()
                                        : avx2Kernels() != nullptr ? *avx2Kernels()
                                                                   : genericKernels();
    return kChosen;
}

}  // namespace SlmLibrary
