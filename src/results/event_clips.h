// Audio clips of noise events: for the events with audio, a 48 kHz 16-bit mono WAV file from
// 2 s before the event to 2 s after it (60 s around its maximum for a longer one), copied
// byte for byte from the wave files as the wave timeline places them in time. A clip holds
// only audio that is there: it stops at a gap in the audio instead of filling it. At most
// `perDay` events of each calendar day get a clip, those with the highest maximum level.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/wave_timeline.h"
#include "results/event_results.h"
#include "results/run_results.h"

namespace orv {

struct ClipSummary {
    unsigned clips = 0;
    std::uint64_t bytes = 0;
};

inline constexpr const char* kClipsDirectory = "clips";

// Samples of one wave file that a clip copies: the narrow view of placed audio it is cut from.
struct AudioPiece {
    std::string path;          // the wave file
    std::uint64_t offset = 0;  // byte offset of the first sample in the file
    std::uint64_t samples = 0;
};

class EventClips {
public:
    static constexpr SampleTime kMarginSamples = 2 * 48000;
    static constexpr SampleTime kLongestSamples = 60 * 48000;

    // The span a clip of the event may cover.
    static std::pair<SampleTime, SampleTime> window(const NoiseEvent& e);
    // The audio of [from, to) that runs without a gap through the sample at `at`, cut to
    // [from, to), in time order; empty when no audio holds `at`. `sessionPath` is put before
    // the listed wave file names.
    static std::vector<AudioPiece> run(const WaveTimeline& audio, const std::string& sessionPath,
                                       SampleTime from, SampleTime to, SampleTime at);
    // "20240305_125830.4.wav": the event's start.
    static std::string fileName(const NoiseEvent& e);

    // Sets each event's audio coverage, chooses the events that get a clip and writes their
    // clips into <outputDir>clips/<sessionName>/ (created when needed), setting their `clip`
    // to the path relative to the output directory. A clip that cannot be written is reported
    // ("ERR: Unable to write <path> : <reason>", the run's results lost) and removed; its
    // event gets none. Each clip written joins the run record.
    static ClipSummary write(std::vector<NoiseEvent>& events, const WaveTimeline& audio,
                             const std::string& sessionPath, std::uint32_t perDay,
                             const std::string& outputDir, const std::string& sessionName,
                             RunResults& run);
};

}  // namespace orv
