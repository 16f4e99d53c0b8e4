// Where a session's audio lies in time, as the audio gate placed it for the analysis: pieces
// of wave files on a clock of 48000 samples a second, in time order. Built from the periods
// the gate accepts, so an event's audio clip is cut from exactly the audio that was analysed
// for its time; audio the gate did not place (missing, or a file that could not be used) is
// simply not there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/wave_file.h"
#include "platform/civil_time.h"

namespace orv {

// Samples of one wave file placed in time.
struct AudioPiece {
    std::string path;        // the wave file
    std::int64_t first = 0;  // its first sample's time on the sample clock (sampleClock)
    std::uint64_t samples = 0;
    std::uint64_t offset = 0;  // byte offset of the first sample in the file
};

// The sample clock: samples of 48 kHz since 1601-01-01 00:00. Exact for 100 ms boundaries.
inline std::int64_t sampleClock(platform::FileTime t) {
    return static_cast<std::int64_t>(t / 625U * 3U + t % 625U * 3U / 625U);
}

class PlacedAudio {
public:
    // `sessionPath` is put before the listed wave file names.
    explicit PlacedAudio(std::string sessionPath) : sessionPath_(std::move(sessionPath)) {}

    // The 100 ms period that ends at `end` holds the samples of `period`. A period that does
    // not come after the audio placed so far is left out.
    void add(platform::FileTime end, const AudioSpans& period);

    const std::vector<AudioPiece>& pieces() const { return pieces_; }

    // The audio of [from, to) that runs without a break through the sample at `at`: its
    // pieces, cut to [from, to), in time order. Empty when no audio holds `at`.
    std::vector<AudioPiece> run(std::int64_t from, std::int64_t to, std::int64_t at) const;
    // The first sample of [from, to) that audio holds, or `to` when none does.
    std::int64_t firstHeld(std::int64_t from, std::int64_t to) const;
    // How many samples of [from, to) audio holds.
    std::uint64_t held(std::int64_t from, std::int64_t to) const;

private:
    std::string sessionPath_;
    std::vector<AudioPiece> pieces_;
};

}  // namespace orv
