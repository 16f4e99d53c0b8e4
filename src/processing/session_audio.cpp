#include "processing/session_audio.h"

namespace orv {
namespace {

AudioDispatcher::Options withObserver(AudioDispatcher::Options options, BlockObserver* observer) {
    options.observer = observer;
    return options;
}

}  // namespace

SessionAudio::SessionAudio(const SessionRecord& session, platform::ThreadPool& pool,
                           AudioDispatcher::Analysis analysis, BlockObserver* observer,
                           const Options& options, platform::Console& out)
    : options_(options),
      out_(out),
      cursor_(session, std::size_t{options.preRollSeconds} * 10, out),
      dispatcher_(pool, std::move(analysis), withObserver(options.dispatch, observer)),
      block_(std::make_unique<AudioBlock>()) {
    if (session.waveFileCount() == 0) {
        out.print("ERR: No wave files in %s - no results from audio for this session\r\n",
                  session.sessionPath.c_str());
    }
}

void SessionAudio::step(const LevelRecord& r, const DataFileHeader& header, bool atBoundary) {
    const WaveCursor::Decision d = cursor_.gate(r, header, period_);
    temperature_ = header.temperature;
    // A recording that starts right after the previous one starts the next block; a
    // record outside the range is the last one offered to the block it ends.
    if (d.endsBlock && d.accepted) dispatchBlock();
    block_->stamp(r, header);
    if (d.accepted) {
        // A block, and every stretch of it after a gap, starts with the audio before it.
        if (block_->runs.empty() || !d.continuesAudio) {
            AudioRun run;
            run.firstPeriod = block_->periodCount();
            run.continuesAudio = d.continuesAudio;
            cursor_.precedingAudio(run.preRoll, run.preRollMarks);
            block_->runs.push_back(std::move(run));
        }
        block_->add(r, header, period_, d.end);
    }
    if ((d.endsBlock && !d.accepted) || atBoundary) dispatchBlock();
}

void SessionAudio::dispatchBlock() {
    // A block without audio is not dispatched; it stays the one being filled.
    if (block_->periodCount() == 0) return;
    block_->temperature = temperature_;
    const std::size_t periods = block_->periodCount();
    dispatcher_.dispatch(std::move(block_));
    // The next block is likely as long: its records go in without the copies (and the fresh
    // pages) of growing their arrays step by step.
    block_ = std::make_unique<AudioBlock>();
    block_->periods.reserve(periods);
    block_->marks.reserve(periods);
}

void SessionAudio::finish() {
    if (block_->periodCount() != 0 && options_.blockPerRecording) {
        // The recording is the block: what the level records cover of it is analysed.
        std::string file;
        platform::FileTime from = 0;
        platform::SystemTime t;
        if (cursor_.recordingGoesOn(file, from) && platform::fileTimeToSystemTime(from, t)) {
            out_.print(
                "ERR: %s runs past the last level record (%02u:%02u:%02u.%u) - the rest of its "
                "audio is not analysed\r\n",
                file.c_str(), t.hour, t.minute, t.second, t.milliseconds / 100U);
        }
        dispatchBlock();
    } else if (block_->periodCount() != 0 && options_.dispatchLastInterval) {
        block_->statisticsComplete = false;
        dispatchBlock();
    }
    block_ = std::make_unique<AudioBlock>();
    dispatcher_.waitForAll();
}

}  // namespace orv
