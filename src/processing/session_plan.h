// What runs for one session: the result files it has and the analyses that fill them,
// decided by the driver once the session's result files are created. The settings are
// read-only; a file that could not be created costs only its own rows.
#pragma once

#include "analysis/band_analysis.h"
#include "config/processing_settings.h"
#include "results/result_kinds.h"
#include "sessions/session_record.h"

namespace orv {

// The result files the settings ask for, besides the general results file.
ResultKinds wantedResultKinds(const ProcessingSettings& settings);

struct SessionPlan {
    bool shortLeq = false;        // the all-pass Leq file is open
    bool octaveLeq = false;       // the octave Leq file is open
    bool rawLevels = false;       // hourly raw level files from the audio (-csv)
    BandAnalysisSettings blocks;  // the analysis of each audio block

    // Blocks are analysed (bands or the filtered channel).
    bool analysesBlocks() const {
        return blocks.bandCount != 0 || blocks.auxFilterType != AuxFilterType::None;
    }
    // The session's audio is read.
    bool readsAudio() const { return analysesBlocks() || rawLevels; }
};

// The plan of a session whose files `open` could be created. Blocks are analysed as the
// settings say whenever one of the files they fill is open, so every open file gets the
// columns and rows it would get with all files created.
SessionPlan planSession(const ProcessingSettings& settings, const SessionRecord& session,
                        const OpenResultFiles& open);

}  // namespace orv
