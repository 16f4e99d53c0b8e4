// The zoomable time history of a session page: Debian's dygraphs (inlined into the page, as
// the whole page loads nothing from anywhere else) drawing the finest Leq rows with the
// general file's Lmax and L90. A two-week session at 1 s has 1.2 million rows, too many to
// hand a chart at once, so the page carries them at several levels of detail: the rows
// themselves and coarser buckets of each about 4-6 times longer, each bucket with the energy
// mean and the lowest and highest row in it (drawn as an envelope), down to an overview of at
// most about 1500 buckets. A small script picks the finest level that keeps the visible
// window within a few thousand points whenever the window changes. Levels travel as text:
// tenths of dB, one character for a step of up to 4 dB from the value before (see `encode`).
#pragma once

#include <string>
#include <vector>

#include "figures.h"

namespace orv_report {

// Rows on a regular grid: values[i] covers [origin + i step, + step); NaN where there is none.
struct Grid {
    Seconds origin = 0, step = 1;
    std::vector<float> values;
};

// The levels of detail of the Leq rows, with Lmax and L90 from the general rows (their own
// grid; empty when there are none).
ZoomData buildZoomData(const Grid& leq, const Grid& lmax, const Grid& l90);

// Tenths of dB as text: each value one character for a change of -4.0 to +4.0 dB from the
// value before, else a mark and the value in two characters; runs of missing values a mark
// and their count. Characters '#' to '~' without '\' and '<', so the text sits in a script's
// string as it is.
std::string encode(const std::vector<float>& values);
std::vector<float> decode(const std::string& text, std::size_t count);  // the inverse

// The chart's markup and script for a session page: the library (once per page) and the
// chart with its data. Spans (gaps, exclusions) are drawn under the lines.
std::string zoomChartHtml(const SessionReport& session);

}  // namespace orv_report
