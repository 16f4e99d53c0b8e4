/*
 * Builds each result file name with TextBuffer. In the flat layout it joins the output directory
 * with the session name; in the sub-directory layout (settings_.binMode) it uses the session
 * directory and labels for the weightings and interval. Every name is the directory text followed
 * directly by the file name, so outputDir must already end with the path separator.
 * prepareSessionDirectory() has to run before any file is created in the session directory.
 */
#include "results/result_naming.h"

#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "results/result_header.h"
#include "results/result_names.h"
#include "results/text_buffer.h"

namespace orv {

std::string ResultNaming::directory() const {
    if (!settings_.binMode) return settings_.outputDir;
    // With outputDir "results/" and name "S1" on a '/' platform, this gives "results/S1/".
    return settings_.outputDir + name_ + platform::kPathSeparator;
}

std::string ResultNaming::prepareSessionDirectory() const {
    if (!settings_.binMode) return {};
    const std::string dir = directory();
    platform::makeDirectory(dir);
    return dir;
}

std::string ResultNaming::general() const {
    TextBuffer b;
    if (!settings_.binMode) {
        // Flat: the name "S1" gives "<output>S1.csv".
        b.append("%s%s.csv", settings_.outputDir.c_str(), name_.c_str());
    } else {
        // The session name is already in the directory, so the file name carries only the general
        // weighting, the statistics interval and the general time weighting.
        b.append("%sGEN_%s_%u_%s.csv", directory().c_str(),
                 SlmLibrary::FWeight::shortName(settings_.generalWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(generalTimeWeighting_));
    }
    return b.str();
}

std::string ResultNaming::leq(LeqFileKind kind, std::uint32_t octaveBandCount) const {
    // Only octave files get "1OCT" or "3OCT" after LEQ; for the all-pass kind the band count is
    // ignored.
    const char* suffix = kind == LeqFileKind::AllPass ? "" : octaveLabel(octaveBandCount);
    TextBuffer b;
    if (!settings_.binMode) {
        b.append("%s%s_LEQ%s.csv", settings_.outputDir.c_str(), name_.c_str(), suffix);
    } else if (kind == LeqFileKind::AllPass) {
        b.append("%sLEQ%s_%s_%u_%s.csv", directory().c_str(), suffix,
                 SlmLibrary::FWeight::shortName(settings_.generalWeighting),
                 displayInterval(settings_.leqInterval),
                 SlmLibrary::TWeight::shortName(generalTimeWeighting_));
    } else {
        // The octave Leq file takes the octave weightings instead of the general ones. Both kinds
        // use the short Leq interval.
        b.append("%sLEQ%s_%s_%u_%s.csv", directory().c_str(), suffix,
                 SlmLibrary::FWeight::shortName(settings_.octaveFreqWeighting),
                 displayInterval(settings_.leqInterval),
                 SlmLibrary::TWeight::shortName(settings_.octaveTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::octaveBand(std::uint32_t band, std::uint32_t bandCount) const {
    TextBuffer b;
    if (!settings_.binMode) {
        b.append("%s%s_%s.csv", settings_.outputDir.c_str(), name_.c_str(),
                 bandName(band, bandCount));
    } else {
        // The label and the band name are joined without a separator, e.g. 12 bands and band
        // "1kHz" give a name starting "1OCT1kHz_".
        b.append("%s%s%s_%s_%u_%s.csv", directory().c_str(), octaveLabel(bandCount),
                 bandName(band, bandCount),
                 SlmLibrary::FWeight::shortName(settings_.octaveFreqWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(settings_.octaveTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::filtered() const {
    TextBuffer b;
    if (!settings_.binMode) {
        b.append("%s%s_%s.csv", settings_.outputDir.c_str(), name_.c_str(),
                 filterName(settings_.auxFilterType));
    } else {
        // The two aux frequencies are cast to unsigned, so any fraction is cut off: 99.7 appears
        // as 99.
        b.append("%s%s-%u-%u_%s_%u_%s.csv", directory().c_str(),
                 filterName(settings_.auxFilterType), static_cast<unsigned>(settings_.auxFreq1),
                 static_cast<unsigned>(settings_.auxFreq2),
                 SlmLibrary::FWeight::shortName(settings_.auxFreqWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(settings_.auxTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::leqPart(const std::string& name, std::uint32_t part) {
    // Assumes the name ends in ".csv" and cuts off its last four characters: "S1_LEQ.csv" with
    // part 2 gives "S1_LEQ_2.csv". A name shorter than four characters is kept whole.
    const std::string base = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
    TextBuffer b;
    b.append("%s_%u.csv", base.c_str(), part);
    return b.str();
}

}  // namespace orv
