// Every result file of one session: created at the session's set-up, given its header at
// the first data file, closed at the session's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/processing_settings.h"
#include "results/band_results.h"
#include "results/event_results.h"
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

    // Creates the general results file and every file of the `wanted` kinds. Nothing when the
    // general results file cannot be created (the session is then skipped); else which of the
    // other files were created. Each file that cannot be created is reported on its own.
    std::optional<OpenResultFiles> create(const ResultKinds& wanted);
    // Header blocks and column lines of every open file, general file first; a file whose
    // header cannot be written costs only itself.
    void writeHeaders(const ResultHeaderInfo& info);
    void close();
    const ResultNaming& naming() const { return naming_; }

    GeneralResultsWriter general;
    LeqResultsWriter leq;
    BandResultsWriter bands;
    EventResultsWriter events;

private:
    const ProcessingSettings& settings_;
    ResultNaming naming_;
    std::uint32_t generalTimeWeighting_;
    ResultKinds wanted_;
    OpenResultFiles open_;
};

}  // namespace orv
