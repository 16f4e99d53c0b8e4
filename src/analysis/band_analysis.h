// The analysis of one audio block: a level meter over the block's audio (1/1- or
// 1/3-octave bands and the filtered channel), giving each band's statistics and the
// octave short-Leq rows of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/audio_block.h"
#include "analysis/band_interval_result.h"
#include "config/aux_filter_type.h"
#include "level_library/channel_statistics.h"
#include "level_library/leq.h"

namespace orv {

// What the analysis of a session's blocks needs, fixed for the session.
struct BandAnalysisSettings {
    std::uint32_t bandCount = 0;  // 0 (no bank), 12 or 36
    std::uint32_t octaveFreqWeighting = 0;
    std::uint32_t octaveTimeWeighting = 0;
    AuxFilterType auxFilterType = AuxFilterType::None;  // None: no filtered channel
    float auxFreq1 = 0.0F;
    float auxFreq2 = 0.0F;
    std::uint32_t auxFreqWeighting = 0;
    std::uint32_t auxTimeWeighting = 0;
    std::vector<float> percentiles;  // whole numbers
    std::uint32_t leqSeconds = 0;    // length of the octave short Leq; 0: off
    float calibrationGain = 1.0F;    // linear
    float rangeMultiplier = 1.0F;
    // A block is analysed in pieces of at most this many 100 ms periods (see blockPieceCount).
    std::size_t piecePeriods = kDefaultPiecePeriods;
    static constexpr std::size_t kDefaultPiecePeriods = 3000;  // five minutes

    // A step of one second overloads when its largest conditioned sample is above this.
    float overloadThreshold() const;
    // Seconds of the recording before a block that the block needs to read as part of one
    // continuous analysis: every band's warm-up ends inside them.
    unsigned preRollSeconds() const;
};

// 10^(0.05 x calibration) as a linear gain: the product in single precision, the power in
// double precision, the result in single precision.
float calibrationToGain(float calibrationDb);

// Analyses a block. False when the meter could not be set up or the audio could not be
// read; `error` then says why (the exception text, or "<file> : <reason>").
enum class BlockFailure { None, SetUp, Read, Other };
BlockFailure analyseBlock(const AudioBlock& block, const BandAnalysisSettings& settings,
                          BlockResult& result, std::string& error);

// A long block is analysed in pieces, each on its own meter (so on any thread) with the
// pre-roll a block gets, taken from the audio before it, and their statistics are merged in
// the order of the audio: the block reads as one continuous analysis (within 0.05 dB), and
// since the cut depends on the block and the piece length alone, the result is the same bits
// whatever number of threads analysed it. A piece is a run of whole one-second steps of at
// most `piecePeriods` periods (never less than the pre-roll and one step), so every short
// Leq lies inside one piece.
std::size_t blockPieceCount(const AudioBlock& block, const BandAnalysisSettings& settings);

// What one piece leaves for its block.
struct PieceResult {
    // Bands in band order, then the filtered channel (empty for an incomplete block).
    std::vector<SlmLibrary::ChannelStatistics> channels;
    // Per band, then the filtered channel: one Leq per step of the piece (with short Leqs).
    std::vector<std::vector<SlmLibrary::Leq>> shortLeqs;
    std::vector<std::uint32_t> overloadFlags;  // per step: 1 when it overloaded
};
BlockFailure analysePiece(const AudioBlock& block, const BandAnalysisSettings& settings,
                          std::size_t piece, PieceResult& result, std::string& error);
// The block's result from every one of its pieces, in order.
void mergePieces(const AudioBlock& block, const BandAnalysisSettings& settings,
                 const std::vector<PieceResult>& pieces, BlockResult& result);

// The octave short-Leq rows of a block: each row pools the one-second Leqs of the block
// that fall in one short-Leq interval of the clock (of leqSeconds seconds; the interval
// ends where the second of the minute is a multiple of leqSeconds) and is stamped with the
// interval's end, so every row carries the time of the audio it holds. Step k of the block
// ends within the second that ends at stepSeconds[k]. Rows whose interval ends after `last`
// are left out.
struct LeqRowSpan {
    std::size_t firstStep = 0;
    std::size_t endStep = 0;  // exclusive
    platform::FileTime end = 0;
};
std::vector<LeqRowSpan> leqRowSpans(std::uint32_t leqSeconds,
                                    const std::vector<platform::FileTime>& stepSeconds,
                                    platform::FileTime last);
// Sets the level (a power) at `bandIndex` of every row from the band's one-second Leqs.
void buildLeqRows(std::size_t bandIndex, const std::vector<SlmLibrary::Leq>& shortLeqs,
                  const std::vector<LeqRowSpan>& spans, std::vector<LeqRow>& rows);

}  // namespace orv
