// Names of a session's result files in the two layouts: in the flat layout every file lies
// in the output directory with the session name as prefix; in the sub-directory layout (-bin)
// the files lie in <output>/<session name>/ with names that spell out weightings and
// intervals.
#pragma once

#include <cstdint>
#include <string>

#include "config/processing_settings.h"

namespace orv {

enum class LeqFileKind { AllPass = 0, Octave = 1 };

// Builds the result file names of one session.
class ResultNaming {
public:
    // `sessionFileName` as RunResults::sessionFileName gives it.
    ResultNaming(const ProcessingSettings& settings, std::string sessionFileName,
                 std::uint32_t generalTimeWeighting)
        : settings_(settings),
          name_(std::move(sessionFileName)),
          generalTimeWeighting_(generalTimeWeighting) {}

    std::string general() const;
    std::string leq(LeqFileKind kind, std::uint32_t octaveBandCount) const;
    std::string octaveBand(std::uint32_t band, std::uint32_t bandCount) const;
    std::string filtered() const;
    // The name of roll-over part `part` (> 0) of a Leq file: ".csv" replaced by "_<part>.csv".
    static std::string leqPart(const std::string& name, std::uint32_t part);

    // The per-session directory of the sub-directory layout, created when missing (errors
    // are left to the file creation that follows). Empty in the flat layout.
    std::string prepareSessionDirectory() const;
    // Where the session's files go: the output directory (flat) or the session directory,
    // ending with the path separator.
    std::string directory() const;

private:
    const ProcessingSettings& settings_;
    const std::string name_;
    std::uint32_t generalTimeWeighting_;
};

}  // namespace orv
