// The hot loops of the level library, compiled three times: for the baseline x86-64
// instruction set (the generic code path, also every other processor), for AVX2 with fused
// multiply-add, and for AVX-512, whose table replaces the cascades with forms for 64-byte
// vectors (kernel_wide.h). The processor is asked once, at first use, which one it runs; the
// choice is a table of function pointers that never changes afterwards, so meters on
// different threads share nothing mutable. Building with -DORV_GENERIC_KERNELS keeps the
// generic table on every processor (to measure or test that path).
//
// Kernels:
// - iir / iirDecimate: one signal through a cascade of up to four second-order sections,
//   sixteen samples at a time as a state-space step (state of the sections' transposed
//   direct form II, see sos.h), every output or every second one; the generic path runs
//   the sections sample by sample instead (the step costs four times its vector work on
//   two-double registers without fused multiply-add), with the same state; also in single
//   precision (anti-alias filters, band filters that run on their own), one eight-float
//   vector for the whole state;
// - zeros and lanes: up to eight band filters side by side, all-pole sections behind an
//   input that already holds their zeros (see sos.h), float or double, one group or two
//   at once;
// - levels: squares, energy, exponential time weighting and its extremes of four or eight
//   lanes, and where the magnitudes reach thresholds for the peak search (band_levels.h);
//   levelsSingle: the same for the consecutive samples of one signal.
// The generic table takes its lanes, statistics and single-precision decimation from
// kernel_narrow.h, written for its 16-byte registers; the rest of both tables comes from
// kernel_bodies.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SlmLibrary {

// Sixteen-sample state-space step of a cascade of up to four sections (state size 2K <= 8),
// all arrays column by column, padded with zeros: next state = p s + q u, outputs
// y = o s + t u, for the state s at the start of the block and its inputs u; od and td are
// the rows of o and t of the odd outputs (1, 3, .., 15), for decimation.
struct IirBlockPlan {
    static constexpr std::size_t kBlock = 16;
    static constexpr std::size_t kMaxOrder = 8;
    alignas(32) double p[kMaxOrder][kMaxOrder];    // p[k]: column k (state k -> next state)
    alignas(32) double q[kBlock][kMaxOrder];       // q[i]: column i (input i -> next state)
    alignas(32) double o[kMaxOrder][kBlock];       // o[k]: column k (state k -> outputs)
    alignas(32) double t[kBlock][kBlock];          // t[i]: column i (input i -> outputs)
    alignas(32) double od[kMaxOrder][kBlock / 2];  // o[k][2j + 1]
    alignas(32) double td[kBlock][kBlock / 2];     // t[i][2j + 1]
    // The same in single precision (state too).
    alignas(32) float pf[kMaxOrder][kMaxOrder];
    alignas(32) float qf[kBlock][kMaxOrder];
    alignas(32) float of[kMaxOrder][kBlock];
    alignas(32) float tf[kBlock][kBlock];
    alignas(32) float odf[kMaxOrder][kBlock / 2];
    alignas(32) float tdf[kBlock][kBlock / 2];
    // Two columns of qf, pf, tdf and odf interleaved (element 2j + e of row m is row j of
    // column 2m + e), for kernels that take a product two columns at a time.
    alignas(64) float qfPairs[kBlock / 2][2 * kMaxOrder];
    alignas(64) float pfPairs[kMaxOrder / 2][2 * kMaxOrder];
    alignas(64) float tdfPairs[kBlock / 2][2 * kMaxOrder];
    alignas(64) float odfPairs[kMaxOrder / 2][2 * kMaxOrder];
    double sos[4][5];  // the sections (b0 b1 b2 a1 a2), for kernels that run them directly
};

// Running state of the statistics of eight lanes (band_levels.h), in and out of a kernel:
// lanes 0 .. lanes - 1 are computed (4 or 8), the others left alone. For the peak search,
// the kernel also lists the stretches of up to eight frames (first, count: frame numbers
// from the start of its frames) where a lane's magnitude reaches `reach`. levelsSingle
// reads and writes the first element of each array, and lists stretches of up to eight
// samples.
struct LevelRun {
    double* energy;
    double* tw;
    double* maxima;
    double* minima;
    float* magnitude;  // largest magnitude, max with what is there (all eight lanes)
    double alpha;
    // The frames' squares times gain2 are the band's (the lanes kernels leave the gains out);
    // reach and magnitude are in the frames' own units.
    const double* gain2;
    double keep4;           // (1 - a)^4
    double keep8;           // (1 - a)^8
    double keep16;          // (1 - a)^16
    const float* weightsF;  // a (1 - a)^(15 - j) for j = 0 .. 15
    const float* reach;     // eight thresholds (+inf: no search)
    // Pairs first, count; room for one per four frames and three per 10 ms step begun.
    std::uint32_t* candidates;
    std::size_t* candidateCount;
    unsigned lanes;
    // 10 ms steps: tickLength frames each, tickPhase of them before the first frame of the
    // call; at the end of each step the time-weighted levels of the eight lanes (or of the one)
    // go to tickLevels, their number to tickCount.
    std::size_t tickLength;
    std::size_t tickPhase;
    double* tickLevels;
    std::size_t* tickCount;
};

