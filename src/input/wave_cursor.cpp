/*
 * Gives each level record's 100 ms period its audio as positions in the session's wave files.
 * recordEndTime turns the header's hour and the record's minute, second and tenth into the end
 * time. gate then asks the timeline for the samples of the period before that time and accepts the
 * record only when none of them is a gap. Each accepted gate call stores the period's start,
 * recording and range mark, and this state drives continuesAudio and endsBlock on the next call.
 * precedingAudio and recordingGoesOn read the same state, so they describe the most recently
 * accepted period.
 */
#include "input/wave_cursor.h"

#include <algorithm>

namespace orv {

bool recordEndTime(const DataFileHeader& header, const LevelRecord& r, platform::FileTime& out) {
    platform::SystemTime t;
    t.year = header.year;
    t.month = header.month;
    t.day = header.day;
    t.hour = header.hour;
    t.minute = r.minute;
    t.second = r.second;
    // Tenths map to milliseconds, so tenth 7 gives 700.
    t.milliseconds = static_cast<std::uint16_t>(r.tenth * 100U);
    // The tenth is checked first, so a tenth above 9 is rejected before any conversion is tried.
    return r.tenth <= 9 && platform::systemTimeToFileTime(t, out);
}

WaveCursor::WaveCursor(const SessionRecord& session, std::size_t preRollPeriods,
                       platform::Console& out)
    : session_(session),
      out_(out),
      triggered_(session.triggerOn != 0),
      preRollSamples_(std::uint64_t{preRollPeriods} * kPeriodSamples),
      timeline_(session, out) {
    // One weak slot per timeline file, indexed by the file's number in the timeline.
    sources_.resize(timeline_.files().size());
}

std::shared_ptr<const WaveSource> WaveCursor::source(std::uint32_t file) {
    // The blocks that take a file's audio share one source; the file itself is opened only
    // while a worker reads its samples, so queued blocks hold no open files.
    if (auto shared = sources_[file].lock()) return shared;
    const TimelineFile& f = timeline_.files()[file];
    auto s = std::make_shared<WaveSource>();
    s->name = f.name;
    s->path = session_.sessionPath + f.name;
    // Held weakly: the source lives while any spans hold it, and a new one is made once none does.
    sources_[file] = s;
    return s;
}

bool WaveCursor::appendPieces(const std::vector<TimelinePiece>& pieces, std::size_t first,
                              AudioSpans& spans) {
    for (std::size_t i = first; i < pieces.size(); ++i) {
        const TimelinePiece& p = pieces[i];
        const std::shared_ptr<const WaveSource> s = source(p.file);
        if (!s) return false;
        // Byte position is the file's data offset plus the piece's sample offset times 2 bytes.
        spans.append(s, timeline_.files()[p.file].dataOffset + p.offset * kBytesPerSample,
                     p.samples);
    }
    return true;
}

WaveCursor::Decision WaveCursor::gate(const LevelRecord& r, const DataFileHeader& header,
                                      AudioSpans& period) {
    period.clear();
    Decision d;
    platform::FileTime t = 0;
    SampleTime start = 0;
    bool covered = false;
    // Needs at least one whole period of sample time before t, so the period's start cannot go
    // below zero.
    if (recordEndTime(header, r, t) && toSampleTime(t) >= kPeriodSamples) {
        start = toSampleTime(t) - kPeriodSamples;
        timeline_.cover(start, start + kPeriodSamples, pieces_);
        covered = std::none_of(pieces_.begin(), pieces_.end(),
                               [](const TimelinePiece& p) { return p.gap; });
    }
    if (covered && appendPieces(pieces_, 0, period)) {
        current_.clear();
        // Holding this period's sources keeps their weak entries alive, so the next record reuses
        // them.
        for (const AudioSpan& s : period.spans()) current_.push_back(s.source);
        // The period's recording is taken from its first piece.
        const std::uint32_t recording = timeline_.files()[pieces_.front().file].recording;
        d.accepted = true;
        d.end = t;
        d.continuesAudio =
            hasLast_ && lastStart_ + kPeriodSamples == start && lastRecording_ == recording;
        // A triggered block also ends when an accepted record starts a different recording.
        d.endsBlock = triggered_ && wasAccepted_ && lastRecording_ != recording;
        hasLast_ = true;
        lastStart_ = start;
        lastRecording_ = recording;
        lastMark_ = r.cond2Mark;
        // The history is kept to preRoll periods plus one; with 3 pre-roll periods, 4 marks stay.
        marks_.emplace_back(start, r.cond2Mark);
        while (marks_.size() > preRollSamples_ / kPeriodSamples + 1) marks_.pop_front();
    } else {
        period.clear();
        // Only the first rejection after an accepted record ends the block, so a run of rejections
        // ends one block.
        d.endsBlock = triggered_ && wasAccepted_;
    }
    wasAccepted_ = d.accepted;
    return d;
}

void WaveCursor::precedingAudio(AudioSpans& audio, std::vector<std::uint32_t>& marks) {
    audio.clear();
    marks.clear();
    if (!hasLast_ || preRollSamples_ == 0) return;
    // Clamped at zero when the pre-roll reaches back past the clock's start.
    const SampleTime from = lastStart_ > preRollSamples_ ? lastStart_ - preRollSamples_ : 0;
    std::vector<TimelinePiece> pieces;
    timeline_.cover(from, lastStart_, pieces);
    // The pieces after the last gap, of the same recording.
    std::size_t first = pieces.size();
    // Walks back from the newest piece until it meets a gap or a file of another recording.
    while (first > 0 && !pieces[first - 1].gap &&
           timeline_.files()[pieces[first - 1].file].recording == lastRecording_) {
        --first;
    }
    // The piece just before the last period is a gap or belongs to another recording, so there is
    // no preceding audio.
    if (first == pieces.size()) return;
    // Whole periods only: the oldest part of a period is left out.
    const std::uint64_t whole =
        (lastStart_ - pieces[first].start) / kPeriodSamples * kPeriodSamples;
    // Example: lastStart_ 100000 and a first piece at 90000 give whole 9600, so 400 samples are
    // dropped from the front.
    std::uint64_t drop = lastStart_ - pieces[first].start - whole;
    // The samples dropped may span several pieces; each piece emptied is skipped.
    while (drop > 0) {
        const std::uint64_t n = std::min(drop, pieces[first].samples);
        pieces[first].start += n;
        pieces[first].offset += n;
        pieces[first].samples -= n;
        drop -= n;
        if (pieces[first].samples == 0) ++first;
    }
    if (whole == 0 || !appendPieces(pieces, first, audio)) {
        audio.clear();
        return;
    }
    // One mark per whole period, found by the period's start in marks_; periods not found take
    // lastMark_.
    for (SampleTime p = lastStart_ - whole; p < lastStart_; p += kPeriodSamples) {
        std::uint32_t mark = lastMark_;
        for (const auto& [s, m] : marks_) {
            if (s == p) mark = m;
        }
        marks.push_back(mark);
    }
}

bool WaveCursor::recordingGoesOn(std::string& file, platform::FileTime& from) const {
    if (!hasLast_) return false;
    const SampleTime end = lastStart_ + kPeriodSamples;
    // The recording ends with the last accepted period.
    if (timeline_.recordingEnd(lastRecording_) <= end) return false;
    std::vector<TimelinePiece> pieces;
    // A one-sample cover finds what holds the sample that comes right after the last period.
    timeline_.cover(end, end + 1, pieces);
    if (pieces.front().gap) return false;
    file = timeline_.files()[pieces.front().file].name;
    from = toFileTime(end);
    return true;
}

}  // namespace orv
