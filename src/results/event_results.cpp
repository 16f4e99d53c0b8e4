/*
 * Writes the noise-events CSV: a first line naming the detection threshold and minimum duration,
 * the shared header block, a column line whose level titles carry the session's weighting short
 * names, then one quoted row per event. writeHeader must follow open and come before writeRows.
 * Both go through the one ResultFile, which stops writing after its first failure. formatRow
 * builds each row as text, and writeRows sends them all in one write.
 */
#include "results/event_results.h"

#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "results/text_buffer.h"

namespace orv {
namespace {

// Whole maps to Yes and Part to Part; any other value, None included, maps to No.
const char* audioText(EventAudio a) {
    return a == EventAudio::Whole ? "Yes" : a == EventAudio::Part ? "Part" : "No";
}

// Quiet is the fall-through, so any value other than Gap or SessionEnd prints as Quiet.
const char* endText(EventEnd e) {
    return e == EventEnd::Gap ? "Gap" : e == EventEnd::SessionEnd ? "Session End" : "Quiet";
}

// "dd/mm/yyyy","'hh:mm:ss.t", as the Leq files stamp their rows.
void appendTime(TextBuffer& b, platform::FileTime t) {
    platform::SystemTime s;
    platform::fileTimeToSystemTime(t, s);
    // The tenths digit is milliseconds / 100, which truncates: 950 ms prints as .9, not rounded
    // up.
    b.append("\"%02u/%02u/%u\",\"'%02u:%02u:%02u.%u\",", s.day, s.month, s.year, s.hour, s.minute,
             s.second, s.milliseconds / 100U);
}

}  // namespace

bool EventResultsWriter::writeHeader(const ResultHeaderInfo& info,
                                     std::uint32_t generalTimeWeighting, double thresholdDb,
                                     double minSeconds) {
    // A closed file is a failure here, unlike in writeRows.
    if (!file_.isOpen()) return false;
    TextBuffer first;
    first.append(
        "\"Quellmark -  Type 1 Environmental Noise Logger - Noise Events above %g dB "
        "for %g s or more\"\r\n",
        thresholdDb, minSeconds);
    // The short names fill the column titles: with frequency short name w and time short name t,
    // the titles are L<w><t>max, L<w>eq and L<w>E.
    const char* w = SlmLibrary::FWeight::shortName(info.generalWeighting);
    const char* t = SlmLibrary::TWeight::shortName(generalTimeWeighting);
    TextBuffer columns;
    columns.append(
        "\"Date\",\"Time\",\"Duration\",\"Max Date\",\"Max Time\",\"L%s%smax\",\"L%seq\","
        "\"L%sE\",\"Audio\",\"Clip\",\"Ended By\"\r\n",
        w, t, w, w);
    // Because && stops at the first false, the column line is written only when the header block
    // write succeeded.
    return file_.write(formatHeaderBlock(info, first.str(),
                                         SlmLibrary::FWeight::longName(info.generalWeighting),
                                         SlmLibrary::TWeight::longName(generalTimeWeighting), 0)) &&
           file_.write(columns.str());
}

std::string EventResultsWriter::formatRow(const NoiseEvent& e) {
    TextBuffer b;
    appendTime(b, e.start);
    // Duration is periods / 10, so 37 periods print as 3.7.
    b.append("\"%.1f\",", e.seconds());
    appendTime(b, e.maxAt);
    // lmax is printed as stored, while Leq and LE come from the summed energy. For example, energy
    // 20 over 10 periods gives Leq 10 lg 2 = 3.0 and LE 10 lg(20/10) = 3.0 for this 1 s event.
    b.append("\"%.1f\",\"%.1f\",\"%.1f\",\"%s\",\"%s\",\"%s\"\r\n", static_cast<double>(e.lmax),
             e.leqDb(), e.exposureDb(), audioText(e.audio), e.clip.c_str(), endText(e.end));
    return b.str();
}

bool EventResultsWriter::writeRows(const std::vector<NoiseEvent>& events) {
    // A writer whose file is not open writes nothing and still reports success.
    if (!file_.isOpen()) return true;
    std::string text;
    // All rows are joined first, so the file sees a single write.
    for (const NoiseEvent& e : events) text += formatRow(e);
    return file_.write(text);
}

}  // namespace orv
