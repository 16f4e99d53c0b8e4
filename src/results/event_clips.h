// Audio clips of noise events: for the events with audio, a 48 kHz 16-bit mono WAV file from
// 2 s before the event to 2 s after it (60 s around its maximum for a longer one), copied
// byte for byte from the wave files as the audio gate placed them. A clip holds only audio
// that is there: it stops at a gap in the audio instead of filling it. At most `perDay`
// events of each calendar day get a clip, those with the highest maximum level.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/placed_audio.h"
#include "results/event_results.h"
#include "results/run_results.h"

namespace orv {

struct ClipSummary {
    unsigned clips = 0;
    std::uint64_t bytes = 0;
};

inline constexpr const char* kClipsDirectory = "clips";

class EventClips {
public:
    static constexpr std::int64_t kMarginSamples = 2 * 48000;
    static constexpr std::int64_t kLongestSamples = 60 * 48000;

    // The span a clip of the event may cover, on the sample clock.
    static std::pair<std::int64_t, std::int64_t> window(const NoiseEvent& e);
    // "20240305_125830.4.wav": the event's start.
    static std::string fileName(const NoiseEvent& e);

    // Sets each event's audio coverage, chooses the events that get a clip and writes their
    // clips into <outputDir>clips/<sessionName>/ (created when needed), setting their `clip`
    // to the path relative to the output directory. A clip that cannot be written is reported
    // ("ERR: Unable to write <path> : <reason>", the run's results lost) and removed; its
    // event gets none. Each clip written joins the run record.
    static ClipSummary write(std::vector<NoiseEvent>& events, const PlacedAudio& audio,
                             std::uint32_t perDay, const std::string& outputDir,
                             const std::string& sessionName, RunResults& run);
};

}  // namespace orv
