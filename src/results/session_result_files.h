// Every result file of one session: created at the session's set-up, given its header at
// the first data file, closed at the session's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/processing_settings.h"
#include "results/band_results.h"
#include "results/general_results.h"
#include "results/leq_results.h"
#include "results/result_kinds.h"
#include "results/result_naming.h"
#include "results/run_results.h"

namespace orv {

class SessionResultFiles {
public:
    // `sessionFileName`: the name the session's files carry (RunResults::sessionFileName).
    SessionResultFiles(const ProcessingSettings& settings, std::string sessionFileName,
                       std::uint32_t generalTimeWeighting, RunResults& run);

    // Creates the general results file and the files of the `wanted` kinds. Nothing when the
    // general results file cannot be created (the session is then skipped); else the kinds
    // whose files were all created: a kind whose file (or, for the Leq files or the bands, one
    // of whose files) could not be created is left out.
    std::optional<ResultKinds> create(const ResultKinds& wanted);
    // Header blocks and column lines of the created kinds, general file first; a failure stops
    // the rest.
    void writeHeaders(const ResultHeaderInfo& info);
    void close();
    const ResultNaming& naming() const { return naming_; }

    GeneralResultsWriter general;
    LeqResultsWriter leq;
    BandResultsWriter bands;

private:
    const ProcessingSettings& settings_;
    ResultNaming naming_;
    std::uint32_t generalTimeWeighting_;
    ResultKinds created_;
};

}  // namespace orv
