/*
 * Builds the report's HTML pages from the SessionReport and Report records: sessionPage puts one
 * session's page together section by section, and indexPage lists every session with its Lden, Leq
 * and flags. Every chart is an inline SVG string. The helpers share a Frame that maps seconds and
 * levels onto the drawing's coordinates. Every figure is printed through formatFigure or fig, so
 * the text matches report.json, while px formats only geometry. Text taken from the records goes
 * through esc before insertion. page adds the stylesheet and the hatch pattern that the exclusion
 * shading refers to by id, so the charts draw fully only inside page's wrapper.
 */
#include "html_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "zoom_chart.h"

namespace orv_report {
namespace {

// On screen the zoom chart shows, and the static overview hides, only once a script adds class js
// to the html element. Print rules always show the overview and hide the zoom chart. .flag shades
// figures below minimum coverage, and .hours td.low makes low-coverage hours faint.
constexpr const char* kStyle = R"(
body{font:13px/1.4 "DejaVu Sans",Arial,sans-serif;margin:24px auto;max-width:1060px;color:#222;padding:0 12px}
h1{font-size:20px;margin:0 0 8px} h2{font-size:16px;border-bottom:1px solid #bbb;margin:26px 0 8px;padding-bottom:2px}
h3{font-size:13px;margin:14px 0 4px}
table{border-collapse:collapse;margin:4px 0} td,th{padding:2px 6px;border:1px solid #ddd;text-align:right;vertical-align:top}
th{background:#f2f2f2;font-weight:600} .l{text-align:left}
.flag{background:#fde0c2} .cov{color:#666;font-size:11px} .note{color:#555;font-size:12px}
.hours td,.hours th{font-size:10px;padding:1px 2px;min-width:24px;text-align:center}
.hours td.low{font-style:italic;opacity:.55}
.bad{color:#b00020} .ok{color:#1b6e20}
svg{width:100%;height:auto;display:block;margin:4px 0}
svg text{font:11px "DejaVu Sans",Arial,sans-serif;fill:#333}
.legend span{display:inline-block;margin-right:14px}
.sw{display:inline-block;width:12px;height:10px;margin-right:4px;vertical-align:middle}
.zoom{display:none} .js .zoom{display:block} .js .overview{display:none}
.zoom-chart{height:330px;width:100%} .zoom-legend{font-size:11px;min-height:16px}
.day{break-inside:avoid} .day h3{margin-top:18px}
.hist{display:inline-block;width:32%;vertical-align:top} .hist svg{margin:0}
@page{size:A4;margin:12mm}
@media print{body{margin:0;max-width:none;font-size:10px;padding:0} h2{break-after:avoid}
 svg,table,.legend,.keep{break-inside:avoid} a{color:inherit;text-decoration:none}
 .zoom,.js .zoom{display:none} .overview,.js .overview{display:block}}
)";

// Escapes the characters that would end element text or a double-quoted attribute; single quotes
// pass through, so the result suits text and double-quoted attributes only. For example, a<b
// becomes a&lt;b.
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Coordinates in SVG attributes (geometry, not figures).
std::string px(double v) {
    // Geometry only, never a figure; snprintf never writes past the buffer, so an overlong value
    // is cut short rather than overrunning it.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A missing value prints as an en dash entity, so the result is HTML and must not be escaped
// again.
std::string fig(const std::optional<double>& v) { return v ? formatFigure(*v) : "&ndash;"; }

// A level with its coverage beside it; flagged cells are marked.
std::string figureCell(const Figure& f, const char* extraClass = "") {
    // The coverage is printed even when there is no level, giving for example an en dash followed
    // by (0.0 %). A flagged figure adds the flag class after any extra class.
    std::string cls = std::string(extraClass) + (f.flagged ? " flag" : "");
    return "<td class=\"" + cls + "\">" + fig(f.level) + " <span class=\"cov\">(" +
           formatFigure(f.coverage) + " %)</span></td>";
}

// Colours of a level scale, low to high (a perceptually even ramp).
std::string colourOf(double v, double lo, double hi) {
    // The stops are interpolated linearly. v is first scaled to t in [0,1] between lo and hi and
    // clamped, so out-of-range levels take the end colours. If hi is not above lo, the mid-scale
    // colour is used.
    static constexpr std::array<std::array<double, 3>, 6> kStops = {{{68, 1, 84},
                                                                     {65, 68, 135},
                                                                     {42, 120, 142},
                                                                     {34, 168, 132},
                                                                     {122, 209, 81},
                                                                     {253, 231, 37}}};
    double t = hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.5;
    // Spreads t over the five segments between the six stops; for example lo 40, hi 80 and v 60
    // give t 0.5, then 2.5, so segment 2 with f 0.5.
    t *= kStops.size() - 1;
    // The clamp to 4 keeps i + 1 in the table when t reaches exactly 5; that case uses segment 4
    // with f 1, which is the last stop.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), kStops.size() - 2);
    const double f = t - static_cast<double>(i);
    // Seven characters for #rrggbb plus the terminator; the interpolated channels stay between two
    // stops, so each fits two hex digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x",
                  static_cast<unsigned>(kStops[i][0] + f * (kStops[i + 1][0] - kStops[i][0])),
                  static_cast<unsigned>(kStops[i][1] + f * (kStops[i + 1][1] - kStops[i][1])),
                  static_cast<unsigned>(kStops[i][2] + f * (kStops[i + 1][2] - kStops[i][2])));
    return buf;
}

// The plot box inside a chart's viewBox, with the time range [from, to] and the level range [lo,
// hi] that it shows.
struct Frame {
    double left = 48, right = 968, top = 12, bottom = 250;
    double from = 0, to = 1, lo = 0, hi = 1;
    // Maps seconds linearly onto [left, right]; with the defaults, from 0, to 3600 and t 1800 give
    // 48 + 0.5 * 920 = 508. The 1e-9 floor avoids a division by zero on an empty range.
    double x(double t) const {
        return left + (t - from) / std::max(1e-9, to - from) * (right - left);
    }
    // Levels grow upward, so lo maps to bottom and hi to top, because SVG y grows downward.
    double y(double v) const {
        return bottom - (v - lo) / std::max(1e-9, hi - lo) * (bottom - top);
    }
};

// Draws one light horizontal line per tick, with its label right-aligned just left of the plot
// box. The unit title is turned -90 degrees about a point at x 12, halfway down the box.
void levelGrid(std::string& svg, const Frame& f, const LevelAxis& a,
               const std::string& unit = "dB") {
    for (const Tick& t : a.ticks) {
        const std::string y = px(f.y(t.at));
        svg += "<line x1=\"" + px(f.left) + "\" x2=\"" + px(f.right) + "\" y1=\"" + y + "\" y2=\"" +
               y + "\" stroke=\"#e4e4e4\"/><text x=\"" + px(f.left - 6) + "\" y=\"" + y +
               "\" dy=\"4\" text-anchor=\"end\">" + esc(t.label) + "</text>";
    }
    svg += "<text x=\"12\" y=\"" + px((f.top + f.bottom) / 2) + "\" transform=\"rotate(-90 12 " +
           px((f.top + f.bottom) / 2) + ")\" text-anchor=\"middle\">" + esc(unit) + "</text>";
}

void timeGrid(std::string& svg, const Frame& f, const TimeAxis& a) {
    // Tick labels without a slash are taken as times of day, and only then do the midnight marks
    // get their own date label on a second row. Labels with a slash already carry dates, and an
    // empty tick list turns the midnight labels off.
    const bool timesOfDay =
        !a.ticks.empty() && a.ticks.front().label.find('/') == std::string::npos;
    for (const Tick& t : a.ticks)
        svg += "<text x=\"" + px(f.x(t.at)) + "\" y=\"" + px(f.bottom + 15) +
               "\" text-anchor=\"middle\">" + esc(t.label) + "</text>";
    for (const Tick& m : a.midnights) {
        const std::string x = px(f.x(m.at));
        svg += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + px(f.top) + "\" y2=\"" +
               px(f.bottom) + "\" stroke=\"#777\" stroke-dasharray=\"4 3\"/>";
        if (timesOfDay)
            svg += "<text x=\"" + x + "\" y=\"" + px(f.bottom + 29) + "\" text-anchor=\"middle\">" +
                   esc(m.label) + "</text>";
    }
    // The frame rectangle has no fill, so it outlines the plot box without hiding what was drawn
    // before it.
    svg += "<rect x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" +
           px(f.right - f.left) + "\" height=\"" + px(f.bottom - f.top) +
           "\" fill=\"none\" stroke=\"#999\"/>";
}

// A step line through the columns' values; a column without a value breaks it.
std::string stepPath(const Frame& f, const std::vector<Column>& cols,
                     std::optional<double> Column::*field, const char* colour, double width) {
    // Builds one path: M starts a run at a column's start, H runs to its end, and V steps to the
    // next column's level at the previous end. Columns are therefore taken as adjacent. For
    // example, [0,60) at 50 and [60,120) at 55 give M x(0) y(50) H x(60) V y(55) H x(120).
    std::string d;
    bool open = false;
    for (const Column& c : cols) {
        const auto& v = c.*field;
        // A column without a value ends the run, so the next valued column starts a new subpath
        // with M instead of a vertical step.
        if (!v) {
            open = false;
            continue;
        }
        // Clamping keeps out-of-range levels on the frame edge instead of outside the chart.
        const std::string y = px(f.y(std::clamp(*v, f.lo, f.hi)));
        if (open)
            d += "V" + y;
        else
            d += "M" + px(f.x(static_cast<double>(c.from))) + " " + y;
        d += "H" + px(f.x(static_cast<double>(c.to)));
        open = true;
    }
    // Returns nothing when no column has a value, so no empty path element is written.
    return d.empty() ? ""
                     : "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
                           "\" stroke-width=\"" + px(width) + "\"/>";
}

// Fills each range that overlaps the frame's time span, clipped to the plot box. marks draws an
// 8-unit strip along the top, used for overloads, instead of a full-height band.
void shade(std::string& svg, const Frame& f, const std::vector<TimeRange>& ranges, const char* fill,
           bool marks) {
    for (const TimeRange& t : ranges) {
        // Ranges that only touch the frame's edges are skipped as well.
        if (t.to <= f.from || t.from >= f.to) continue;
        const double x0 = std::max(f.left, f.x(static_cast<double>(t.from)));
        const double x1 = std::min(f.right, f.x(static_cast<double>(t.to)));
        // A minimum width of 1, or 2 for marks, keeps a range of a few seconds visible on a long
        // chart.
        const double w = std::max(marks ? 2.0 : 1.0, x1 - x0);
        svg += "<rect x=\"" + px(x0) + "\" y=\"" + px(f.top) + "\" width=\"" + px(w) +
               "\" height=\"" + (marks ? std::string("8") : px(f.bottom - f.top)) + "\" fill=\"" +
               fill + "\"/>";
    }
}

// Only exclusions with time inside the session are shaded. Their full spans are passed, and shade
// clips them to the frame.
std::vector<TimeRange> excludedRanges(const SessionReport& s) {
    std::vector<TimeRange> r;
    for (const ExclusionUse& e : s.exclusions)
        if (e.insideMinutes > 0) r.push_back({e.exclusion.from, e.exclusion.to});
    return r;
}

// A time history: gaps grey, errors orange, exclusions hatched, overloads red marks; Lmax,
// Leq and L90 as step lines; an hour grid on a day's chart.
std::string historySvg(const SessionReport& s, const TimeAxis& x, const std::vector<Column>& cols,
                       bool hourGrid, const char* label) {
    // Day charts also take the session history's level axis, so every chart of a session shares
    // one level scale.
    const TimeHistory& h = s.history;
    Frame f;
    f.from = static_cast<double>(x.from), f.to = static_cast<double>(x.to);
    f.lo = h.y.min, f.hi = h.y.max;
    std::string svg =
        "<svg viewBox=\"0 0 1000 290\" role=\"img\" aria-label=\"" + std::string(label) + "\">";
    // The drawing order sets the layering: gaps, error and exclusion shading lie under the grids
    // and lines.
    shade(svg, f, s.quality.gaps.ranges, "#d9d9d9", false);
    shade(svg, f, s.quality.errors.ranges, "#f6c48f", false);
    shade(svg, f, excludedRanges(s), "url(#hatch)", false);
    if (hourGrid)
        for (Seconds t = x.from + 3600; t < x.to; t += 3600) {
            const std::string xx = px(f.x(static_cast<double>(t)));
            svg += "<line x1=\"" + xx + "\" x2=\"" + xx + "\" y1=\"" + px(f.top) + "\" y2=\"" +
                   px(f.bottom) + "\" stroke=\"#ececec\"/>";
        }
    levelGrid(svg, f, h.y, s.names.unit);
    timeGrid(svg, f, x);
    // Lmax is drawn first and L90 last, so Leq lies over Lmax and L90 over both where they meet.
    svg += stepPath(f, cols, &Column::lmax, "#d62728", 0.8);
    svg += stepPath(f, cols, &Column::leq, "#1f4e9c", 1.2);
    svg += stepPath(f, cols, &Column::l90, "#2ca02c", 1.0);
    // Overload marks come last so that no line covers them.
    shade(svg, f, s.quality.overloads.ranges, "#b00020", true);
    return svg + "</svg>";
}

// Each band gets an equal slot across the plot box. Leq is a bar from its level down to the
// bottom, and L90 a thick horizontal tick across the slot. leq and l90 are indexed by band, so
// they need one entry per band.
std::string spectrumSvg(const Spectrum& sp) {
    const std::size_t nb = sp.bands.size();
    Frame f;
    // A lower plot bottom leaves room under the bars for the band labels, which are turned -60
    // degrees.
    f.bottom = 230;
    f.lo = sp.y.min, f.hi = sp.y.max;
    std::string svg = "<svg viewBox=\"0 0 1000 285\" role=\"img\" aria-label=\"band spectrum\">";
    levelGrid(svg, f, sp.y);
    const double step = (f.right - f.left) / static_cast<double>(nb);
    for (std::size_t b = 0; b < nb; ++b) {
        const double x = f.left + step * static_cast<double>(b);
        if (sp.leq[b]) {
            const double y = f.y(std::clamp(*sp.leq[b], f.lo, f.hi));
            svg += "<rect x=\"" + px(x + step * 0.15) + "\" y=\"" + px(y) + "\" width=\"" +
                   px(step * 0.7) + "\" height=\"" + px(f.bottom - y) + "\" fill=\"#4f7cc4\"/>";
        }
        if (sp.l90[b]) {
            const std::string y = px(f.y(std::clamp(*sp.l90[b], f.lo, f.hi)));
            svg += "<line x1=\"" + px(x + step * 0.1) + "\" x2=\"" + px(x + step * 0.9) +
                   "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"#2ca02c\" stroke-width=\"3\"/>";
        }
        // The label is anchored at the slot's centre just below the plot and right-aligned before
        // the rotation, so it hangs down and to the left of its bar.
        const std::string lx = px(x + step / 2), ly = px(f.bottom + 8);
        svg += "<text x=\"" + lx + "\" y=\"" + ly + "\" transform=\"rotate(-60 " + lx + " " + ly +
               ")\" text-anchor=\"end\">" + esc(sp.bands[b]) + "</text>";
    }
    svg += "<rect x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" +
           px(f.right - f.left) + "\" height=\"" + px(f.bottom - f.top) +
           "\" fill=\"none\" stroke=\"#999\"/>";
    return svg + "</svg>";
}

// A colour scale: the ramp from axis.min to axis.max with its ticks, and a title before it.
void colourScale(std::string& svg, const LevelAxis& a, double left, double right, double y,
                 const std::string& title) {
    // Fifty rectangles, each filled with the colour of the value at its midpoint. The extra 0.3
    // width overlaps neighbours so no seams show between them.
    for (int i = 0; i < 50; ++i) {
        const double v = a.min + (a.max - a.min) * (i + 0.5) / 50.0;
        svg += "<rect x=\"" + px(left + (right - left) * i / 50.0) + "\" y=\"" + px(y) +
               "\" width=\"" + px((right - left) / 50.0 + 0.3) + "\" height=\"10\" fill=\"" +
               colourOf(v, a.min, a.max) + "\"/>";
    }
    // Ticks sit linearly between min and max; the 1e-9 floor covers a scale with min equal to max.
    for (const Tick& t : a.ticks)
        svg += "<text x=\"" +
               px(left + (right - left) * (t.at - a.min) / std::max(1e-9, a.max - a.min)) +
               "\" y=\"" + px(y + 24) + "\" text-anchor=\"middle\">" + esc(t.label) + "</text>";
    // The title is right-aligned just left of the ramp, level with it.
    svg += "<text x=\"" + px(left - 8) + "\" y=\"" + px(y + 9) + "\" text-anchor=\"end\">" +
           esc(title) + "</text>";
}

// Needs s.spectrum to be set, because it dereferences it; sessionPage calls it only then. Bands
// are drawn bottom up, with band 0 in the lowest row. Each cell is read at cells[column * bands +
// band].
std::string bandTimeMapSvg(const SessionReport& s) {
    const Spectrum& sp = *s.spectrum;
    const std::size_t nb = sp.bands.size();
    Frame f;
    f.bottom = 250;
    f.from = static_cast<double>(sp.x.from), f.to = static_cast<double>(sp.x.to);
    std::string svg = "<svg viewBox=\"0 0 1000 330\" role=\"img\" aria-label=\"band by time map\">";
    const double rowH = (f.bottom - f.top) / static_cast<double>(nb);
    // With more than 12 bands, only every third band is labelled, so the labels do not overlap in
    // the narrow rows.
    const std::size_t labelEvery = nb > 12 ? 3 : 1;
    // One rectangle per run of cells of equal colour along a band.
    for (std::size_t b = 0; b < nb; ++b) {
        const double y = f.bottom - rowH * static_cast<double>(b + 1);
        std::string runColour;
        double runFrom = 0, runTo = 0;
        // Writes the current run as one rectangle and clears it. The 0.3 overlap hides the seams
        // between runs and rows.
        const auto flush = [&] {
            if (!runColour.empty())
                svg += "<rect x=\"" + px(runFrom) + "\" y=\"" + px(y) + "\" width=\"" +
                       px(runTo - runFrom + 0.3) + "\" height=\"" + px(rowH + 0.3) + "\" fill=\"" +
                       runColour + "\"/>";
            runColour.clear();
        };
        for (std::size_t c = 0; c < sp.columns.size(); ++c) {
            const auto& v = sp.cells[c * nb + b];
            const double x0 = f.x(static_cast<double>(sp.columns[c].from));
            const double x1 = std::min(f.right, f.x(static_cast<double>(sp.columns[c].to)));
            // Levels are rounded to whole dB before colouring, so neighbouring cells merge into
            // one run when they round alike. For example, 61.2, 60.8 and 61.4 all colour as 61 and
            // become one rectangle. This keeps the SVG small.
            const std::string colour =
                v ? colourOf(std::round(*v), sp.colour.min, sp.colour.max) : "";
            // A run ends when the colour changes or when a gap of more than 0.01 units opens
            // between columns. A missing cell has an empty colour, so it always ends the run.
            if (colour != runColour || x0 > runTo + 0.01) flush();
            if (colour.empty()) continue;
            // A run starts at the column's start clipped to the left edge; runTo always holds the
            // latest column's end clipped to the right edge.
            if (runColour.empty()) runColour = colour, runFrom = std::max(f.left, x0);
            runTo = x1;
        }
        // Writes the row's last run, which no later colour change would flush.
        flush();
        if (b % labelEvery == 0)
            svg += "<text x=\"" + px(f.left - 4) + "\" y=\"" + px(y + rowH / 2) +
                   "\" dy=\"4\" text-anchor=\"end\">" + esc(sp.bands[b]) + "</text>";
    }
    // Exclusions are hatched over the map, so the excluded cells stay visible beneath the
    // hatching.
    shade(svg, f, excludedRanges(s), "url(#hatch)", false);
    timeGrid(svg, f, sp.x);
    // The colour scale sits bottom right, under the time labels, titled with the spectrum's
    // weighting.
    colourScale(svg, sp.colour, 600, 988, 292, "Band Leq, dB(" + sp.weighting + ")");
    return svg + "</svg>";
}

// A background histogram: intervals per 1 dB class of L90.
std::string histogramSvg(const BackgroundHistogram& h, const char* period) {
    // An empty histogram still gets one slot and a height scale of 1, so there is no division by
    // zero. Bar heights are relative to the largest count.
    const std::size_t n = std::max<std::size_t>(h.counts.size(), 1);
    const std::size_t most =
        h.counts.empty() ? 1 : *std::max_element(h.counts.begin(), h.counts.end());
    std::string svg = "<svg viewBox=\"0 0 320 170\" role=\"img\" aria-label=\"background " +
                      std::string(period) + "\"><text x=\"160\" y=\"12\" text-anchor=\"middle\">" +
                      period + "</text>";
    const double left = 30, right = 310, top = 20, bottom = 140, w = (right - left) / n;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double bh =
            (bottom - top) * static_cast<double>(h.counts[i]) / static_cast<double>(most);
        // The bar whose class lowest + i equals the mode is drawn darker.
        const bool mode = h.stats.mode && h.lowest + static_cast<int>(i) == *h.stats.mode;
        svg += "<rect x=\"" + px(left + w * i + 0.5) + "\" y=\"" + px(bottom - bh) + "\" width=\"" +
               px(std::max(0.5, w - 1)) + "\" height=\"" + px(bh) + "\" fill=\"" +
               (mode ? "#1b6e20" : "#7fb27f") + "\"/>";
    }
    // Label spacing: every fifth class beyond 24 classes, every second beyond 10. For example, 30
    // classes from 35 are labelled 35, 40, 45 and so on.
    const std::size_t every = n > 24 ? 5 : n > 10 ? 2 : 1;
    for (std::size_t i = 0; i < h.counts.size(); i += every)
        svg += "<text x=\"" + px(left + w * (i + 0.5)) + "\" y=\"" + px(bottom + 14) +
               "\" text-anchor=\"middle\">" + std::to_string(h.lowest + static_cast<int>(i)) +
               "</text>";
    // The y axis shows only 0 and the largest count, and a base line under the bars.
    svg += "<text x=\"" + px(left - 4) + "\" y=\"" + px(top + 8) + "\" text-anchor=\"end\">" +
           std::to_string(most) + "</text><text x=\"" + px(left - 4) + "\" y=\"" + px(bottom) +
           "\" text-anchor=\"end\">0</text><line x1=\"" + px(left) + "\" x2=\"" + px(right) +
           "\" y1=\"" + px(bottom) + "\" y2=\"" + px(bottom) + "\" stroke=\"#999\"/></svg>";
    return svg;
}

// Empty ranges produce no heading at all. At most 20 ranges are listed, with a note pointing to
// report.json for the rest.
std::string rangeList(const char* title, const Ranges& r) {
    if (r.ranges.empty()) return "";
    constexpr std::size_t kShown = 20;
    std::string h = "<h3>" + std::string(title) +
                    "</h3><table><tr><th class=\"l\">from</th><th class=\"l\">to</th></tr>";
    for (std::size_t i = 0; i < std::min(kShown, r.ranges.size()); ++i)
        h += "<tr><td class=\"l\">" + formatTime(r.ranges[i].from, true) + "</td><td class=\"l\">" +
             formatTime(r.ranges[i].to, true) + "</td></tr>";
    h += "</table>";
    if (r.ranges.size() > kShown)
        h += "<p class=\"note\">and further ranges (report.json lists them)</p>";
    return h;
}

std::string flagsText(const std::vector<std::string>& flags) {
    // No flags shows a green none; otherwise the escaped flags are comma-joined in red.
    if (flags.empty()) return "<span class=\"ok\">none</span>";
    std::string t;
    for (const std::string& f : flags) t += (t.empty() ? "" : ", ") + esc(f);
    return "<span class=\"bad\">" + t + "</span>";
}

std::string list(const char* title, const std::vector<std::string>& items) {
    // An empty list writes nothing, not even its heading.
    if (items.empty()) return "";
    std::string h = "<h3>" + std::string(title) + "</h3><ul>";
    for (const std::string& p : items) h += "<li>" + esc(p) + "</li>";
    return h + "</ul>";
}

// The words are joined with single spaces and not escaped. headerTable's row escapes the whole
// value afterwards.
std::string joined(const std::vector<std::string>& words) {
    std::string t;
    for (const std::string& w : words) t += (t.empty() ? "" : " ") + w;
    return t;
}

// The page; a script (where the page has one) marks the document so that the zoomable chart
// replaces the static overview on screen. The hatch pattern serves every chart.
std::string page(const std::string& title, const std::string& body) {
    // The title is escaped, but the body is inserted as it is, because it is already HTML. The
    // zero-size, absolutely positioned SVG only defines the hatch pattern, so url(#hatch) resolves
    // in every chart and legend swatch on the page.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + esc(title) +
           "</title><style>" + kStyle +
           "</style></head><body>\n<svg width=\"0\" height=\"0\" style=\"position:absolute\">"
           "<defs><pattern id=\"hatch\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
           "<path d=\"M0 8L8 0\" stroke=\"#7a4fa3\" "
           "stroke-width=\"1.2\"/></pattern></defs></svg>\n" +
           body + "</body></html>\n";
}

// The night is printed from its own start to the day's start. With the defaults this gives day
// 07:00 to 19:00, evening 19:00 to 23:00, night 23:00 to 07:00.
std::string periodHours(const Periods& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "day %02u:00&ndash;%02u:00, evening %02u:00&ndash;%02u:00, night "
                  "%02u:00&ndash;%02u:00",
                  p.day, p.evening, p.evening, p.night, p.night, p.day);
    return buf;
}

std::string headerTable(const SessionReport& s, const Report& report) {
    std::string h = "<table>";
    // Keys are fixed literals; each value is escaped here, including the run command line joined
    // by joined.
    const auto row = [&](const char* k, const std::string& v) {
        h += "<tr><th class=\"l\">" + std::string(k) + "</th><td class=\"l\">" + esc(v) +
             "</td></tr>";
    };
    row("Logger serial", s.serial);
    row("Title", s.title);
    row("Started", s.start);
    row("Stopped", s.end);
    row("Frequency weighting", s.weighting);
    row("Time averaging", s.timeAveraging);
    // A zero interval means none was read and shows a dash.
    row("Statistical interval", s.statsMinutes ? std::to_string(s.statsMinutes) + " min" : "–");
    row("Short Leq length", s.leqSeconds ? std::to_string(s.leqSeconds) + " s" : "–");
    row("Output layout", s.layout);
    row("Calibration",
        s.run.calibration ? formatFigure(*s.run.calibration) + " dB (run record)" : "not recorded");
    row("Range multiplier", s.run.rangeMultiplier
                                ? formatFigure(*s.run.rangeMultiplier) + " (run record)"
                                : "not recorded");
    // Without a run record, the row only names orv_cmd. Otherwise it gives the version, the start
    // of the run, the record and the command line.
    row("Results written by", s.run.record.empty()
                                  ? "orv_cmd (no run record)"
                                  : "orv_cmd " + s.run.version + ", run of " + s.run.started +
                                        " (" + s.run.record + "): " + joined(s.run.commandLine));
    row("Report written",
        report.written + " by orv_report " + report.version + ": " + joined(report.commandLine));
    // A band set is 12 or 36 files: the first few stand for the rest (report.json lists all).
    constexpr std::size_t kListed = 6;
    // Files are joined with newlines; the cell's pre-line style turns these into line breaks after
    // escaping. A set of 36 band files shows 6 names and the note.
    std::string files;
    for (std::size_t i = 0; i < std::min(kListed, s.files.size()); ++i)
        files.append(files.empty() ? "" : "\n").append(s.files[i]);
    if (s.files.size() > kListed) files.append("\n... and more (report.json lists every file)");
    h += "<tr><th class=\"l\">Files read</th><td class=\"l\" style=\"white-space:pre-line\">" +
         esc(files) + "</td></tr></table>";
    return h;
}

// The swatch colours must match those used by historySvg, stepPath and shade, and the excluded
// swatch borrows page's hatch pattern.
std::string legend(const SessionReport& s) {
    return "<p class=\"legend\"><span><i class=\"sw\" style=\"background:#1f4e9c\"></i>" +
           esc(s.names.leq) + "</span><span><i class=\"sw\" style=\"background:#d62728\"></i>" +
           esc(s.names.lmax) + "</span><span><i class=\"sw\" style=\"background:#2ca02c\"></i>" +
           esc(s.names.l90) +
           "</span><span><i class=\"sw\" style=\"background:#d9d9d9\"></i>no data</span>"
           "<span><i class=\"sw\" style=\"background:#f6c48f\"></i>errors found in interval</span>"
           "<span><i class=\"sw\" style=\"background:#b00020\"></i>overload</span>"
           "<span><svg class=\"sw\" viewBox=\"0 0 12 10\" style=\"display:inline-block;margin:0 "
           "4px "
           "0 0\"><rect width=\"12\" height=\"10\" fill=\"url(#hatch)\"/></svg>excluded</span>"
           "<span>dashed: midnight</span></p>";
}

std::string timeHistorySection(const SessionReport& s) {
    // An empty result means there is no zoom chart, so no script is written either. The page then
    // keeps only the static overview, because the js class is never set.
    const std::string zoom = zoomChartHtml(s);
    std::string h = "<h2>Time history</h2>";
    if (!zoom.empty())
        h += "<div class=\"zoom\"><p class=\"note\">" + esc(s.names.leq) +
             " rows (coarser levels show each bucket's energy mean with the range of its rows "
             "shaded) with " +
             esc(s.names.lmax) + " and " + esc(s.names.l90) +
             ". Drag to zoom, double-click to reset, shift-drag to pan.</p><div id=\"zoom-legend\" "
             "class=\"zoom-legend\"></div><div id=\"zoom\" class=\"zoom-chart\"></div></div>";
    h += "<div class=\"overview keep\"><p class=\"note\">Whole session: each column the energy "
         "mean of the " +
         esc(s.history.source) + " in it; " + esc(s.names.lmax) + " the highest, " +
         esc(s.names.l90) + " the energy mean of the intervals in it.</p>" +
         historySvg(s, s.history.x, s.history.columns, false, "time history") + "</div>" +
         legend(s);
    // The script adds the js class before the zoom chart's own code, so the zoom container is
    // shown and the overview hidden once the page runs scripts.
    if (!zoom.empty()) h += "<script>document.documentElement.className += ' js';</script>" + zoom;
    return h;
}

std::string backgroundCells(const Background& b) {
    // The mode prints as its 1 dB class; for example, mode 42 gives 42 to 43, and no mode gives a
    // dash.
    return "<td>" + fig(b.median) + "</td><td>" +
           (b.mode ? std::to_string(*b.mode) + "&ndash;" + std::to_string(*b.mode + 1)
                   : "&ndash;") +
           "</td><td>" + std::to_string(b.count) + "</td>";
}

std::string periodsSection(const SessionReport& s, const Report& report) {
    const Periods& p = report.settings.periods;
    const Names& n = s.names;
    // Minimum coverage as printed, for example 75.0.
    const std::string mc = formatFigure(report.settings.thresholds.minCoverage);
    // The Lden formula is printed with the hour weights taken from the configured periods. With
    // the defaults these are 12, 4 and 24 - (23 - 7) = 8.
    std::string h =
        "<h2>Assessment periods</h2><p class=\"note\">" + periodHours(p) +
        " (the night belongs to the day it starts on); " + esc(n.leqDayEvening) +
        " is day and evening, " + esc(n.leqNight) + " the night. Energy means of the " +
        esc(s.history.source) + ", " + esc(n.unit) + "; coverage in brackets, shaded below " + mc +
        " %; excluded time counts as not covered. Lden = 10 lg((" + std::to_string(p.dayHours()) +
        "&middot;10<sup>Lday/10</sup> + " + std::to_string(p.eveningHours()) +
        "&middot;10<sup>(Levening+5)/10</sup> + " + std::to_string(p.nightHours()) +
        "&middot;10<sup>(Lnight+10)/10</sup>)/24).</p>";
    h += "<table><tr><th class=\"l\">whole session</th><th>Leq</th><th>Lday</th><th>Levening</th>"
         "<th>Lnight</th><th>Lden</th><th>" +
         esc(n.leqDayEvening) + "</th><th>" + esc(n.leqNight) + "</th></tr><tr><td class=\"l\">" +
         esc(s.start) + " &ndash; " + esc(s.end) + "</td>" + figureCell(s.leq) +
         figureCell(s.lday) + figureCell(s.levening) + figureCell(s.lnight) + figureCell(s.lden) +
         figureCell(s.leqDayEvening) + figureCell(s.leqNight) + "</tr></table>";
    h += "<h3>Per day</h3><table><tr><th class=\"l\">day</th><th>Lday</th><th>Levening</th>"
         "<th>Lnight</th><th>Lden</th><th>" +
         esc(n.leqDayEvening) + "</th><th>" + esc(n.leqNight) +
         "</th><th>night Lmax</th><th class=\"l\">at</th></tr>";
    // Each date links to the per-day section that daySection gives the matching id. The time of
    // the night Lmax shows only when there is a level.
    for (const AssessmentDay& d : s.days)
        h += "<tr><td class=\"l\"><a href=\"#day-" + formatDate(d.midnight) + "\">" +
             formatDate(d.midnight) + "</a></td>" + figureCell(d.lday) + figureCell(d.levening) +
             figureCell(d.lnight) + figureCell(d.lden) + figureCell(d.leqDayEvening) +
             figureCell(d.leqNight) + "<td>" + fig(d.nightLmax) + "</td><td class=\"l\">" +
             (d.nightLmax ? formatTime(d.nightLmaxAt, false) : "") + "</td></tr>";
    h += "</table>";

    // Background: the general file's L90 per interval.
    h += "<h3>Background level</h3><p class=\"note\">The distribution of " + esc(n.l90) +
         " (the L90 of each " + esc(n.backgroundInterval) +
         " interval of the general results) per period: its median, and its mode, the most "
         "frequent 1 dB class (the lowest on a tie); intervals touching an excluded span are left "
         "out. The histograms count the intervals per class over the session, the mode's class "
         "darker.</p><table><tr><th class=\"l\" rowspan=\"2\">day</th>";
    // Two header rows: each period name spans its three columns of median, mode and intervals.
    for (const char* name : {"day", "evening", "night"})
        h += "<th colspan=\"3\">" + std::string(name) + "</th>";
    h += "</tr><tr>";
    for (int k = 0; k < 3; ++k) h += "<th>median</th><th>mode</th><th>intervals</th>";
    h += "</tr><tr><td class=\"l\">whole session</td>";
    // The whole-session row takes each histogram's statistics. The loops keep the array order
    // kDay, kEvening, kNight, which matches the column headers.
    for (const BackgroundHistogram& b : s.background) h += backgroundCells(b.stats);
    h += "</tr>";
    for (const AssessmentDay& d : s.days) {
        h += "<tr><td class=\"l\">" + formatDate(d.midnight) + "</td>";
        for (const Background& b : d.background) h += backgroundCells(b);
        h += "</tr>";
    }
    h += "</table><div class=\"keep\">";
    // The first title carries the description for all three, because the histograms sit side by
    // side.
    const char* titles[3] = {"day: intervals per 1 dB class", "evening", "night"};
    for (int k = 0; k < 3; ++k)
        h += "<div class=\"hist\">" + histogramSvg(s.background[k], titles[k]) + "</div>";
    h += "</div>";

    // Hourly Leq: one row per date, one column per hour.
    h += "<h3>Hourly Leq</h3><table class=\"hours\"><tr><th class=\"l\">date</th>";
    char hh[4];
    for (int i = 0; i < 24; ++i) {
        std::snprintf(hh, sizeof hh, "%02d", i);
        h += std::string("<th>") + hh + "</th>";
    }
    h += "</tr>";
    // The hour grid is coloured on the session's own hour scale; the same scale is drawn under the
    // table.
    const double lo = s.hourScale.min, hi = s.hourScale.max;
    std::string date;
    // next is the next hour column to fill. It starts at 24 with an empty date, so the padding
    // before the first row adds nothing.
    int next = 24;
    for (const HourFigure& f : s.hours) {
        const std::string d = formatDate(f.start);
        // The column is the start's seconds past a multiple of 86400, in hours; for example, 90000
        // s gives hour 1.
        const int hour = static_cast<int>((f.start % 86400) / 3600);
        // On a new date, the previous row is padded to 24 cells and closed, and a new row opens at
        // column 0. Hours are assumed to come in time order.
        if (d != date) {
            for (; next < 24 && !date.empty(); ++next) h += "<td></td>";
            if (!date.empty()) h += "</tr>";
            h += "<tr><td class=\"l\">" + d + "</td>";
            date = d;
            next = 0;
        }
        // Hours without a figure leave empty cells before this one.
        for (; next < hour; ++next) h += "<td></td>";
        // Cells above 60 % of the scale get black text, lower ones white; with lo 40 and hi 70 the
        // switch is at 58.
        const bool light = f.leq.level && *f.leq.level > lo + (hi - lo) * 0.6;
        // Flagged hours, covered below the minimum, get the low class, which the style renders
        // faint and italic.
        h += f.leq.level ? "<td class=\"" + std::string(f.leq.flagged ? "low" : "") +
                               "\" style=\"background:" + colourOf(*f.leq.level, lo, hi) +
                               ";color:" + (light ? "#000" : "#fff") + "\">" +
                               formatFigure(*f.leq.level) + "</td>"
                         : "<td></td>";
        next = hour + 1;
    }
    // Pads and closes the last row, which no later date change closes.
    for (; next < 24 && !date.empty(); ++next) h += "<td></td>";
    if (!date.empty()) h += "</tr>";
    std::string scale = "<svg viewBox=\"0 0 1000 40\" role=\"img\" aria-label=\"colour scale\">";
    colourScale(scale, s.hourScale, 600, 988, 4, "Hourly Leq, " + n.unit);
    h += "</table>" + scale + "</svg><p class=\"note\">Hours covered below " + mc +
         " % are shown faint.</p>";
    return h;
}

// One calendar day: its chart and the figures of the assessment day that starts on it.
std::string daySection(const SessionReport& s, const DayChart& c) {
    // The section id day-DATE is the anchor that the per-day table links to.
    const std::string date = formatDate(c.midnight);
    std::string h = "<section class=\"day\" id=\"day-" + date + "\"><h3>" + date + "</h3>";
    // The summary line comes from the assessment day that starts at this midnight. A calendar day
    // with no such assessment day shows only its chart.
    for (const AssessmentDay& d : s.days)
        if (d.midnight == c.midnight)
            h += "<p class=\"note\">Lday " + fig(d.lday.level) + ", Levening " +
                 fig(d.levening.level) + ", Lnight " + fig(d.lnight.level) + ", Lden " +
                 fig(d.lden.level) + " " + esc(s.names.unit) + "; background " + esc(s.names.l90) +
                 " median: day " + fig(d.background[kDay].median) + ", evening " +
                 fig(d.background[kEvening].median) + ", night " +
                 fig(d.background[kNight].median) + ".</p>";
    // Day charts add the hour grid and share the session's level axis through historySvg.
    h += historySvg(s, c.x, c.columns, true, ("time history " + date).c_str());
    return h + "</section>";
}

std::string exclusionsSection(const SessionReport& s, const Report& report) {
    // Without an exclusions file the whole section is left out. With a file that lists nothing for
    // this session, a short note is shown instead.
    if (report.exclusionsFile.empty()) return "";
    std::string h =
        "<h2>Excluded periods</h2><p class=\"note\">From " + esc(report.exclusionsFile) +
        ". Every period figure, background level and the spectrum are computed "
        "without the rows that touch these spans; the charts show them hatched. " +
        formatFigure(s.quality.excludedMinutes) + " min of this session are excluded.</p>";
    if (s.exclusions.empty()) return h + "<p>The file lists no exclusions.</p>";
    h += "<table><tr><th class=\"l\">from</th><th class=\"l\">to</th><th>length, min</th>"
         "<th>in this session, min</th><th class=\"l\">reason</th></tr>";
    // The length is the exclusion's full span in minutes, for example 5400 s giving 90.0. An
    // exclusion with no time in the session reads outside the session.
    for (const ExclusionUse& e : s.exclusions)
        h += "<tr><td class=\"l\">" + formatTime(e.exclusion.from, true) + "</td><td class=\"l\">" +
             formatTime(e.exclusion.to, true) + "</td><td>" +
             formatFigure(static_cast<double>(e.exclusion.to - e.exclusion.from) / 60.0) +
             "</td><td>" +
             (e.insideMinutes > 0 ? formatFigure(e.insideMinutes) : "outside the session") +
             "</td><td class=\"l\">" + esc(e.exclusion.reason) + "</td></tr>";
    return h + "</table>";
}

std::string qualitySection(const SessionReport& s, const Report& report) {
    const Quality& q = s.quality;
    const Thresholds& t = report.settings.thresholds;
    std::string h =
        "<h2>Data quality</h2><table><tr><th class=\"l\">check</th><th "
        "class=\"l\">result</th></tr>";
    // A bad result shades its cell with the flag class.
    const auto row = [&](const char* k, const std::string& v, bool bad) {
        h += "<tr><td class=\"l\">" + std::string(k) + "</td><td class=\"l" + (bad ? " flag" : "") +
             "\">" + v + "</td></tr>";
    };
    row("Missing data",
        std::to_string(q.gaps.count) + " gap(s), " + formatFigure(q.missingMinutes) + " min",
        q.gaps.count > 0);
    row("Excluded", formatFigure(q.excludedMinutes) + " min", false);
    row("Intervals with errors", std::to_string(q.errors.count), q.errors.count > 0);
    row("Overloaded intervals", std::to_string(q.overloads.count), q.overloads.count > 0);
    // The first low reading is shown only when one was recorded.
    row("Battery",
        q.batteryMin
            ? "lowest " + formatFigure(*q.batteryMin) + " V; " + std::to_string(q.batteryLowCount) +
                  " interval(s) below " + formatFigure(t.batteryLow) + " V" +
                  (q.batteryLowFirst ? ", first " + formatTime(*q.batteryLowFirst, false) : "")
            : "no reading",
        q.batteryLowCount > 0);
    row("Temperature",
        q.temperatureMin
            ? formatFigure(*q.temperatureMin) + " to " + formatFigure(*q.temperatureMax) +
                  " &deg;C; " + std::to_string(q.temperatureOutCount) + " interval(s) outside " +
                  formatFigure(t.temperatureLow) + " to " + formatFigure(t.temperatureHigh) +
                  " &deg;C"
            : "no reading",
        q.temperatureOutCount > 0);
    // Counts only hours that have a difference; hours with unlike coverage are listed but not
    // compared.
    std::size_t compared = 0;
    for (const AudioHour& a : q.audio) compared += a.difference.has_value();
    row("Audio against logger",
        q.audio.empty() ? "no hourly level files from the audio"
                        : std::to_string(compared) + " hour(s) compared, largest difference " +
                              fig(q.audioMaxDifference) + " dB, " + std::to_string(q.audioFlagged) +
                              " beyond " + formatFigure(t.audioTolerance) + " dB",
        q.audioFlagged > 0);
    h += "</table>";
    // Each list is left out when it has no ranges.
    h += rangeList("Gaps (no data)", q.gaps) + rangeList("Intervals with errors", q.errors) +
         rangeList("Overloads", q.overloads);
    if (!q.audio.empty()) {
        h += "<h3>Hourly Leq from the audio and from the logger</h3><table><tr><th "
             "class=\"l\">hour</th>"
             "<th>audio</th><th>logger</th><th>audio coverage</th><th>logger "
             "coverage</th><th>difference</th></tr>";
        // One row per audio hour. Only the difference cell is shaded, when that hour is flagged
        // beyond the tolerance.
        for (const AudioHour& a : q.audio)
            h +=
                "<tr><td class=\"l\">" + formatTime(a.start, false) + "</td><td>" +
                formatFigure(a.audioLeq) + "</td><td>" + formatFigure(a.loggerLeq) + "</td><td>" +
                formatFigure(a.audioCoverage) + " %</td><td>" + formatFigure(a.loggerCoverage) +
                " %</td><td class=\"" + (a.flagged ? "flag" : "") + "\">" +
                (a.difference ? formatFigure(*a.difference) : "not compared (different coverage)") +
                "</td></tr>";
        h += "</table>";
    }
    // Input problems and unused or earlier-run files appear only when there are any.
    h += list("Input problems", s.problems);
    h += list("Files of this session not shown (other settings)", s.unusedFiles);
    h += list("Files from an earlier run, not used", s.earlierRunFiles);
    return h;
}

}  // namespace

// Sections come in fixed order: header, time history, periods, day charts, spectrum, filtered
// channel, exclusions and quality.
std::string sessionPage(const SessionReport& s, const Report& report) {
    std::string b =
        "<p><a href=\"index.html\">&larr; all sessions</a></p><h1>Session " + esc(s.name) + "</h1>";
    b += headerTable(s, report);
    // A session with no rows stops after the header and the quality section, because every chart
    // and figure would be empty.
    if (s.empty) {
        b += "<h2>No data</h2><p class=\"bad\">This session's result files hold no rows, so there "
             "is nothing to show.</p>";
        return page("Session " + s.name, b + qualitySection(s, report));
    }
    b += timeHistorySection(s);
    b += periodsSection(s, report);
    // The day charts share one legend, placed after the last day.
    if (!s.dayCharts.empty()) {
        b += "<h2>Per day</h2><p class=\"note\">Each calendar day 00&ndash;24 with an hour grid; a "
             "column is a minute (or the finest interval of the files when it is longer).</p>";
        for (const DayChart& c : s.dayCharts) b += daySection(s, c);
        b += legend(s);
    }
    // The bar chart and the band-by-time map are drawn only when there is a spectrum.
    // bandTimeMapSvg dereferences the spectrum, so this check must stay. Otherwise the reason is
    // shown, if one was recorded.
    if (s.spectrum) {
        const Spectrum& sp = *s.spectrum;
        b += "<div class=\"keep\"><h2>Spectrum</h2><p class=\"note\">Frequency weighting " +
             esc(sp.weighting) + "; from the " + esc(sp.source) +
             ". Bars: energy mean of the band Leq over the session; green marks: "
             "median of the interval L90 of each band.</p>" +
             spectrumSvg(sp) + "</div><h3>Band Leq over time</h3>" + bandTimeMapSvg(s);
    } else if (!s.noSpectrum.empty()) {
        b += "<h2>Spectrum</h2><p class=\"note\">" + esc(s.noSpectrum) + "</p>";
    }
    // Missing filtered-channel levels print as dashes through fig.
    if (s.filtered) {
        const FilteredChannel& f = *s.filtered;
        b += "<h3>Filtered channel " + esc(f.name) + "</h3><p class=\"note\">" +
             esc(f.passBand.empty() ? "pass band not recorded" : f.passBand) + "; " +
             esc(f.weighting) + "-weighted, time weighting " + esc(f.timeWeighting) +
             ".</p><table><tr><th>Leq</th><th>highest Lmax</th>"
             "<th>highest Lpeak</th></tr><tr><td>" +
             fig(f.leq) + "</td><td>" + fig(f.lmax) + "</td><td>" + fig(f.lpeak) +
             "</td></tr></table>";
    }
    b += exclusionsSection(s, report);
    b += qualitySection(s, report);
    return page("Session " + s.name, b);
}

std::string indexPage(const Report& report) {
    std::string b = "<h1>Sessions in " + esc(report.resultsDir) + "</h1>";
    // The table is opened only when there are sessions. The row loop then adds nothing for an
    // empty report, and the closing tag is guarded the same way.
    if (report.sessions.empty())
        b += "<p class=\"bad\">No result files of orv_cmd were found here.</p>";
    else
        b += "<table><tr><th class=\"l\">session</th><th class=\"l\">started</th><th "
             "class=\"l\">stopped</th>"
             "<th class=\"l\">weighting</th><th>Lden</th><th>Leq</th><th "
             "class=\"l\">flags</th></tr>";
    // Each session links to a page named after its id. Lden and Leq cells carry coverage and flag
    // shading just as on the session page.
    for (const SessionReport& s : report.sessions)
        b += "<tr><td class=\"l\"><a href=\"" + esc(s.id) + ".html\">" + esc(s.name) +
             "</a></td><td class=\"l\">" + esc(s.start) + "</td><td class=\"l\">" + esc(s.end) +
             "</td><td class=\"l\">" + esc(s.weighting) + "</td>" + figureCell(s.lden) +
             figureCell(s.leq) + "<td class=\"l\">" + flagsText(s.quality.flags) + "</td></tr>";
    if (!report.sessions.empty()) b += "</table>";
    // The footer restates the periods and the coverage threshold, so the shading in the table can
    // be read.
    b += "<p class=\"note\">Periods: " + periodHours(report.settings.periods) +
         ". Coverage in brackets; shaded below " +
         formatFigure(report.settings.thresholds.minCoverage) + " %. Figures in report.json; " +
         "written " + esc(report.written) + " by orv_report " + esc(report.version) + ".</p>";
    b += list("Input problems", report.problems);
    b += list("Files that belong to no session", report.unusedFiles);
    return page("Session report", b);
}

}  // namespace orv_report
