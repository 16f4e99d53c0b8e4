// The audio side of one session run: every level record's 100 ms of audio is gated
// (WaveCursor), gathered into the block being filled, and the block is dispatched to the
// analysis at each statistics boundary and when a triggered recording ends.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/audio_block.h"
#include "input/wave_cursor.h"
#include "processing/audio_dispatcher.h"

namespace orv {

class SessionAudio {
public:
    struct Options {
        AudioDispatcher::Options dispatch;
        // Seconds of audio handed to a block (and to each stretch of it after a gap) as its
        // pre-roll.
        unsigned preRollSeconds = 0;
        // Triggered sessions with a block per recording: the last recording is analysed as
        // far as the level records go, and the rest of its audio is named.
        bool blockPerRecording = false;
        // The audio after the last statistics boundary is dispatched as an incomplete block
        // (its short-Leq rows and raw levels).
        bool dispatchLastInterval = false;
    };

    SessionAudio(const SessionRecord& session, platform::ThreadPool& pool,
                 AudioDispatcher::Analysis analysis, BlockObserver* observer,
                 const Options& options, platform::Console& out);

    // One record: gates its audio into the current block; `atBoundary`: the record closed a
    // statistics interval whose audio is to be dispatched.
    void step(const LevelRecord& r, const DataFileHeader& header, bool atBoundary);
    // End of the session: the partly filled last block is dispatched as the options say,
    // and every dispatched block is waited for.
    void finish();

    const WaveCursor& cursor() const { return cursor_; }
    const AudioDispatcher& dispatcher() const { return dispatcher_; }

private:
    void dispatchBlock();

    const Options options_;
    platform::Console& out_;
    WaveCursor cursor_;
    AudioDispatcher dispatcher_;
    float temperature_ = 0.0F;  // of the last record's data file
    std::unique_ptr<AudioBlock> block_;
    AudioSpans period_;  // reused for every record
};

}  // namespace orv
