#include "processing/session_plan.h"

#include "results/result_header.h"

namespace orv {

ResultKinds ResultKindsOff::wanted(const ProcessingSettings& settings) const {
    ResultKinds k;
    k.leq = settings.leqOn() && !leq;
    k.bandCount = bands ? 0 : settings.octaveBandCount;
    k.filter = filtered ? AuxFilterType::None : settings.auxFilterType;
    return k;
}

void ResultKindsOff::note(const ResultKinds& wanted, const ResultKinds& created) {
    if (wanted.leq && !created.leq) leq = true;
    if (wanted.bandCount != 0 && created.bandCount == 0) bands = true;
    if (wanted.filter != AuxFilterType::None && created.filter == AuxFilterType::None) {
        filtered = true;
    }
}

SessionPlan planSession(const ProcessingSettings& settings, const SessionRecord& session,
                        const ResultKinds& created) {
    SessionPlan plan;
    plan.files = created;
    plan.rawLevels = settings.rawLevelCsv;
    BandAnalysisSettings& b = plan.blocks;
    b.bandCount = created.bandCount;
    b.octaveFreqWeighting = settings.octaveFreqWeighting;
    b.octaveTimeWeighting = settings.octaveTimeWeighting;
    b.auxFilterType = created.filter;
    b.auxFreq1 = settings.auxFreq1;
    b.auxFreq2 = settings.auxFreq2;
    b.auxFreqWeighting = settings.auxFreqWeighting;
    b.auxTimeWeighting = settings.auxTimeWeighting;
    for (float p : settings.percentiles) {
        b.percentiles.push_back(static_cast<float>(truncatePercentile(p)));
    }
    if (created.leq) b.leqSeconds = displayInterval(settings.leqInterval);
    b.calibrationGain = calibrationToGain(session.calibration);
    b.rangeMultiplier = session.rangeMultiplier;
    return plan;
}

}  // namespace orv
