/*
 * Writes the octave band files and the filtered channel file as quoted, comma separated text. The
 * open methods create the files and fix bandCount_ and filterType_, which later decide where each
 * result of a block goes. The header methods write a title, the shared header block and a column
 * line. writeBlock then adds one row per result. A file that could not be created is skipped; a
 * short write only turns the return value false.
 */
#include "results/band_results.h"

#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "results/result_names.h"
#include "results/text_buffer.h"

namespace orv {
namespace {

bool writeAll(ResultFile& file, const std::string& text) { return file.write(text); }

void appendLevels(TextBuffer& b, const BandIntervalResult& r) {
    // One field per percentile level, one decimal and a trailing comma: 45.27 becomes "45.3",.
    for (float v : r.percentileLevels) b.append("\"%.1f\",", static_cast<double>(v));
}

}  // namespace

bool BandResultsWriter::openBandFiles(const ResultNaming& naming, std::uint32_t bandCount) {
    // The requested count is kept even when files fail, so writeBandHeaders reports each missing
    // band as false.
    bandCount_ = bandCount;
    bandFiles_.clear();
    bool any = false;
    for (std::uint32_t b = 0; b < bandCount; ++b) {
        bandFiles_.emplace_back();
        // The slot is added before create, so index b stays band b even when creation fails.
        if (bandFiles_.back().create(naming.octaveBand(b, bandCount), run_)) any = true;
    }
    return any;
}

bool BandResultsWriter::openFilteredFile(const std::string& path, AuxFilterType filterType) {
    filterType_ = filterType;
    return filteredFile_.create(path, run_);
}

void BandResultsWriter::close() {
    for (ResultFile& f : bandFiles_) f.close();
    filteredFile_.close();
}

bool BandResultsWriter::writeBandHeaders(const ResultHeaderInfo& info, std::uint32_t freqWeighting,
                                         std::uint32_t timeWeighting) {
    const std::string columns = "\"Date\",\"Time\",\"Leq\",\"Lmax\"," +
                                percentileLabels(info.percentiles) +
                                "\"Lmin\",\"Temp\",\"Battery\",\"Overload\"\r\n";
    bool all = true;
    for (std::uint32_t b = 0; b < bandCount_; ++b) {
        // The size check covers headers written before openBandFiles; a missing band turns the
        // result false but the loop goes on.
        if (b >= bandFiles_.size() || !bandFiles_[b].isOpen()) {
            all = false;
            continue;
        }
        TextBuffer first;
        first.append(
            "\"Quellmark -  Type 1 Environmental Noise Logger - %s Octave Band Results\"\r\n",
            bandName(b, bandCount_));
        const std::string block =
            formatHeaderBlock(info, first.str(), SlmLibrary::FWeight::longName(freqWeighting),
                              SlmLibrary::TWeight::longName(timeWeighting), 0);
        // The write comes first in the && so every band gets its header even after an earlier
        // failure.
        all = writeAll(bandFiles_[b], block + columns) && all;
    }
    return all;
}

bool BandResultsWriter::writeFilteredHeader(const ResultHeaderInfo& info,
                                            std::uint32_t freqWeighting,
                                            std::uint32_t timeWeighting) {
    TextBuffer first;
    first.append("\"Quellmark -  Type 1 Environmental Noise Logger - %s Results\"\r\n",
                 filterName(filterType_));
    const std::string block =
        formatHeaderBlock(info, first.str(), SlmLibrary::FWeight::longName(freqWeighting),
                          SlmLibrary::TWeight::longName(timeWeighting), 0);
    // Same layout as the band header plus an Lpeak column.
    return writeAll(filteredFile_, block + "\"Date\",\"Time\",\"Leq\",\"Lmax\"," +
                                       percentileLabels(info.percentiles) +
                                       "\"Lmin\",\"Lpeak\",\"Temp\",\"Battery\",\"Overload\"\r\n");
}

std::string BandResultsWriter::formatBandRow(const platform::SystemTime& t,
                                             const BandIntervalResult& r) {
    TextBuffer b;
    // Day, month, year, then hours, minutes and seconds: 5 March 2024 at 12:58:30 gives
    // "05/03/2024","12:58:30". The row ends with a comma before CRLF.
    b.append("\"%02u/%02u/%u\",\"%02u:%02u:%02u\",\"%.1f\",\"%.1f\",", t.day, t.month, t.year,
             t.hour, t.minute, t.second, static_cast<double>(r.leq), static_cast<double>(r.lmax));
    appendLevels(b, r);
    b.append("\"%.1f\",\"%.1f\",\"%.1f\",\"%u\",\r\n", static_cast<double>(r.lmin),
             static_cast<double>(r.temperature), static_cast<double>(r.battery), r.overload);
    return b.str();
}

std::string BandResultsWriter::formatFilteredRow(const platform::SystemTime& t,
                                                 const BandIntervalResult& r) {
    TextBuffer b;
    // The filtered row's time has no seconds, for example "12:58".
    b.append("\"%02u/%02u/%u\",\"%02u:%02u\",\"%.1f\",\"%.1f\",", t.day, t.month, t.year, t.hour,
             t.minute, static_cast<double>(r.leq), static_cast<double>(r.lmax));
    appendLevels(b, r);
    b.append("\"%.1f\",\"%.1f\",\"%.1f\",\"%.1f\",\"%u\",\r\n", static_cast<double>(r.lmin),
             static_cast<double>(r.lpeak), static_cast<double>(r.temperature),
             static_cast<double>(r.battery), r.overload);
    return b.str();
}

bool BandResultsWriter::writeBlock(const BlockResult& block) {
    bool all = true;
    for (std::size_t i = 0; i < block.bands.size(); ++i) {
        // Results below bandCount_ go to band files; the rest go to the filtered file. With
        // bandCount_ 3 and four results, 0 to 2 go to the band files and 3 goes to the filtered
        // file.
        if (i < bandCount_) {
            if (i < bandFiles_.size() && bandFiles_[i].isOpen()) {
                all = writeAll(bandFiles_[i], formatBandRow(block.time, block.bands[i])) && all;
            }
        } else if (filterType_ != AuxFilterType::None && filteredFile_.isOpen()) {
            all = writeAll(filteredFile_, formatFilteredRow(block.time, block.bands[i])) && all;
        }
    }
    return all;
}

}  // namespace orv