// One group of float lanes for lanesPairF (see lanesF; no extra zeros).
struct LaneRun {
    const float* u;
    std::size_t n;
    float* out;
    const float* coef;
    const float* gain;
    float* state;
};

struct KernelTable {
    const char* name;
    // Bands that run alone (a stage with one or two bands) pay off in single-precision
    // cascades of sixteen samples a step (iirF, levelsSingle): with fused multiply-adds and
    // eight-float vectors; the generic path keeps such bands in lanes.
    bool singleBands;
    // `blocks` blocks of kBlock samples: out receives kBlock per block (iir) or the odd
    // samples, kBlock / 2 per block (iirDecimate). in and out may be the same array.
    // Indexed by order / 2 - 1.
    void (*iir[4])(const IirBlockPlan& plan, double* state, const float* in, std::size_t blocks,
                   float* out);
    void (*iirDecimate[4])(const IirBlockPlan& plan, double* state, const float* in,
                           std::size_t blocks, float* out);
    // iir and iirDecimate in single precision (state: eight floats); iirF indexed by
    // order / 2 - 1, iirDecimateF for any order.
    void (*iirF[4])(const IirBlockPlan& plan, float* state, const float* in, std::size_t blocks,
                    float* out);
    void (*iirDecimateF)(const IirBlockPlan& plan, float* state, const float* in,
                         std::size_t blocks, float* out);
    // n frames of eight lanes on one input u: all-pole sections (coef: per section a1[8],
    // a2[8]; state: per section w1[8], w2[8]), before the lanes' gains (gain[8]: lanes with
    // gain zero are unused and read zero; the others' outputs are still to be multiplied by
    // it, which the statistics do per block of frames); lanes with zero[l] = 1
    // apply (1 - z^-2) to the input of their last section (zero null: none; at least two
    // sections where given). Indexed by the number of sections - 1.
    void (*lanesF[4])(const float* u, std::size_t n, float* out, const float* coef,
                      const float* gain, const float* zero, float* state);
    void (*lanesD[4])(const double* u, std::size_t n, float* out, const double* coef,
                      const double* gain, const double* zero, double* state);
    // lanesF of two groups with the same number of sections and no extra zeros, at once:
    // their recursions are independent, so each fills the other's wait for its own (a group
    // of lanes alone waits for the multiply-add of each section's recursion every frame).
    // Frames of a and b alternate two to one (b usually runs at half the rate of a).
    void (*lanesPairF[4])(const LaneRun& a, const LaneRun& b);
    // (1 - z^-2)^order of x (x[-8] .. x[-1] readable), n outputs; indexed by order - 1.
    void (*zerosF[4])(const float* x, std::size_t n, float* out);
    void (*zerosD[4])(const float* x, std::size_t n, double* out);
    // Statistics of n frames of eight floats (see LevelRun).
    void (*levels)(const float* frames, std::size_t n, const LevelRun& state);
    // Statistics of n consecutive samples of one signal (see LevelRun).
    void (*levelsSingle)(const float* x, std::size_t n, const LevelRun& state);
    // Classes of 0.1 dB of n powers: the level in tenths of a dB (100 log10 p, found within
    // 1e-6) rounded to the nearest integer, where it lies more than 1e-3 from a class edge
    // and the power is a normal positive number; NaN for the others (LevelHistogram::addClass
    // finds those the exact way).
    void (*levelClasses)(const double* powers, std::size_t n, double* out);
};

// The generic table, the AVX2 and AVX-512 tables (null where this processor or build has
// none), and the one in use (the widest there is).
const KernelTable& genericKernels();
const KernelTable* avx2Kernels();
const KernelTable* avx512Kernels();
const KernelTable& kernels();

}  // namespace SlmLibrary
