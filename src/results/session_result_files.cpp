/*
 * Creates, heads and closes one session's result files through the four writers, with names from
 * naming_. create() must run first: it records which kinds were wanted and which files opened.
 * writeHeaders() then reads those flags to decide which headers to write.
 */
#include "results/session_result_files.h"

#include "results/result_names.h"

namespace orv {

SessionResultFiles::SessionResultFiles(const ProcessingSettings& settings,
                                       std::string sessionFileName,
                                       std::uint32_t generalTimeWeighting, RunResults& run)
    : general(run),
      leq(run),
      bands(run),
      events(run),
      settings_(settings),
      naming_(settings, std::move(sessionFileName), generalTimeWeighting),
      generalTimeWeighting_(generalTimeWeighting) {}

std::optional<OpenResultFiles> SessionResultFiles::create(const ResultKinds& wanted) {
    // Runs before any file is opened so that, in the sub-directory layout, the files' directory
    // exists; in the flat layout it does nothing.
    naming_.prepareSessionDirectory();
    // Returning here, before wanted_ and open_ are set, leaves them as they were.
    if (!general.open(naming_.general())) return std::nullopt;
    OpenResultFiles open;
    if (wanted.leq) {
        open.allPassLeq = leq.open(LeqFileKind::AllPass, naming_.leq(LeqFileKind::AllPass, 0));
        // The octave Leq file needs both the Leq option and a non-zero band count.
        if (wanted.bandCount != 0) {
            open.octaveLeq =
                leq.open(LeqFileKind::Octave, naming_.leq(LeqFileKind::Octave, wanted.bandCount));
        }
    }
    if (wanted.bandCount != 0) open.anyBand = bands.openBandFiles(naming_, wanted.bandCount);
    if (wanted.filter != AuxFilterType::None) {
        open.filtered = bands.openFilteredFile(naming_.filtered(), wanted.filter);
    }
    if (wanted.events) open.events = events.open(naming_.events());
    wanted_ = wanted;
    open_ = open;
    return open;
}

void SessionResultFiles::writeHeaders(const ResultHeaderInfo& info) {
    const ProcessingSettings& s = settings_;
    // The general file gets its header unconditionally, since a create() that returned a value has
    // opened it.
    general.writeHeader(info, generalTimeWeighting_);
    if (open_.events) {
        events.writeHeader(info, generalTimeWeighting_, s.eventThresholdDb, s.eventMinSeconds);
    }
    // The column line is written only when the header block was formatted; the all-pass file
    // passes 1 as its band count.
    if (open_.allPassLeq && leq.formatHeader(LeqFileKind::AllPass, info, 1)) {
        leq.writeColumnHeader(LeqFileKind::AllPass);
    }
    // The octave rows carry the filtered channel's level after the bands whenever the filter
    // is on, its own file created or not.
    if (open_.octaveLeq) {
        const std::string filterColumn =
            wanted_.filter != AuxFilterType::None ? filterName(wanted_.filter) : "";
        if (leq.formatHeader(LeqFileKind::Octave, info, wanted_.bandCount, filterColumn)) {
            leq.writeColumnHeader(LeqFileKind::Octave);
        }
    }
    if (open_.anyBand) bands.writeBandHeaders(info, s.octaveFreqWeighting, s.octaveTimeWeighting);
    if (open_.filtered) bands.writeFilteredHeader(info, s.auxFreqWeighting, s.auxTimeWeighting);
}

void SessionResultFiles::close() {
    general.close();
    leq.close(LeqFileKind::AllPass);
    leq.close(LeqFileKind::Octave);
    bands.close();
}

}  // namespace orv
