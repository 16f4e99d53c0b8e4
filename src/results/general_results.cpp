/*
 * Writes the general results CSV. It starts with the shared header block holding the session's
 * weighting names, then a column line with one title per configured percentile, then one row per
 * statistics interval. writeHeader goes before any writeRow, and formatRow turns each record into
 * one line that is written in a single call.
 */
#include "results/general_results.h"

#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "results/text_buffer.h"

namespace orv {

bool GeneralResultsWriter::writeHeader(const ResultHeaderInfo& info,
                                       std::uint32_t generalTimeWeighting) {
    if (!file_.isOpen()) return false;
    const std::string block = formatHeaderBlock(
        info, kGeneralFirstLine, SlmLibrary::FWeight::longName(info.generalWeighting),
        SlmLibrary::TWeight::longName(generalTimeWeighting), 0);
    // Each piece is written only if the one before it succeeded. The percentile titles sit between
    // Lmax and Lmin, in the same order as the row's values.
    return file_.write(block) && file_.write("\"Date\",\"Time\",\"Leq\",\"Lmax\",") &&
           file_.write(percentileLabels(info.percentiles)) &&
           file_.write("\"Lmin\",\"Temp\",\"Battery\",\"Overload\"\r\n");
}

std::string GeneralResultsWriter::formatRow(const GeneralIntervalRecord& r) {
    TextBuffer b;
    b.append("\"%02u/%02u/%u\",\"%02u:%02u\",\"%.1f\",\"%.1f\",", r.day, r.month, r.year, r.hour,
             r.minute, static_cast<double>(r.leq), static_cast<double>(r.lmax));
    // The number of these columns follows percentileValues, just as the header's titles follow
    // info.percentiles.
    for (float v : r.percentileValues) b.append("\"%.1f\",", static_cast<double>(v));
    b.append("\"%.1f\",\"%.1f\",\"%.1f\",\"%u\",", static_cast<double>(r.lmin),
             static_cast<double>(r.temperature), static_cast<double>(r.battery), r.overload);
    // A nonzero gapFlag adds a trailing text column; otherwise the row ends after Overload.
    b.append(r.gapFlag != 0 ? "\"Errors Found in Interval\"\r\n" : "\r\n");
    return b.str();
}

bool GeneralResultsWriter::writeRow(const GeneralIntervalRecord& r) {
    // When no file is open, nothing is written and the result is still true.
    if (!file_.isOpen()) return true;
    return file_.write(formatRow(r));
}

}  // namespace orv
