/*
 * Turns one session's parsed result files into a SessionReport: figures, quality flags, background
 * statistics, an audio cross-check and the data behind every drawing. analyseSession fixes the
 * session's span first, converts rows into Pieces (a stretch of time with a level and its power),
 * and spreads their energy over clock hours; every day, evening, night and Lden figure is then
 * summed from those hours, so all periods share one accounting. The helpers share two rules: a
 * level of 0.0 means no level, and a piece touching an excluded span counts as not covered, though
 * the drawings still show it.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "zoom_chart.h"

namespace orv_report {
namespace {

constexpr Seconds kHour = 3600, kDaySeconds = 86400;
// kMaxRanges caps how many ranges a Ranges list stores; addRange keeps counting past it.
constexpr std::size_t kHistoryColumns = 1000, kSpectrogramColumns = 240, kMaxRanges = 2000;
constexpr Seconds kDayChartColumn = 60;  // a day's chart: one column a minute (1440)

// Levels are averaged as power, never in decibels: 60 dB is a power of 1e6, and decibel turns a
// mean power back into a level.
double power(double db) { return std::pow(10.0, db / 10.0); }
double decibel(double p) { return 10.0 * std::log10(p); }
bool hasLevel(double db) { return db != 0; }  // 0.0 is the writers' "no level"

// Rounds toward minus infinity for positive b, so floorDiv(-1, 3600) is -1 where plain division
// gives 0; times before the origin land in the right cell.
Seconds floorDiv(Seconds a, Seconds b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Energy and covered seconds of a stretch of time.
struct Energy {
    double energy = 0, seconds = 0;
    // Energy is power times seconds, so level() is the time-weighted mean: 60 dB for 30 s plus 70
    // dB for 30 s gives 10 log10(5.5e6), about 67.4 dB.
    void add(double p, double s) { energy += p * s, seconds += s; }
    void add(const Energy& o) { energy += o.energy, seconds += o.seconds; }
    std::optional<double> level() const {
        // A stretch with no covered seconds has no level rather than a level of minus infinity.
        return seconds > 0 ? std::optional(decibel(energy / seconds)) : std::nullopt;
    }
};

// One row's stretch of time [from, to), its level and power; power 0 when the row has no
// level. `excluded`: the row touches an excluded span and counts as not covered.
struct Piece {
    Seconds from = 0, to = 0;
    double level = 0, power = 0;
    bool excluded = false;
    // Only pieces with a level that touch no excluded span add to figures and coverage.
    bool counts() const { return power > 0 && !excluded; }
};

// Rows stamped with their end times, each `length` long; the first starts no earlier than
// `start`, so a session that begins inside an interval counts only the part recorded.
template <typename EndAt, typename LevelAt>
std::vector<Piece> piecesOf(std::size_t n, EndAt endAt, LevelAt levelAt, Seconds length,
                            Seconds start, const ExcludedTime& excluded) {
    std::vector<Piece> out;
    out.reserve(n);
    // Each piece is clipped to start where the previous row ended, so overlapping rows are not
    // counted twice.
    Seconds prev = start;
    for (std::size_t i = 0; i < n; ++i) {
        const Seconds end = endAt(i);
        // Example with length 60 and start 70: a row ending at 100 becomes [70,100), and the next
        // row ending at 130 becomes [100,130).
        Seconds from = std::max(end - length, prev);
        // When the previous row ends at or after this one, as with repeated or out-of-order
        // stamps, clipping would leave an empty or reversed piece, so the row takes its full
        // length even though that may overlap.
        if (from >= end) from = end - length;
        const double l = levelAt(i);
        out.push_back({from, end, l, hasLevel(l) ? power(l) : 0.0,
                       !excluded.empty() && excluded.overlaps(end - length, end)});
        prev = end;
    }
    return out;
}

std::vector<Piece> statPieces(const std::vector<StatRow>& rows, Seconds length, Seconds start,
                              float StatRow::*field, const ExcludedTime& excluded) {
    // `field` picks which StatRow level becomes the pieces' level and power, so the same rows can
    // be cut into Leq, Lmax or L90 pieces.
    return piecesOf(
        rows.size(), [&](std::size_t i) { return rows[i].end; },
        [&](std::size_t i) { return static_cast<double>(rows[i].*field); }, length, start,
        excluded);
}

// Calls f(index, seconds) for the parts of [from, to) in the cells [origin + i step, + step).
template <typename F>
void spread(Seconds from, Seconds to, Seconds origin, Seconds step, F f) {
    // Example with origin 0 and step 3600: [3000,4000) gives cell 0 600 s and cell 1 400 s; cells
    // before the origin get negative indices, which callers drop.
    while (from < to) {
        const Seconds i = floorDiv(from - origin, step);
        const Seconds seg = std::min(to, origin + (i + 1) * step) - from;
        f(i, seg);
        from += seg;
    }
}

Figure figureOf(const Energy& e, double periodSeconds, double minCoverage) {
    Figure f;
    if (const auto l = e.level()) f.level = round1(*l);
    // Coverage is covered seconds over the period's seconds, in percent, capped at 100; a
    // zero-length period reads 0 and is flagged whenever minCoverage is above 0.
    f.coverage = periodSeconds > 0 ? round1(std::min(100.0, 100.0 * e.seconds / periodSeconds)) : 0;
    f.flagged = f.coverage < minCoverage;
    return f;
}

// Lden from the three period energies; its coverage is that of its worst-covered period.
Figure ldenOf(const Energy& d, const Energy& e, const Energy& n, const Periods& p,
              const std::array<const Figure*, 3>& parts) {
    Figure f;
    const auto ld = d.level(), le = e.level(), ln = n.level();
    // Lden gets a level only when all three periods have one, and a missing level flags it.
    if (ld && le && ln) f.level = round1(lden(*ld, *le, *ln, p));
    f.coverage = std::min({parts[0]->coverage, parts[1]->coverage, parts[2]->coverage});
    f.flagged = !f.level || std::any_of(parts.begin(), parts.end(),
                                        [](const Figure* part) { return part->flagged; });
    return f;
}

// Ranges must arrive in time order: one starting at or before the last stored end extends it, and
// once kMaxRanges are stored, further disjoint ranges are counted but not kept.
void addRange(Ranges& r, Seconds from, Seconds to) {
    ++r.count;
    if (!r.ranges.empty() && from <= r.ranges.back().to) {
        r.ranges.back().to = std::max(r.ranges.back().to, to);
    } else if (r.ranges.size() < kMaxRanges) {
        r.ranges.push_back({from, to});
    }
}

LevelAxis levelAxis(double lo, double hi, double step) {
    LevelAxis a;
    // The negated test also catches NaN and the 1e9/-1e9 start values left when nothing was drawn,
    // which give a 30 to 90 dB axis.
    if (!(lo <= hi)) lo = 30, hi = 90;
    a.min = std::floor(lo / step) * step;
    // The axis spans at least two steps: lo 42.3 and hi 44 with step 10 give min 40 and max 60,
    // with ticks at 40, 50 and 60.
    a.max = std::max(std::ceil(hi / step) * step, a.min + 2 * step);
    // The 1e-9 allowance keeps the last tick when repeated addition of step falls just short of
    // max.
    for (double v = a.min; v <= a.max + 1e-9; v += step)
        a.ticks.push_back({v, std::to_string(static_cast<int>(v))});
    return a;
}

TimeAxis timeAxis(Seconds from, Seconds to) {
    static constexpr std::array<Seconds, 14> kSteps = {60,
                                                       120,
                                                       300,
                                                       600,
                                                       900,
                                                       1800,
                                                       kHour,
                                                       2 * kHour,
                                                       3 * kHour,
                                                       6 * kHour,
                                                       12 * kHour,
                                                       kDaySeconds,
                                                       2 * kDaySeconds,
                                                       7 * kDaySeconds};
    TimeAxis a;
    a.from = from, a.to = to;
    Seconds step = kSteps.back();
    // Takes the smallest step that gives at most 8 steps over the span: a 10-hour span gives 20
    // half-hour steps and 10 one-hour steps, so it uses 2 hours (5 steps).
    for (Seconds s : kSteps)
        if ((to - from) / s <= 8) {
            step = s;
            break;
        }
    // The first tick is the first multiple of step at or after `from`, found by ceiling division.
    for (Seconds t = floorDiv(from + step - 1, step) * step; t <= to; t += step) {
        const std::string full = formatTime(t, false);  // "dd/mm/yyyy hh:mm"
        a.ticks.push_back(
            {static_cast<double>(t), step < kDaySeconds ? full.substr(11) : full.substr(0, 5)});
    }
    // Midnights are marked only strictly inside the span, starting at the first midnight after
    // `from`.
    for (Seconds t = floorDiv(from, kDaySeconds) * kDaySeconds + kDaySeconds; t < to;
         t += kDaySeconds)
        a.midnights.push_back({static_cast<double>(t), formatTime(t, false).substr(0, 5)});
    return a;
}

// Columns of width `length` x k over [from, to), k the smallest that keeps them within max.
std::vector<Column> columnsOver(Seconds from, Seconds to, Seconds length, std::size_t max) {
    // The origin is aligned down to a multiple of length, and the span is at least one length, so
    // even an empty stretch gets one column.
    const Seconds origin = floorDiv(from, length) * length;
    const Seconds span = std::max<Seconds>(to - origin, length);
    // Ceiling division: a 0 to 86400 span with 60 s rows and at most 1000 columns gives k = 2, so
    // there are 720 columns of 120 s.
    const Seconds k =
        (span + length * static_cast<Seconds>(max) - 1) / (length * static_cast<Seconds>(max));
    const Seconds width = std::max<Seconds>(1, k) * length;
    std::vector<Column> c(static_cast<std::size_t>((span + width - 1) / width));
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i].from = origin + static_cast<Seconds>(i) * width, c[i].to = c[i].from + width;
    return c;
}

// Energy means of pieces over the columns (every row with a level, excluded or not: a
// drawing shows what was measured, with the excluded spans marked over it).
std::vector<Energy> columnEnergy(const std::vector<Piece>& pieces, const std::vector<Column>& c) {
    std::vector<Energy> e(c.size());
    if (c.empty()) return e;
    const Seconds origin = c[0].from, width = c[0].to - c[0].from;
    // The search needs the pieces' ends in ascending order; it skips every piece that ends at or
    // before the first column.
    const auto first = std::lower_bound(pieces.begin(), pieces.end(), origin,
                                        [](const Piece& p, Seconds t) { return p.to <= t; });
    for (auto p = first; p != pieces.end() && p->from < c.back().to; ++p)
        if (p->power > 0)
            spread(p->from, p->to, origin, width, [&](Seconds i, Seconds s) {
                // Parts of a piece that fall outside the columns are dropped.
                if (i >= 0 && static_cast<std::size_t>(i) < e.size())
                    e[static_cast<std::size_t>(i)].add(p->power, static_cast<double>(s));
            });
    return e;
}

std::optional<double> median(std::vector<double> v) {
    if (v.empty()) return std::nullopt;
    const std::size_t mid = v.size() / 2;
    // nth_element puts the mid-th smallest value at mid with smaller ones before it, so for an
    // even count the other middle value is the largest of the lower half: {1,2,3,4} gives (3 + 2)
    // / 2 = 2.5.
    std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0)
        m = (m + *std::max_element(v.begin(), v.begin() + static_cast<long>(mid))) / 2;
    return m;
}

// Fills the columns: Leq from the finest rows, Lmax (highest) and L90 (energy mean) from the
// general rows; widens [lo, hi] to the levels drawn.
void fillColumns(std::vector<Column>& cols, const std::vector<Piece>& finest,
                 const std::vector<StatRow>* general, const std::vector<Piece>& generalPieces,
                 double& lo, double& hi) {
    if (cols.empty()) return;
    const std::vector<Energy> leq = columnEnergy(finest, cols);
    std::vector<Energy> l90(cols.size());
    std::vector<std::optional<double>> lmax(cols.size());
    const Seconds origin = cols[0].from, width = cols[0].to - origin;
    if (general)
        for (std::size_t i = 0; i < general->size(); ++i) {
            const StatRow& row = (*general)[i];
            const Piece& p = generalPieces[i];
            // General rows wholly outside the columns are skipped before spreading.
            if (p.to <= origin || p.from >= cols.back().to) continue;
            spread(p.from, p.to, origin, width, [&](Seconds c, Seconds s) {
                if (c < 0 || static_cast<std::size_t>(c) >= lmax.size()) return;
                auto& m = lmax[static_cast<std::size_t>(c)];
                // Lmax takes the highest level of any row touching a column, with no time
                // weighting, while L90 is an energy mean weighted by the seconds each row spends
                // in the column.
                if (hasLevel(row.lmax)) m = std::max(m.value_or(row.lmax), double{row.lmax});
                if (hasLevel(row.l90))
                    l90[static_cast<std::size_t>(c)].add(power(row.l90), static_cast<double>(s));
            });
        }
    for (std::size_t i = 0; i < cols.size(); ++i) {
        Column& c = cols[i];
        if (const auto l = leq[i].level()) c.leq = round1(*l);
        if (const auto l = l90[i].level()) c.l90 = round1(*l);
        if (lmax[i]) c.lmax = round1(*lmax[i]);
        // lo and hi widen across every call, so the overview and all day charts share one level
        // range.
        for (const auto& v : {c.leq, c.l90, c.lmax})
            if (v) lo = std::min(lo, *v), hi = std::max(hi, *v);
    }
}

// The Leq rows on the zoomable chart's grid (by their end times).
Grid gridOf(const std::vector<Piece>& pieces, Seconds step) {
    Grid g;
    g.step = step;
    if (pieces.empty()) return g;
    // The origin is set so the first row's end closes cell 0: with step 60 and a first end at 130,
    // the origin is 60 and that row's index is floor(70/60) - 1 = 0.
    g.origin = floorDiv(pieces.front().to - step, step) * step;
    g.values.assign(
        static_cast<std::size_t>(floorDiv(pieces.back().to - g.origin + step - 1, step)),
        std::numeric_limits<float>::quiet_NaN());
    for (const Piece& p : pieces) {
        const Seconds i = floorDiv(p.to - g.origin, step) - 1;
        // Cells with no row, or whose row has no level, stay NaN; two rows ending in the same cell
        // leave the later row's level.
        if (i >= 0 && static_cast<std::size_t>(i) < g.values.size() && p.power > 0)
            g.values[static_cast<std::size_t>(i)] = static_cast<float>(p.level);
    }
    return g;
}

// "1s", "1min", "1h"
std::string duration(Seconds s) {
    // Hours are tried first, so 3600 gives "1h", 120 gives "2min" and 90 gives "90s".
    if (s % kHour == 0) return std::to_string(s / kHour) + "h";
    if (s % 60 == 0) return std::to_string(s / 60) + "min";
    return std::to_string(s) + "s";
}

struct SessionSpan {
    Seconds start = 0, end = 0;  // as the header states, widened to the data
};

void spectrum(SessionReport& r, const SessionFiles& s, const SessionSpan& span,
              const ExcludedTime& excluded) {
    Spectrum sp;
    // The octave Leq file is preferred, and its levels are stored row by row with nb bands per
    // row; otherwise each band file gives one band.
    const ResultFile* oct = s.octaveLeq.empty() ? nullptr : &s.octaveLeq.front();
    const std::size_t nb = oct ? oct->leq.width : s.bands.size();
    if (nb == 0) return;
    std::vector<std::vector<Piece>> pieces(nb);
    Seconds length = 0;
    if (oct) {
        sp.source = "octave Leq file (" + std::to_string(oct->header.leqSeconds) + " s)";
        sp.weighting = oct->header.frequencyWeighting;
        length = std::max<Seconds>(1, oct->header.leqSeconds);
        for (std::size_t b = 0; b < nb; ++b) {
            // The band names come from the file's columns after the first two.
            sp.bands.push_back(oct->columns[2 + b]);
            pieces[b] = piecesOf(
                oct->leq.ends.size(), [&](std::size_t i) { return oct->leq.ends[i]; },
                [&](std::size_t i) { return double{oct->leq.levels[i * nb + b]}; }, length,
                span.start, excluded);
        }
    } else {
        sp.source = "octave band files";
        sp.weighting = s.bands[0].header.frequencyWeighting;
        // Band rows are taken as at least 60 s long, even when the header states fewer minutes.
        length = std::max<Seconds>(60, s.bands[0].header.statsMinutes * 60);
        for (std::size_t b = 0; b < nb; ++b) {
            sp.bands.push_back(s.bands[b].label);
            pieces[b] = statPieces(s.bands[b].stats, length, span.start, &StatRow::leq, excluded);
        }
    }
    double lo = 1e9, hi = -1e9;
    bool any = false;
    for (std::size_t b = 0; b < nb; ++b) {
        Energy e;
        // The band's Leq uses only pieces that count, so excluded rows are left out of the figure.
        for (const Piece& p : pieces[b])
            if (p.counts()) e.add(p.power, static_cast<double>(p.to - p.from));
        sp.leq.push_back(e.level() ? std::optional(round1(*e.level())) : std::nullopt);
        std::optional<double> l90;
        // Band L90 needs the band files to line up one to one with the bands; when the count
        // differs, every band's L90 stays empty.
        if (const ResultFile* band =
                b < s.bands.size() && s.bands.size() == nb ? &s.bands[b] : nullptr) {
            std::vector<double> v;
            // Each row's exclusion test uses its full block length, as piecesOf does.
            const Seconds blockLength = std::max<Seconds>(60, band->header.statsMinutes * 60);
            for (const StatRow& row : band->stats)
                if (hasLevel(row.l90) && !excluded.overlaps(row.end - blockLength, row.end))
                    v.push_back(row.l90);
            if (const auto m = median(v)) l90 = round1(*m);
        }
        sp.l90.push_back(l90);
        for (const auto& v : {sp.leq.back(), l90})
            if (v) lo = std::min(lo, *v), hi = std::max(hi, *v), any = true;
    }
    if (!any) {
        r.noSpectrum =
            "No band levels: the band files hold no rows with a level (no audio was analysed).";
        return;
    }
    // The level axis starts at 0 dB or lower, so bars are drawn from a fixed floor.
    sp.y = levelAxis(std::min(lo, 0.0), hi, 10);
    sp.x = timeAxis(span.start, span.end);
    sp.columns = columnsOver(span.start, span.end, length, kSpectrogramColumns);
    // Cells are stored column by column, nb bands together, at index column * nb + band.
    sp.cells.resize(sp.columns.size() * nb);
    // The colour scale spans only cells that have a level; cells without one stay empty.
    double cLo = 1e9, cHi = -1e9;
    for (std::size_t b = 0; b < nb; ++b) {
        const std::vector<Energy> e = columnEnergy(pieces[b], sp.columns);
        for (std::size_t c = 0; c < e.size(); ++c)
            if (const auto l = e[c].level()) {
                sp.cells[c * nb + b] = round1(*l);
                cLo = std::min(cLo, *l), cHi = std::max(cHi, *l);
            }
    }
    sp.colour = levelAxis(cLo, cHi, 10);
    r.spectrum = std::move(sp);
}

// "band-pass 447 Hz - 2.24 kHz" from the run record's settings, else from a -bin name
// ("BPF-446-2238_A_1_F.csv"); empty when neither says.
std::string passBand(const ResultFile& f, const RunInfo* run) {
    double f1 = 0, f2 = 0;
    std::string name = f.label;
    // The run record's frequencies apply only when its filter name is this file's label.
    if (run && run->filterName == f.label) {
        f1 = run->filterF1, f2 = run->filterF2;
    } else {
        const std::size_t slash = f.path.find_last_of('/');
        const std::string base = f.path.substr(slash == std::string::npos ? 0 : slash + 1);
        unsigned a = 0, b = 0;
        char kind[4] = {};
        // The format reads up to three capitals and two whole numbers: "BPF-446-2238_A_1_F.csv"
        // gives "BPF", 446 and 2238, which print as "band-pass, 446 Hz to 2.24 kHz".
        if (std::sscanf(base.c_str(), "%3[A-Z]-%u-%u_", kind, &a, &b) != 3 || f.label != kind)
            return "";
        f1 = a, f2 = b;
    }
    const auto hz = [](double v) {
        char buf[32];
        // kHz values keep three significant digits, so 2238 Hz prints as 2.24 kHz.
        if (v >= 1000)
            std::snprintf(buf, sizeof buf, "%.3g kHz", v / 1000);
        else
            std::snprintf(buf, sizeof buf, "%.0f Hz", v);
        return std::string(buf);
    };
    if (name == "LPF") return "low-pass, " + hz(f1);
    if (name == "HPF") return "high-pass, " + hz(f1);
    if (name == "BPF") return "band-pass, " + hz(f1) + " to " + hz(f2);
    if (name == "BSF") return "band-stop, " + hz(f1) + " to " + hz(f2);
    if (name == "APF") return "all-pass";
    return "";
}

void filteredChannel(SessionReport& r, const ResultFile& f, const SessionSpan& span,
                     const ExcludedTime& excluded, const RunInfo* run) {
    FilteredChannel fc;
    fc.name = f.label;
    fc.weighting = f.header.frequencyWeighting;
    fc.timeWeighting = f.header.timeAveraging;
    fc.passBand = passBand(f, run);
    const Seconds length = std::max<Seconds>(60, f.header.statsMinutes * 60);
    Energy e;
    const std::vector<Piece> p = statPieces(f.stats, length, span.start, &StatRow::leq, excluded);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Excluded rows add nothing to the Leq, Lmax or Lpeak; Lmax and Lpeak are maxima over the
        // remaining rows, not energy means.
        if (p[i].excluded) continue;
        if (p[i].counts()) e.add(p[i].power, static_cast<double>(p[i].to - p[i].from));
        const StatRow& row = f.stats[i];
        if (hasLevel(row.lmax))
            fc.lmax = round1(std::max(fc.lmax.value_or(-1e9), double{row.lmax}));
        if (hasLevel(row.lpeak))
            fc.lpeak = round1(std::max(fc.lpeak.value_or(-1e9), double{row.lpeak}));
    }
    if (const auto l = e.level()) fc.leq = round1(*l);
    r.filtered = fc;
}

Names namesOf(const ResultFile* general, const ResultHeader* head, Seconds finestLength,
              bool finestIsLeqFile, const Periods& p) {
    Names n;
    const ResultHeader* h = general ? &general->header : head;
    const std::string w = h ? h->frequencyWeighting : "";
    // Only A, C and Z weightings go into the names; any other weighting gives plain "Leq" and a
    // "dB" unit.
    const std::string letter = w == "A" || w == "C" || w == "Z" ? w : "";
    const std::string t = general && general->header.timeAveraging == "Slow"   ? "S"
                          : general && general->header.timeAveraging == "Fast" ? "F"
                                                                               : "";
    const std::string interval =
        duration(general ? std::max<Seconds>(60, general->header.statsMinutes * 60) : 60);
    n.leq = "L" + letter + "eq," + duration(finestLength);
    // With neither a short Leq file nor general results, finestLength is only the 60 s default, so
    // no duration is shown.
    if (!finestIsLeqFile && !general) n.leq = "L" + letter + "eq";
    n.lmax = "L" + letter + t + "max," + interval;
    n.l90 = "L" + letter + "90," + interval;
    n.backgroundInterval = interval;
    n.unit = letter.empty() ? "dB" : "dB(" + letter + ")";
    // The day-plus-evening duration runs from the day's start to the night's: day at 7 and night
    // at 23 give "16h".
    n.leqDayEvening = "L" + letter + "eq," + std::to_string(p.night - p.day) + "h";
    n.leqNight = "L" + letter + "eq," + std::to_string(p.nightHours()) + "h";
    return n;
}

}  // namespace

double round1(double x) {
    const double r = std::round(x * 10.0) / 10.0;
    // Rounding -0.04 gives -0.0, which is returned as 0.0 so it never prints with a sign.
    return r == 0 ? 0.0 : r;  // no "-0.0"
}

std::string formatFigure(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", round1(x));
    return buf;
}

double lden(double lday, double levening, double lnight, const Periods& p) {
    // Evening levels carry 5 dB and night levels 10 dB before an hour-weighted energy mean over 24
    // hours: 60 dB in all three, with 12, 4 and 8 hours, gives about 66.4 dB.
    return decibel((p.dayHours() * power(lday) + p.eveningHours() * power(levening + 5.0) +
                    p.nightHours() * power(lnight + 10.0)) /
                   24.0);
}

Background backgroundOf(std::vector<double> levels) {
    Background b;
    b.count = levels.size();
    if (levels.empty()) return b;
    if (const auto m = median(levels)) b.median = round1(*m);
    std::map<int, std::size_t> classes;
    // One-decibel classes by floor; the 1e-9 nudge puts a value stored just under a whole number,
    // such as 44.9999999, into the class of that number.
    for (double l : levels) ++classes[static_cast<int>(std::floor(l + 1e-9))];
    std::size_t best = 0;
    for (const auto& [c, n] : classes)  // ascending: the lowest class wins a tie
        if (n > best) best = n, b.mode = c;
    return b;
}

// Runs in order: the span, the finest pieces, hourly energy, period and day figures, general-row
// statistics, the audio comparison, then drawings and flags; later steps read what earlier ones
// filled in.
SessionReport analyseSession(const SessionFiles& s, const Settings& settings,
                             const std::vector<Problem>& problems) {
    const Thresholds& th = settings.thresholds;
    const Periods& per = settings.periods;
    const ExcludedTime excluded(settings.exclusions);
    SessionReport r;
    r.name = s.name;
    r.id = s.id;
    r.layout = s.binLayout ? "sub-directory (-bin)" : "flat";
    // Every input problem is carried into the report, and any problem adds the "input" flag at the
    // end.
    for (const Problem& p : problems) r.problems.push_back(describe(p));
    r.unusedFiles = s.unused;
    r.earlierRunFiles = s.earlierRun;
    if (s.run && s.run->run) {
        const RunInfo& ri = *s.run->run;
        r.run = {ri.path,        ri.version,         ri.started,
                 ri.commandLine, s.run->calibration, s.run->rangeMultiplier};
    }
    const auto listFile = [&](const ResultFile& f) { r.files.push_back(f.path); };
    if (s.general) listFile(*s.general);
    for (const auto* v : {&s.leq, &s.octaveLeq, &s.bands, &s.raw})
        for (const ResultFile& f : *v) listFile(f);
    if (s.filtered) listFile(*s.filtered);

    const ResultHeader* head = s.header();
    const ResultFile* general = s.general ? &*s.general : nullptr;
    const ResultFile* leqFile = s.leq.empty() ? nullptr : &s.leq.front();
    if (head) {
        r.serial = head->serial, r.title = head->title;
        r.start = head->startText, r.end = head->endText;
        // Weighting and time averaging come from the general results when present, else from the
        // session's first header.
        r.weighting = (general ? general->header : *head).frequencyWeighting;
        r.timeAveraging = (general ? general->header : *head).timeAveraging;
        r.statsMinutes = general ? general->header.statsMinutes : 0;
        r.leqSeconds = leqFile ? leqFile->header.leqSeconds : 0;
    }

    // The finest Leq the files hold: the short Leq file, else the general results.
    const Seconds generalLength =
        general ? std::max<Seconds>(60, general->header.statsMinutes * 60) : 60;
    std::vector<Piece> finest;
    Seconds finestLength = generalLength;
    SessionSpan span;
    // The short Leq file is used only when it has rows; an empty one falls back to the general
    // results.
    const bool useLeq = leqFile && !leqFile->leq.ends.empty();
    const bool haveGeneral = general && !general->stats.empty();
    // The span of the session: as its header states, widened to every row of its files.
    std::optional<Seconds> first, last;
    // `seen` widens first and last to cover every row end the files hold.
    const auto seen = [&](Seconds from, Seconds to) {
        first = std::min(first.value_or(from), from), last = std::max(last.value_or(to), to);
    };
    for (const ResultFile* f : {general, s.filtered ? &*s.filtered : nullptr})
        if (f && !f->stats.empty()) seen(f->stats.front().end, f->stats.back().end);
    for (const ResultFile& f : s.bands)
        if (!f.stats.empty()) seen(f.stats.front().end, f.stats.back().end);
    // Only the first short-Leq and octave-Leq files set the span, and only through their first and
    // last row ends.
    for (const auto* parts : {&s.leq, &s.octaveLeq})
        if (!parts->empty() && !parts->front().leq.ends.empty())
            seen(parts->front().leq.ends.front(), parts->front().leq.ends.back());
    // Hourly raw level files are read as whole hours (their records are not placed within
    // the hour): they set the span only when nothing else does.
    for (const ResultFile& f : s.raw)
        if (f.raw.records && !general && s.leq.empty())
            seen(f.raw.hourStart + kHour, f.raw.hourStart + kHour);
    if (useLeq) finestLength = std::max<Seconds>(1, leqFile->header.leqSeconds);
    r.names = namesOf(general, head, finestLength, useLeq, per);
    // A session with no rows at all returns early with a "no data" flag, the default 30 to 90 dB
    // axis and, when the header has both times, a time axis from them.
    r.empty = !first;
    if (r.empty) {
        r.quality.flags.push_back("no data");
        r.history.y = levelAxis(1, -1, 10);
        if (head && head->start && head->end) r.history.x = timeAxis(*head->start, *head->end);
        return r;
    }
    // A header time more than a day away from the rows is not believed (a damaged header
    // must not stretch the drawings and tables over years).
    const bool headStart =
        head && head->start && *first > *head->start && *first - *head->start <= kDaySeconds;
    // Likewise the header end is used only when it lies after the last row end by at most a day.
    const bool headEnd =
        head && head->end && *head->end > *last && *head->end - *last <= kDaySeconds;
    span.start = headStart ? *head->start : *first - finestLength;
    span.end = headEnd ? *head->end : *last;
    if (useLeq) {
        r.history.source = "short Leq (" + std::to_string(finestLength) + " s)";
        const LeqRows& q = leqFile->leq;
        finest = piecesOf(
            q.ends.size(), [&](std::size_t i) { return q.ends[i]; },
            [&](std::size_t i) { return double{q.levels[i]}; }, finestLength, span.start, excluded);
    } else if (haveGeneral) {
        r.history.source = "interval Leq (" + std::to_string(generalLength / 60) + " min)";
        finest = statPieces(general->stats, generalLength, span.start, &StatRow::leq, excluded);
    }
    // Keeps span.start at or before the first piece's start.
    if (!finest.empty()) span.start = std::min(span.start, finest.front().from);
    // The general pieces are built from the settled span start, so they line up with the finest
    // ones.
    const std::vector<Piece> generalPieces =
        haveGeneral ? statPieces(general->stats, generalLength, span.start, &StatRow::leq, excluded)
                    : std::vector<Piece>{};

    // Energy per clock hour, with and without the excluded rows; every period figure adds
    // hours up.
    const Seconds hour0 = floorDiv(span.start, kHour) * kHour;
    // The hours run from the clock hour holding span.start through the one holding span.end - 1: a
    // span from 10:20 to 13:00 gives three hours, 10, 11 and 12.
    const std::size_t hourCount = static_cast<std::size_t>(
        std::max<Seconds>(1, floorDiv(span.end - 1, kHour) * kHour - hour0 + kHour) / kHour);
    // `hours` leaves excluded pieces out for the figures; `measuredHours` keeps them, for
    // comparison with the audio.
    std::vector<Energy> hours(hourCount), measuredHours(hourCount);
    Energy all;
    Quality& q = r.quality;
    Seconds prevTo = span.start;
    double missing = 0;
    for (const Piece& p : finest) {
        // Time between the previous piece's end and this piece's start counts as a gap and as
        // missing.
        if (p.from > prevTo)
            addRange(q.gaps, prevTo, p.from), missing += static_cast<double>(p.from - prevTo);
        prevTo = std::max(prevTo, p.to);
        // A piece with no level is a gap over its whole length and adds no energy.
        if (p.power <= 0) {
            addRange(q.gaps, p.from, p.to), missing += static_cast<double>(p.to - p.from);
            continue;
        }
        spread(p.from, p.to, hour0, kHour, [&](Seconds i, Seconds sec) {
            if (i < 0 || static_cast<std::size_t>(i) >= hours.size()) return;
            measuredHours[static_cast<std::size_t>(i)].add(p.power, static_cast<double>(sec));
            if (!p.excluded)
                hours[static_cast<std::size_t>(i)].add(p.power, static_cast<double>(sec));
        });
        if (!p.excluded) all.add(p.power, static_cast<double>(p.to - p.from));
    }
    // An interval that had not ended when the data ended is never written: a shorter tail
    // is not missing data.
    if (!finest.empty() && span.end - prevTo >= finestLength)
        addRange(q.gaps, prevTo, span.end), missing += static_cast<double>(span.end - prevTo);
    // Missing time comes only from the finest pieces, in minutes to one decimal.
    q.missingMinutes = round1(missing / 60.0);
    q.excludedMinutes = round1(static_cast<double>(excluded.within(span.start, span.end)) / 60.0);
    // Each exclusion's listed minutes count only its part inside the session span.
    for (const Exclusion& e : settings.exclusions)
        r.exclusions.push_back(
            {e, round1(static_cast<double>(std::max<Seconds>(
                           0, std::min(e.to, span.end) - std::max(e.from, span.start))) /
                       60.0)});

    // Adds whole hours whose start lies in [from, to); hours before hour0 or after the last hour
    // add nothing, so a partly recorded day shows low coverage rather than failing.
    const auto sumOf = [&](const std::vector<Energy>& hs, Seconds from, Seconds to) {
        Energy e;
        for (Seconds t = from; t < to; t += kHour) {
            const Seconds i = (t - hour0) / kHour;
            if (t >= hour0 && static_cast<std::size_t>(i) < hs.size())
                e.add(hs[static_cast<std::size_t>(i)]);
        }
        return e;
    };
    const auto hourSum = [&](Seconds from, Seconds to) { return sumOf(hours, from, to); };
    const double mc = th.minCoverage;
    // The session Leq's coverage is taken against the whole span, excluded time included.
    r.leq = figureOf(all, static_cast<double>(span.end - span.start), mc);
    double hLo = 1e9, hHi = -1e9;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        r.hours.push_back({hour0 + static_cast<Seconds>(i) * kHour, figureOf(hours[i], kHour, mc)});
        if (const auto& l = r.hours.back().leq.level)
            hLo = std::min(hLo, *l), hHi = std::max(hHi, *l);
    }
    // The hourly table's scale uses 5 dB steps.
    r.hourScale = levelAxis(hLo, hHi, 5);

    // Assessment days: the night belongs to the day it starts on.
    const Seconds dS = per.day * kHour, eS = per.evening * kHour, nS = per.night * kHour;
    // Day is [day, evening), evening is [evening, night), and every other time of day is night.
    const auto periodOf = [&](Seconds t) {
        const Seconds clock = t - floorDiv(t, kDaySeconds) * kDaySeconds;
        return clock >= dS && clock < eS ? kDay : clock >= eS && clock < nS ? kEvening : kNight;
    };
    // Subtracting the day start before flooring puts early-morning times in the previous day: with
    // day at 07:00, 02:00 on the 5th belongs to the 4th.
    const auto assessmentDayOf = [&](Seconds t) {
        return floorDiv(t - dS, kDaySeconds) * kDaySeconds;
    };
    std::map<Seconds, AssessmentDay*> dayOf;
    // Assessment days run from the one holding span.start to the one holding the span's last
    // second.
    for (Seconds d = assessmentDayOf(span.start); d <= assessmentDayOf(span.end - 1);
         d += kDaySeconds) {
        AssessmentDay a;
        a.midnight = d;
        // The night runs from the night start to the next calendar day's day start.
        const Energy de = hourSum(d + dS, d + eS), ee = hourSum(d + eS, d + nS),
                     ne = hourSum(d + nS, d + kDaySeconds + dS);
        a.lday = figureOf(de, static_cast<double>(eS - dS), mc);
        a.levening = figureOf(ee, static_cast<double>(nS - eS), mc);
        // Night length is what is left of 24 hours after day and evening: 24 - (23 - 7) = 8 hours.
        a.lnight = figureOf(ne, static_cast<double>(kDaySeconds - (nS - dS)), mc);
        a.lden = ldenOf(de, ee, ne, per, {&a.lday, &a.levening, &a.lnight});
        Energy dayEvening = de;
        dayEvening.add(ee);
        a.leqDayEvening = figureOf(dayEvening, static_cast<double>(nS - dS), mc);
        a.leqNight = a.lnight;
        r.days.push_back(a);
    }
    // The pointers are taken only after every push_back, since a push_back could move the vector
    // and leave earlier pointers dangling.
    for (AssessmentDay& a : r.days) dayOf[a.midnight] = &a;
    // Whole session: each period's energy over the period's time inside the session.
    std::array<Energy, 3> pe;
    std::array<double, 3> periodSeconds = {0, 0, 0};
    // Each hour goes to the period of its start, and periodSeconds counts only the part of the
    // hour inside the span.
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const Seconds t = hour0 + static_cast<Seconds>(i) * kHour;
        pe[periodOf(t)].add(hours[i]);
        periodSeconds[periodOf(t)] += static_cast<double>(
            std::max<Seconds>(0, std::min(t + kHour, span.end) - std::max(t, span.start)));
    }
    r.lday = figureOf(pe[kDay], periodSeconds[kDay], mc);
    r.levening = figureOf(pe[kEvening], periodSeconds[kEvening], mc);
    r.lnight = figureOf(pe[kNight], periodSeconds[kNight], mc);
    r.lden = ldenOf(pe[kDay], pe[kEvening], pe[kNight], per, {&r.lday, &r.levening, &r.lnight});
    Energy dayEvening = pe[kDay];
    dayEvening.add(pe[kEvening]);
    r.leqDayEvening = figureOf(dayEvening, periodSeconds[kDay] + periodSeconds[kEvening], mc);
    r.leqNight = r.lnight;

    // The general results: background, night maxima and the logger's condition.
    std::array<std::vector<double>, 3> sessionL90;
    if (haveGeneral) {
        const std::vector<StatRow>& rows = general->stats;
        std::map<Seconds, std::array<std::vector<double>, 3>> dayL90;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StatRow& row = rows[i];
            const Piece& p = generalPieces[i];
            // Using end - 1 puts a row ending exactly on a period boundary in the period it
            // measured: a row ending at 23:00 is evening when night starts at 23.
            const Seconds t = row.end - 1;
            const Period period = periodOf(t);
            if (!p.excluded) {
                if (period == kNight && hasLevel(row.lmax)) {
                    auto it = dayOf.find(assessmentDayOf(t));
                    // Each assessment day keeps its highest rounded night Lmax and that row's end;
                    // a tie keeps the earlier row.
                    if (it != dayOf.end() &&
                        (!it->second->nightLmax || round1(row.lmax) > *it->second->nightLmax))
                        it->second->nightLmax = round1(row.lmax), it->second->nightLmaxAt = row.end;
                }
                if (hasLevel(row.l90)) {
                    dayL90[assessmentDayOf(t)][period].push_back(row.l90);
                    sessionL90[period].push_back(row.l90);
                }
            }
            // A row with errors counts only as an error, even when it also reports an overload.
            if (row.errors)
                addRange(q.errors, p.from, p.to);
            else if (row.overload)
                addRange(q.overloads, p.from, p.to);
            // A battery reading of 0 is read as no reading; the post-increment records the first
            // low row's end only once.
            if (row.battery > 0) {
                q.batteryMin = round1(std::min(q.batteryMin.value_or(1e9), double{row.battery}));
                if (row.battery < th.batteryLow && q.batteryLowCount++ == 0)
                    q.batteryLowFirst = row.end;
            }
            // Temperatures are taken from every general row, excluded or not.
            q.temperatureMin =
                round1(std::min(q.temperatureMin.value_or(1e9), double{row.temperature}));
            q.temperatureMax =
                round1(std::max(q.temperatureMax.value_or(-1e9), double{row.temperature}));
            if (row.temperature < th.temperatureLow || row.temperature > th.temperatureHigh)
                ++q.temperatureOutCount;
        }
        // Day backgrounds are built only for days that exist in the report.
        for (auto& [d, values] : dayL90)
            if (auto it = dayOf.find(d); it != dayOf.end())
                for (int k = 0; k < 3; ++k) it->second->background[k] = backgroundOf(values[k]);
    }
    for (int k = 0; k < 3; ++k) {
        BackgroundHistogram& h = r.background[k];
        // Each period's histogram uses 1 dB classes from the lowest class seen, prepending zeros
        // when a lower class appears: classes 45 then 43 give counts [1,0,1] with lowest 43.
        h.stats = backgroundOf(sessionL90[k]);
        for (double l : sessionL90[k]) {
            const int c = static_cast<int>(std::floor(l + 1e-9));
            if (h.counts.empty()) h.lowest = c, h.counts.push_back(0);
            if (c < h.lowest)
                h.counts.insert(h.counts.begin(), static_cast<std::size_t>(h.lowest - c), 0),
                    h.lowest = c;
            if (static_cast<std::size_t>(c - h.lowest) >= h.counts.size())
                h.counts.resize(static_cast<std::size_t>(c - h.lowest) + 1, 0);
            ++h.counts[static_cast<std::size_t>(c - h.lowest)];
        }
    }
    // The short Leq rows line up one to one with `finest` here, so their overload flags map
    // straight onto those pieces; rows with errors are not marked as overloads.
    if (useLeq) {
        const LeqRows& lq = leqFile->leq;
        for (std::size_t i = 0; i < lq.ends.size(); ++i)
            if (lq.overload[i] && !lq.errors[i])
                addRange(q.overloads, finest[i].from, finest[i].to);
    }

    // Hourly Leq of the audio against the logger's, where both cover the hour alike (every
    // measured row: exclusions do not change what the logger measured).
    const bool weightC = r.weighting == "C";
    // Raw files for the same hour are summed before comparing.
    std::map<Seconds, RawHour> rawHours;
    for (const ResultFile& f : s.raw) {
        RawHour& h = rawHours[f.raw.hourStart];
        h.records += f.raw.records;
        h.energyA += f.raw.energyA, h.energyC += f.raw.energyC;
        h.levelsA += f.raw.levelsA, h.levelsC += f.raw.levelsC;
    }
    for (const auto& [start, raw] : rawHours) {
        const double energy = weightC ? raw.energyC : raw.energyA;
        const std::size_t n = weightC ? raw.levelsC : raw.levelsA;
        const Energy logger = sumOf(measuredHours, start, start + kHour);
        // Hours with no audio levels in the chosen weighting, or no logger level, are skipped.
        if (n == 0 || !logger.level()) continue;
        AudioHour a;
        a.start = start;
        a.audioLeq = round1(decibel(energy / static_cast<double>(n)));
        a.loggerLeq = round1(*logger.level());
        // Audio records come ten a second, so a full hour is 36000 records.
        a.audioCoverage = round1(100.0 * static_cast<double>(raw.records) / 36000.0);
        a.loggerCoverage = round1(100.0 * logger.seconds / kHour);
        const double audioSeconds = static_cast<double>(raw.records) / 10.0;
        // The levels are compared only when both cover the hour alike, within the larger of 2 s
        // and 2 %: a fully covered hour allows 72 s.
        if (std::abs(audioSeconds - logger.seconds) <= std::max(2.0, 0.02 * logger.seconds)) {
            a.difference = round1(decibel(energy / static_cast<double>(n)) - *logger.level());
            a.flagged = std::abs(*a.difference) > th.audioTolerance;
            q.audioFlagged += a.flagged;
            q.audioMaxDifference =
                std::max(q.audioMaxDifference.value_or(0), std::abs(*a.difference));
        }
        q.audio.push_back(a);
    }

    // Drawings: the session overview, one chart per calendar day, the zoomable chart.
    TimeHistory& h = r.history;
    // The overview's axes and columns use the final span, so all charts and tables agree.
    h.x = timeAxis(span.start, span.end);
    double lo = 1e9, hi = -1e9;
    const std::vector<StatRow>* generalRows = haveGeneral ? &general->stats : nullptr;
    if (!finest.empty()) {
        h.columns = columnsOver(span.start, span.end, finestLength, kHistoryColumns);
        fillColumns(h.columns, finest, generalRows, generalPieces, lo, hi);
        for (Seconds d = floorDiv(span.start, kDaySeconds) * kDaySeconds; d < span.end;
             d += kDaySeconds) {
            DayChart c;
            c.midnight = d;
            c.x = timeAxis(d, d + kDaySeconds);
            // Day chart columns are at least a minute wide, and at most 1440 fit in a day.
            c.columns = columnsOver(d, d + kDaySeconds, std::max(kDayChartColumn, finestLength),
                                    kDaySeconds / kDayChartColumn);
            fillColumns(c.columns, finest, generalRows, generalPieces, lo, hi);
            r.dayCharts.push_back(std::move(c));
        }
        Grid lmax, l90;
        if (haveGeneral) {
            // The Lmax and L90 grids use an empty ExcludedTime, since the zoomable chart shows
            // everything measured.
            lmax = gridOf(statPieces(general->stats, generalLength, span.start, &StatRow::lmax, {}),
                          generalLength);
            l90 = gridOf(statPieces(general->stats, generalLength, span.start, &StatRow::l90, {}),
                         generalLength);
        }
        r.zoom = buildZoomData(gridOf(finest, finestLength), lmax, l90);
    }
    h.y = levelAxis(lo, hi, 10);
    spectrum(r, s, span, excluded);
    if (s.filtered && !s.filtered->stats.empty())
        filteredChannel(r, *s.filtered, span, excluded, s.run ? s.run->run : nullptr);

    // Flags are added in a fixed order, so reports list them the same way.
    if (finest.empty()) q.flags.push_back("no broadband data");
    if (q.gaps.count) q.flags.push_back("gaps");
    if (q.errors.count) q.flags.push_back("errors");
    if (q.overloads.count) q.flags.push_back("overload");
    if (q.batteryLowCount) q.flags.push_back("battery");
    if (q.temperatureOutCount) q.flags.push_back("temperature");
    if (q.audioFlagged) q.flags.push_back("audio");
    // Low coverage is flagged only when there is broadband data; otherwise "no broadband data"
    // already says so.
    if (!finest.empty() && r.leq.flagged) q.flags.push_back("coverage");
    if (q.excludedMinutes > 0) q.flags.push_back("excluded");
    if (!r.earlierRunFiles.empty()) q.flags.push_back("earlier run");
    if (!r.problems.empty()) q.flags.push_back("input");
    return r;
}

}  // namespace orv_report
