#include "results/session_result_files.h"

#include "results/result_names.h"

namespace orv {

SessionResultFiles::SessionResultFiles(const ProcessingSettings& settings,
                                       std::string sessionFileName,
                                       std::uint32_t generalTimeWeighting, RunResults& run)
    : general(run),
      leq(run),
      bands(run),
      settings_(settings),
      naming_(settings, std::move(sessionFileName), generalTimeWeighting),
      generalTimeWeighting_(generalTimeWeighting) {}

std::optional<ResultKinds> SessionResultFiles::create(const ResultKinds& wanted) {
    naming_.prepareSessionDirectory();
    if (!general.open(naming_.general())) return std::nullopt;
    ResultKinds made = wanted;
    if (wanted.leq) {
        made.leq =
            leq.open(LeqFileKind::AllPass, naming_.leq(LeqFileKind::AllPass, 0)) &&
            (wanted.bandCount == 0 ||
             leq.open(LeqFileKind::Octave, naming_.leq(LeqFileKind::Octave, wanted.bandCount)));
    }
    if (wanted.bandCount != 0 && !bands.openBandFiles(naming_, wanted.bandCount)) {
        made.bandCount = 0;
    }
    if (wanted.filter != AuxFilterType::None &&
        !bands.openFilteredFile(naming_.filtered(), wanted.filter)) {
        made.filter = AuxFilterType::None;
    }
    created_ = made;
    return made;
}

void SessionResultFiles::writeHeaders(const ResultHeaderInfo& info) {
    const ProcessingSettings& s = settings_;
    const ResultKinds& k = created_;
    if (!general.writeHeader(info, generalTimeWeighting_)) return;
    if (k.leq) {
        if (!leq.formatHeader(LeqFileKind::AllPass, info, 1) ||
            !leq.writeColumnHeader(LeqFileKind::AllPass)) {
            return;
        }
        if (k.bandCount != 0) {
            const std::string filterColumn =
                k.filter != AuxFilterType::None ? filterName(k.filter) : "";
            if (!leq.formatHeader(LeqFileKind::Octave, info, k.bandCount, filterColumn) ||
                !leq.writeColumnHeader(LeqFileKind::Octave)) {
                return;
            }
        }
    }
    if (k.bandCount != 0 &&
        !bands.writeBandHeaders(info, s.octaveFreqWeighting, s.octaveTimeWeighting)) {
        return;
    }
    if (k.filter != AuxFilterType::None) {
        bands.writeFilteredHeader(info, s.auxFreqWeighting, s.auxTimeWeighting);
    }
}

void SessionResultFiles::close() {
    general.close();
    leq.close(LeqFileKind::AllPass);
    leq.close(LeqFileKind::Octave);
    bands.close();
}

}  // namespace orv
