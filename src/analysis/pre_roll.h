// Audio made up to stand before a stretch of audio whose past is unknown (the start of a
// recording, or of the audio after a gap), so that a meter's filters and time weightings can
// settle on it and every sample of the stretch itself enters the statistics alike.
#pragma once

#include <cstddef>

namespace orv {

// The `count` samples before x[0, n), made from x itself: x's start repeated backwards with
// the period (2 to 3 s) over which x repeats itself best, so that tones and hum go on without
// a jump in their phase and noise keeps its level and spectrum; for x shorter than the search
// needs (3.25 s), x's start mirrored in time (..., x[1], x[0] | x[0], x[1], ...). x must not
// be empty.
void extendBackwards(const float* x, std::size_t n, std::size_t count, float* out);

// The longest x that extendBackwards looks at.
inline constexpr std::size_t kExtendSearchSamples = 3 * 48000 + 12000;

}  // namespace orv
