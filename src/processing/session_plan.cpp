/*
 * Turns the settings and the set of result files the session could create into what the session
 * computes: the result kinds wanted, and the analysis settings every audio block is run with.
 */
#include "processing/session_plan.h"

#include "results/result_header.h"

namespace orv {

ResultKinds wantedResultKinds(const ProcessingSettings& settings) {
    ResultKinds k;
    k.leq = settings.leqOn();
    k.bandCount = settings.octaveBandCount;
    k.filter = settings.auxFilterType;
    k.events = settings.eventsOn;
    return k;
}

SessionPlan planSession(const ProcessingSettings& settings, const SessionRecord& session,
                        const OpenResultFiles& open) {
    SessionPlan plan;
    plan.shortLeq = open.allPassLeq;
    plan.octaveLeq = open.octaveLeq;
    plan.rawLevels = settings.rawLevelCsv;
    BandAnalysisSettings& b = plan.blocks;
    // Band count and filter type are only set when a file they fill is open. Otherwise they keep
    // their BandAnalysisSettings defaults, which decide whether analysesBlocks() and readsAudio()
    // hold.
    if (open.anyBand || open.octaveLeq || open.filtered) {
        b.bandCount = settings.octaveBandCount;
        b.auxFilterType = settings.auxFilterType;
    }
    b.octaveFreqWeighting = settings.octaveFreqWeighting;
    b.octaveTimeWeighting = settings.octaveTimeWeighting;
    b.auxFreq1 = settings.auxFreq1;
    b.auxFreq2 = settings.auxFreq2;
    b.auxFreqWeighting = settings.auxFreqWeighting;
    b.auxTimeWeighting = settings.auxTimeWeighting;
    // Each percentile goes through truncatePercentile before it is stored back as a float.
    for (float p : settings.percentiles) {
        b.percentiles.push_back(static_cast<float>(truncatePercentile(p)));
    }
    // The Leq interval is filled in only when the octave Leq file is open.
    if (open.octaveLeq) b.leqSeconds = displayInterval(settings.leqInterval);
    // Gain and range come from the session record, so they can differ between sessions that share
    // the settings.
    b.calibrationGain = calibrationToGain(session.calibration);
    b.rangeMultiplier = session.rangeMultiplier;
    return plan;
}

}  // namespace orv
