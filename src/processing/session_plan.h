// What runs for one session: the result files it has and the analyses that fill them,
// decided by the driver once the session's result files are created. The settings are
// read-only; what a session learns (a file that could not be created) lives here and in the
// run's record of switched-off kinds.
#pragma once

#include "analysis/band_analysis.h"
#include "config/processing_settings.h"
#include "results/result_kinds.h"
#include "sessions/session_record.h"

namespace orv {

// Result kinds switched off for the rest of the run: a session could not create their file.
struct ResultKindsOff {
    bool leq = false;
    bool bands = false;
    bool filtered = false;

    // The kinds the settings ask for, less those switched off.
    ResultKinds wanted(const ProcessingSettings& settings) const;
    // Switches off every kind that was wanted but not created.
    void note(const ResultKinds& wanted, const ResultKinds& created);
};

struct SessionPlan {
    ResultKinds files;            // the created result files besides the general results
    bool rawLevels = false;       // hourly raw level files from the audio (-csv)
    BandAnalysisSettings blocks;  // the analysis of each audio block, for the created files

    // Blocks are analysed (bands or the filtered channel).
    bool analysesBlocks() const {
        return blocks.bandCount != 0 || blocks.auxFilterType != AuxFilterType::None;
    }
    // The session's audio is read.
    bool readsAudio() const { return analysesBlocks() || rawLevels; }
};

// The plan of a session whose result files of the kinds `created` are open.
SessionPlan planSession(const ProcessingSettings& settings, const SessionRecord& session,
                        const ResultKinds& created);

}  // namespace orv
