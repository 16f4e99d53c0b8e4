#include "processing/session_driver.h"

#include <optional>

#include "input/input_file.h"
#include "level_library/tweight.h"
#include "platform/directory.h"
#include "platform/system_info.h"
#include "processing/pending_interval_map.h"
#include "processing/raw_export.h"
#include "processing/record_statistics.h"
#include "processing/session_audio.h"
#include "processing/session_events.h"
#include "results/session_result_files.h"

namespace orv {

std::uint32_t SessionProcessor::generalTimeWeighting(const SessionRecord& session) {
    return session.timeWeightingMs == 125 ? SlmLibrary::TWeight::F : SlmLibrary::TWeight::S;
}

ResultHeaderInfo SessionProcessor::headerInfo(const SessionRecord& session,
                                              const DataFileHeader& header) const {
    ResultHeaderInfo info;
    info.serialNumber = header.serialNumber.substr(0, ResultHeaderInfo::kMaxSerialNumber);
    info.title = header.sessionTitle.substr(0, ResultHeaderInfo::kMaxTitle);
    info.generalWeighting = settings_.generalWeighting;
    info.octaveFreqWeighting = settings_.octaveFreqWeighting;
    info.statsIntervalMin = settings_.statsIntervalMin;
    info.leqInterval = settings_.leqInterval;
    info.timeWeightingMs = session.timeWeightingMs;
    info.octaveTimeWeighting = settings_.octaveTimeWeighting;
    info.sessionStart = session.sessionStart;
    info.sessionEnd = session.sessionEnd;
    info.percentiles = settings_.percentiles;
    return info;
}

platform::ThreadPool& SessionProcessor::pool() {
    if (!pool_) {
        const unsigned threads = audioOptions_.workerThreads != 0
                                     ? audioOptions_.workerThreads
                                     : platform::logicalProcessorCount();
        pool_ = std::make_unique<platform::ThreadPool>(threads);
    }
    return *pool_;
}

unsigned SessionProcessor::workerLimit() const {
    if (audioOptions_.workerLimit != 0) return audioOptions_.workerLimit;
    // Work items are pieces of at most a few minutes, whatever the interval.
    return countWorkerThreads(platform::physicalCoreCount(), platform::logicalProcessorCount());
}

SessionProcessor::Outcome SessionProcessor::processSession(const SessionRecord& session,
                                                           ProgressPipe& pipe) {
    const std::uint32_t timeWeighting = generalTimeWeighting(session);
    const std::string fileName = results_.sessionFileName(session);
    SessionResultFiles files(settings_, fileName, timeWeighting, results_);
    const std::optional<OpenResultFiles> open = files.create(wantedResultKinds(settings_));
    // Without its general results file a session is skipped.
    if (!open) return Outcome::Skipped;
    if (!platform::isDirectory(session.sessionPath)) return Outcome::Skipped;
    const SessionPlan plan = planSession(settings_, session, *open);
    LeqResultsWriter* const leq = plan.shortLeq ? &files.leq : nullptr;
    RecordStatistics statistics(settings_, session.triggerOn != 0, files.general, leq);
    std::optional<SessionEvents> events;
    if (settings_.eventsOn) {
        // The wave files are placed (and named on the console) once: by the audio gate when it
        // runs, else by the events for their clips.
        events.emplace(settings_, session, files.events, fileName, results_, !plan.readsAudio());
    }

    // The audio: band and filtered-channel analysis on the workers, a long block in pieces.
    PendingIntervalMap pending(files.bands, plan.octaveLeq ? &files.leq : nullptr);
    BandAnalysisSettings blockSettings = plan.blocks;
    if (audioOptions_.piecePeriods != 0) blockSettings.piecePeriods = audioOptions_.piecePeriods;
    BlockWorker worker(blockSettings, pending, analysisState_, results_);
    // The hourly raw levels: every block metered in pieces on the workers too, recorded in
    // dispatch order.
    HourlyRawFiles rawFiles(files.naming().directory(), results_);
    std::optional<RawLevelExport> rawExport;
    std::optional<RawLevelStage> rawStage;
    if (plan.rawLevels) {
        rawExport.emplace(plan.blocks.calibrationGain, plan.blocks.rangeMultiplier, rawFiles,
                          results_);
        // A block's work items: the pieces of its band analysis, then those of its raw levels
        // (small ones last, to fill in beside the last large ones).
        RawLevelStage::ItemsBefore bandPieces;
        if (plan.analysesBlocks()) {
            bandPieces = [&worker](const AudioBlock& block) { return worker.pieceCount(block); };
        }
        rawStage.emplace(*rawExport, std::move(bandPieces));
    }
    std::optional<SessionAudio> audio;
    if (plan.readsAudio()) {
        SessionAudio::Options options;
        options.dispatch.workerLimit = workerLimit();
        options.dispatch.residentBytes = platform::residentBytes;
        options.dispatch.reverseOrder = audioOptions_.reverseBlockOrder;
        options.preRollSeconds = plan.blocks.preRollSeconds();
        options.blockPerRecording = session.triggerOn != 0 && settings_.triggeredHandling != 0;
        options.dispatchLastInterval =
            plan.rawLevels || (leq != nullptr && plan.blocks.bandCount != 0);
        BlockWorker* const bands = plan.analysesBlocks() ? &worker : nullptr;
        RawLevelStage* const raw = rawStage ? &*rawStage : nullptr;
        AudioDispatcher::Analysis analyse;
        if (bands != nullptr || raw != nullptr) {
            analyse = [bands, raw](const AudioBlock& block, std::size_t item) {
                if (raw != nullptr && raw->meterPiece(block, item)) return;
                if (bands != nullptr) bands->analysePiece(block, item);
            };
            options.dispatch.pieces = [bands, raw](const AudioBlock& block) {
                return (bands != nullptr ? bands->pieceCount(block) : 0) +
                       (raw != nullptr ? raw->pieceCount(block) : 0);
            };
        }
        audio.emplace(session, pool(), std::move(analyse), raw, options, out_);
        // A wave file that cannot be used was named; the results of its audio are lost.
        if (audio->cursor().timeline().unusableFiles() != 0) results_.markLost();
    }

    bool headersWritten = false;
    bool levelDataRead = false;  // a level data file with a usable header
    const std::uint32_t fileCount = session.dataFileCount();
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        const std::string path = session.sessionPath + session.dataFiles[i];
        DataFileHeader header;
        const LevelFileLoad load = loadLevelDataFile(path, fileBytes_, header, records_, out_);
        if (load == LevelFileLoad::Skipped) continue;  // skipped without progress
        levelDataRead = levelDataRead || load == LevelFileLoad::Loaded;

        if (!headersWritten) {
            headersWritten = true;
            files.writeHeaders(headerInfo(session, header));
        }
        if (events) events->beginFile(header);

        for (const LevelRecord& r : records_.records) {
            const bool breaks = statistics.sequenceCheck(r, header);
            if (events) events->step(r, breaks);
            if (leq != nullptr) statistics.stepShortLeq(r, header);
            // A general row that cannot be written costs only itself: the other files go on.
            statistics.stepGeneralStatistics(r, header);
            const bool boundary = statistics.takeDispatchRequest();
            if (audio) audio->step(r, header, boundary);
        }

        const float percent = static_cast<float>(i + 1) / static_cast<float>(fileCount) * 100.0F;
        if (settings_.binMode) {
            pipe.sendProgress(percent);
            out_.print("%s Complete\r\n", session.dataFiles[i].c_str());
        } else {
            out_.print("%.1f %% Complete\r\n", static_cast<double>(percent));
        }
    }

    out_.print("\r\n");
    statistics.finishSession();
    // Nothing of the session outlives it: its blocks are analysed and written before its
    // files are closed.
    if (audio) audio->finish();
    if (rawStage) rawStage->finish();
    if (events) events->finish(audio ? &audio->cursor().timeline() : nullptr);
    if (rawExport) rawExport->finish();
    pending.flushAll();
    files.close();
    return levelDataRead ? Outcome::Processed : Outcome::Skipped;
}

}  // namespace orv
