/*
 * Keeps the pieces of wave files that accepted periods placed on the sample clock, sorted by start
 * and never overlapping, and answers time-range queries about them. add places each period's spans
 * back to back from the sample where the period starts. It merges a span into the last piece when
 * that piece ends there, continues in the same file at the next byte and names the same file. The
 * ordering holds because add drops any period that would start before the last piece ends. run,
 * firstHeld and held each binary-search that order for the piece at or before a time.
 */
#include "input/placed_audio.h"

#include <algorithm>

namespace orv {
namespace {

// One past the piece's last sample on the sample clock.
std::int64_t endOf(const AudioPiece& p) { return p.first + static_cast<std::int64_t>(p.samples); }

}  // namespace

void PlacedAudio::add(platform::FileTime end, const AudioSpans& period) {
    // The period starts its sample count before `end`; for example, 4800 samples ending at clock
    // 48000 start at 43200.
    std::int64_t at = sampleClock(end) - static_cast<std::int64_t>(period.samples());
    if (!pieces_.empty() && at < endOf(pieces_.back())) return;  // time ran backwards
    for (const AudioSpan& s : period.spans()) {
        AudioPiece* last = pieces_.empty() ? nullptr : &pieces_.back();
        // Stored paths are sessionPath_ followed by the name, so comparing from
        // sessionPath_.size() checks only the file name part.
        if (last != nullptr && endOf(*last) == at &&
            last->offset + last->samples * kBytesPerSample == s.offset &&
            last->path.compare(sessionPath_.size(), std::string::npos, s.source->name) == 0) {
            last->samples += s.samples;
        } else {
            pieces_.push_back(AudioPiece{sessionPath_ + s.source->name, at, s.samples, s.offset});
        }
        at += static_cast<std::int64_t>(s.samples);
    }
}

std::vector<AudioPiece> PlacedAudio::run(std::int64_t from, std::int64_t to,
                                         std::int64_t at) const {
    std::vector<AudioPiece> out;
    // The piece that holds `at`, then its neighbours while they join without a break.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                               [](std::int64_t t, const AudioPiece& p) { return t < p.first; });
    // it - 1 is the last piece starting at or before `at`; if it ends at or before `at`, then `at`
    // lies in a gap.
    if (it == pieces_.begin() || endOf(*(it - 1)) <= at) return out;
    auto first = it - 1;
    // Walks back over pieces that join end to start, stopping at the first piece that already
    // starts at or before `from`.
    while (first != pieces_.begin() && endOf(*(first - 1)) == first->first && first->first > from)
        --first;
    auto last = it - 1;
    while (last + 1 != pieces_.end() && (last + 1)->first == endOf(*last) && endOf(*last) < to)
        ++last;
    for (auto p = first; p <= last; ++p) {
        const std::int64_t a = std::max(from, p->first), b = std::min(to, endOf(*p));
        if (a >= b) continue;
        AudioPiece cut = *p;
        cut.first = a;
        cut.samples = static_cast<std::uint64_t>(b - a);
        // Moves the byte offset by the samples cut from the front: a piece at 1000 with offset 44,
        // cut from 1010, gives offset 64.
        cut.offset = p->offset + static_cast<std::uint64_t>(a - p->first) * kBytesPerSample;
        out.push_back(std::move(cut));
    }
    return out;
}

std::int64_t PlacedAudio::firstHeld(std::int64_t from, std::int64_t to) const {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), from,
                               [](std::int64_t t, const AudioPiece& p) { return t < p.first; });
    // `from` falls inside the piece that starts at or before it.
    if (it != pieces_.begin() && endOf(*(it - 1)) > from) return from;
    return it != pieces_.end() && it->first < to ? it->first : to;
}

std::uint64_t PlacedAudio::held(std::int64_t from, std::int64_t to) const {
    std::uint64_t n = 0;
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), from,
                               [](std::int64_t t, const AudioPiece& p) { return t < p.first; });
    // Steps back to the piece that may straddle `from`.
    if (it != pieces_.begin()) --it;
    for (; it != pieces_.end() && it->first < to; ++it) {
        const std::int64_t a = std::max(from, it->first), b = std::min(to, endOf(*it));
        if (b > a) n += static_cast<std::uint64_t>(b - a);
    }
    return n;
}

}  // namespace orv
