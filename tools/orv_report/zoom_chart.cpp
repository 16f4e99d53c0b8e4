/*
 * Turns regular grids of Leq, Lmax and L90 rows into levels of detail and writes them, with a
 * chart script, into a session page. buildZoomData starts at the Leq grid's own step and keeps
 * making coarser levels through bucketed, which averages levels as energy and, above the first
 * level, keeps each bucket's lowest and highest value; once a bucket reaches the general interval,
 * addGeneral adds the per-bucket Lmax maximum and L90 energy mean. Every series is stored as text
 * by encode, and decode and the embedded script read it back through the same alphabet.
 * zoomChartHtml serializes the levels finest first, because the script takes the last one as the
 * overview, together with the gap, error and exclusion spans, into one call of orvChart.
 */
#include "zoom_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "dygraphs_library.h"

namespace orv_report {
namespace {

// buildZoomData stops at the first level whose span divided by its bucket is at most this many:
// with a 1 s step, no general rows and two weeks (1209600 s), 600 s buckets still give 2016, so it
// stops at 3600 s with 336.
constexpr std::size_t kOverviewBuckets = 1500;
// Bucket lengths the levels of detail are chosen from (seconds).
constexpr std::array<Seconds, 20> kNiceBuckets = {1,     2,     4,     10,    20,     30,    60,
                                                  120,   300,   600,   900,   1800,   3600,  7200,
                                                  10800, 21600, 43200, 86400, 172800, 604800};

// The text alphabet: '#' (35) to '~' (126) without '\' and '<': 90 symbols.
struct Alphabet {
    // Index to character, used by encode and append.
    std::array<char, 90> symbol{};
    // Character code to index, -1 for characters outside the alphabet; decode looks characters up
    // here.
    std::array<int, 128> value{};
    // Fills both tables in ascending character order, so index 0 is '#' and index 89 is '~'.
    Alphabet() {
        value.fill(-1);
        int n = 0;
        for (int c = 35; c <= 126; ++c)
            if (c != '\\' && c != '<')
                symbol[static_cast<std::size_t>(n)] = static_cast<char>(c),
                value[static_cast<std::size_t>(c)] = n++;
    }
};
// Built on first use and shared by encode, decode and append; the script in kChartScript builds
// the same table with the same bounds and exclusions, so the two must change together.
const Alphabet& alphabet() {
    static const Alphabet a;
    return a;
}
constexpr int kDeltaSpan = 40;  // symbols 0..80: a change of -40..+40 tenths
constexpr int kAbsolute = 81;   // then two symbols: tenths + kOffset
constexpr int kMissing = 82;    // then two symbols: how many values are missing
constexpr int kOffset = 4000, kTwo = 90 * 90;

// Marks a missing row or an empty bucket; encode writes runs of it as kMissing marks and decode
// pads with it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Relative power of a level, e.g. 60 dB gives 1e6; averaging powers and taking 10 log10 gives the
// energy mean.
double power(double db) { return std::pow(10.0, db / 10.0); }

// Division rounding towards minus infinity for positive b, so negative times fall into the bucket
// below them: floorDiv(-7, 4) is -2, where plain division gives -1.
Seconds floorDiv(Seconds a, Seconds b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Computed once per grid so every level of buildZoomData reuses the same powers; NaN values give
// NaN powers, which bucketed skips.
std::vector<double> powers(const Grid& g) {
    std::vector<double> p(g.values.size());
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = power(g.values[i]);
    return p;
}

// One level of detail from a grid (and the powers of its values): per bucket the energy
// mean, lowest and highest value. At the grid's own step, the values themselves.
ZoomLevel bucketed(const Grid& g, const std::vector<double>& p, Seconds bucket, bool withRange) {
    ZoomLevel z;
    z.bucket = bucket;
    // Aligning the first bucket down to a multiple of the bucket length gives every level, and
    // addGeneral's L90 level, the same bucket bounds.
    z.origin = floorDiv(g.origin, bucket) * bucket;
    const Seconds end = g.origin + static_cast<Seconds>(g.values.size()) * g.step;
    // Enough buckets to reach the grid's end: origin 7, step 1 and 10 values (end 17) with bucket
    // 4 give origin 4 and count 4, buckets [4,8) to [16,20).
    z.count = static_cast<std::size_t>(floorDiv(end - z.origin + bucket - 1, bucket));
    // At the grid's own step and alignment the buckets are the rows, so the values go out
    // unchanged and no envelope is kept.
    if (bucket == g.step && z.origin == g.origin) {
        z.leq = encode(g.values);
        return z;
    }
    std::vector<double> energy(z.count, 0);
    // Lowest and highest stay NaN until the bucket's first value lands.
    std::vector<float> lo(z.count, kNaN), hi(z.count, kNaN), mean(z.count, kNaN);
    std::vector<int> n(z.count, 0);
    for (std::size_t i = 0; i < g.values.size(); ++i) {
        const float v = g.values[i];
        if (std::isnan(v)) continue;
        // Each row goes to the bucket that holds its start time.
        const auto b = static_cast<std::size_t>(
            floorDiv(g.origin + static_cast<Seconds>(i) * g.step - z.origin, bucket));
        energy[b] += p[i], ++n[b];
        lo[b] = std::isnan(lo[b]) ? v : std::min(lo[b], v);
        hi[b] = std::isnan(hi[b]) ? v : std::max(hi[b], v);
    }
    for (std::size_t b = 0; b < z.count; ++b)
        if (n[b]) mean[b] = static_cast<float>(10.0 * std::log10(energy[b] / n[b]));
    z.leq = encode(mean);
    // Without withRange the envelope strings stay empty, which levelJs takes as no min and max.
    if (withRange) z.leqMin = encode(lo), z.leqMax = encode(hi);
    return z;
}

// Lmax (highest) and L90 (energy mean) of the general rows per bucket.
void addGeneral(ZoomLevel& z, const Grid& lmax, const Grid& l90) {
    // Lmax per bucket is the highest value whose row starts in it; rows before z.origin or past
    // the last bucket are dropped.
    std::vector<float> m(z.count, kNaN);
    for (std::size_t i = 0; i < lmax.values.size(); ++i) {
        const float v = lmax.values[i];
        const Seconds b =
            floorDiv(lmax.origin + static_cast<Seconds>(i) * lmax.step - z.origin, z.bucket);
        if (std::isnan(v) || b < 0 || static_cast<std::size_t>(b) >= z.count) continue;
        float& x = m[static_cast<std::size_t>(b)];
        x = std::isnan(x) ? v : std::max(x, v);
    }
    z.lmax = encode(m);
    // L90 is averaged as energy through the same bucketing, without envelope.
    const ZoomLevel e = bucketed(l90, powers(l90), z.bucket, false);
    // Put the L90 means on this level's buckets (the same origin: both are aligned down).
    std::vector<float> v = decode(e.leq, e.count), out(z.count, kNaN);
    // Both origins are multiples of z.bucket, so the difference divides exactly; adding the shift
    // moves each L90 bucket onto this level's index, and those outside are dropped.
    const Seconds shift = (e.origin - z.origin) / z.bucket;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Seconds b = static_cast<Seconds>(i) + shift;
        if (b >= 0 && static_cast<std::size_t>(b) < z.count)
            out[static_cast<std::size_t>(b)] = v[i];
    }
    z.l90 = encode(out);
}

// Writes a value of 0..kTwo-1 as two base-90 digits, high first: 4500 gives symbols 50 and 0.
void append(std::string& out, int value) {
    out += alphabet().symbol[static_cast<std::size_t>(value / 90)];
    out += alphabet().symbol[static_cast<std::size_t>(value % 90)];
}

// Milliseconds since 1970 of calendar seconds since 1601, for the chart's UTC axis (the
// logger's clock shown as it is).
long long unixMs(Seconds t) { return (t - 11644473600LL) * 1000LL; }

// A level as a script object: o is the first bucket's start in milliseconds since 1970, b the
// bucket length in milliseconds, n the bucket count; the encoded strings go in unescaped, as the
// alphabet has no double quote or backslash.
std::string levelJs(const ZoomLevel& z) {
    std::string s = "{o:";
    s.append(std::to_string(unixMs(z.origin)))
        .append(",b:")
        .append(std::to_string(z.bucket * 1000))
        .append(",n:")
        .append(std::to_string(z.count))
        .append(",leq:\"")
        .append(z.leq)
        .append("\"");
    // min and max are written only for levels with an envelope, lmax and l90 only where addGeneral
    // ran; the script then falls back to the mean and to the general grid.
    if (!z.leqMin.empty())
        s.append(",min:\"").append(z.leqMin).append("\",max:\"").append(z.leqMax).append("\"");
    if (!z.lmax.empty())
        s.append(",lmax:\"").append(z.lmax).append("\",l90:\"").append(z.l90).append("\"");
    return s.append("}");
}

// Quotes text as a script string literal: quotes and backslashes get a backslash before them, and
// each '<' becomes an escape, so text containing </script> cannot end the script element.
std::string jsString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '<') {
            out += "\\x3c";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The chart: reads its data, decodes a level when first needed, and whenever the window
// changes hands dygraphs the finest level that keeps the window within kPoints points, with
// the overview outside the window (so that the whole session stays the chart's extent and a
// double-click shows it all). Spans are drawn under the lines: gaps grey, exclusions hatched.
// window.orvCharts holds each chart, for tests and for adding marks.
constexpr const char* kChartScript = R"JS(
(function () {
  var A = [], T = new Int16Array(128);
  for (var c = 35; c <= 126; ++c) if (c !== 92 && c !== 60) { T[c] = A.length; A.push(c); }
  function decode(s, n) {
    var out = new Float64Array(n), i = 0, k = 0, prev = 0;
    while (k < s.length && i < n) {
      var v = T[s.charCodeAt(k++)];
      if (v <= 80) { prev += v - 40; out[i++] = prev / 10; }
      else {
        var x = T[s.charCodeAt(k)] * 90 + T[s.charCodeAt(k + 1)]; k += 2;
        if (v === 81) { prev = x - 4000; out[i++] = prev / 10; }
        else for (; x > 0 && i < n; --x) out[i++] = NaN;
      }
    }
    for (; i < n; ++i) out[i] = NaN;
    return out;
  }
  function series(L, key) {
    var cache = L.cache || (L.cache = {});
    return cache[key] || (cache[key] = decode(L[key], L.n));
  }
  function triple(lo, mid, hi) { return isNaN(mid) ? null : [lo, mid, hi]; }
  window.orvCharts = window.orvCharts || [];
  window.orvChart = function (id, D) {
    var G = D.general, levels = D.levels, overview = levels[levels.length - 1], kPoints = 2500;
    function rowsOf(L, from, to, out) {  // the rows that start in [from, to)
      var i0 = Math.max(0, Math.ceil((from - L.o) / L.b)), i1 = Math.min(L.n, Math.ceil((to - L.o) / L.b));
      var leq = series(L, 'leq'), lo = L.min ? series(L, 'min') : leq, hi = L.max ? series(L, 'max') : leq;
      var own = !!L.lmax, lmax = own ? series(L, 'lmax') : G && series(G, 'lmax'), l90 = own ? series(L, 'l90') : G && series(G, 'l90');
      for (var i = i0; i < i1; ++i) {
        var t = L.o + i * L.b, j = own ? i : G ? Math.floor((t - G.o) / G.b) : -1;
        var m = lmax && j >= 0 && j < lmax.length ? lmax[j] : NaN, b = l90 && j >= 0 && j < l90.length ? l90[j] : NaN;
        out.push([new Date(t), triple(lo[i], leq[i], hi[i]), triple(m, m, m), triple(b, b, b)]);
      }
    }
    function levelFor(from, to) {
      for (var k = 0; k < levels.length; ++k) if ((to - from) / levels[k].b <= kPoints) return levels[k];
      return overview;
    }
    var shown = null;  // [from, to, level] of the rows handed to the chart
    function data(from, to) {
      var L = levelFor(from, to), out = [];
      if (L === overview) { rowsOf(overview, -Infinity, Infinity, out); shown = [-Infinity, Infinity, L]; return out; }
      // The window with a margin for panning, on the overview's bucket bounds.
      var O = overview, a = O.o + Math.floor((2 * from - to - O.o) / O.b) * O.b,
          b = O.o + Math.ceil((2 * to - from - O.o) / O.b) * O.b;
      rowsOf(O, -Infinity, a, out); rowsOf(L, a, b, out); rowsOf(O, b, Infinity, out);
      shown = [a, b, L];
      return out;
    }
    var hatch = document.createElement('canvas'); hatch.width = hatch.height = 8;
    var hc = hatch.getContext('2d'); hc.strokeStyle = '#7a4fa3'; hc.lineWidth = 1.2;
    hc.beginPath(); hc.moveTo(0, 8); hc.lineTo(8, 0); hc.stroke();
    var styles = { gap: '#e6e6e6', errors: '#f6c48f', excluded: null };
    function underlay(ctx, area, g) {
      (D.spans || []).forEach(function (s) {
        var x0 = Math.max(area.x, g.toDomXCoord(s[0])), x1 = Math.min(area.x + area.w, g.toDomXCoord(s[1]));
        if (x1 <= x0) return;
        ctx.fillStyle = styles[s[2]] || ctx.createPattern(hatch, 'repeat');
        ctx.fillRect(x0, area.y, Math.max(1, x1 - x0), area.h);
      });
    }
    var busy = false;
    function refresh(g) {
      var w = g.xAxisRange(), L = levelFor(w[0], w[1]);
      if (shown && L === shown[2] && w[0] >= shown[0] && w[1] <= shown[1]) return;
      busy = true; g.updateOptions({ file: data(w[0], w[1]) }); busy = false;
    }
    var g = new Dygraph(document.getElementById(id), data(-Infinity, Infinity), {
      labels: ['Time'].concat(D.names), customBars: true, stepPlot: true, labelsUTC: true,
      colors: ['#1f4e9c', '#d62728', '#2ca02c'], ylabel: D.unit, valueRange: D.range,
      digitsAfterDecimal: 1, labelsDiv: document.getElementById(id + '-legend'), labelsSeparateLines: false,
      legend: 'always', connectSeparatedPoints: false, animatedZooms: false, underlayCallback: underlay,
      zoomCallback: function () { refresh(g); },
      drawCallback: function (g, initial) { if (!initial && !busy) setTimeout(function () { refresh(g); }, 0); }
    });
    window.orvCharts.push({ graph: g, data: D, level: function () { return shown[2].b / 1000; } });
  };
})();
)JS";

}  // namespace

// Tenths with delta coding: the first value, each value after a gap and each jump beyond 4.0 dB
// are absolute. E.g. 50.0, 52.5, 60.0 give kAbsolute with 4500, then symbol 65 for +25 tenths,
// then kAbsolute with 4600 for the jump of +75.
std::string encode(const std::vector<float>& values) {
    std::string out;
    out.reserve(values.size() + 16);
    const auto& A = alphabet().symbol;
    bool known = false;
    long prev = 0;
    for (std::size_t i = 0; i < values.size();) {
        if (std::isnan(values[i])) {
            std::size_t n = 0;
            while (i < values.size() && std::isnan(values[i])) ++n, ++i;
            // Runs longer than kTwo-1 are split over several marks: 10000 missing values are
            // written as 8099 and 1901.
            for (; n > 0; n -= std::min<std::size_t>(n, kTwo - 1)) {
                out += A[kMissing];
                append(out, static_cast<int>(std::min<std::size_t>(n, kTwo - 1)));
            }
            known = false;
            continue;
        }
        // Rounds to tenths and clamps to what two symbols hold after the offset.
        const long v = std::clamp(std::lround(values[i] * 10.0), -static_cast<long>(kOffset),
                                  static_cast<long>(kTwo - 1 - kOffset));
        // A delta symbol is the change plus 40, so 0..80, never one of the marks 81 and 82.
        if (known && std::abs(v - prev) <= kDeltaSpan) {
            out += A[static_cast<std::size_t>(v - prev + kDeltaSpan)];
        } else {
            out += A[kAbsolute];
            append(out, static_cast<int>(v + kOffset));
        }
        prev = v, known = true, ++i;
    }
    return out;
}

// Reads encode's text back into exactly count values: text that runs out leaves the rest NaN, text
// beyond count is ignored, and a two-symbol value cut off by the end reads its missing symbols as
// 0.
std::vector<float> decode(const std::string& text, std::size_t count) {
    std::vector<float> out;
    out.reserve(count);
    const auto& V = alphabet().value;
    const auto at = [&](std::size_t k) {
        return k < text.size() ? V[static_cast<unsigned char>(text[k]) & 127] : 0;
    };
    long prev = 0;
    for (std::size_t k = 0; k < text.size() && out.size() < count;) {
        const int v = at(k++);
        if (v < kAbsolute) {
            prev += v - kDeltaSpan;
            out.push_back(static_cast<float>(prev) / 10.0F);
            continue;
        }
        const int x = at(k) * 90 + at(k + 1);
        k += 2;
        if (v == kAbsolute) {
            prev = x - kOffset;
            out.push_back(static_cast<float>(prev) / 10.0F);
        } else {
            // A missing run is cut to the values still wanted, so the output never passes count.
            out.insert(out.end(),
                       std::min<std::size_t>(static_cast<std::size_t>(x), count - out.size()),
                       kNaN);
        }
    }
    out.resize(count, kNaN);
    return out;
}

ZoomData buildZoomData(const Grid& leq, const Grid& lmax, const Grid& l90) {
    ZoomData d;
    // Without Leq rows there are no levels, and zoomChartHtml then writes nothing.
    if (leq.values.empty()) return d;
    // 0 when there are no general rows, which turns off addGeneral and the general grid.
    const Seconds general = lmax.values.empty() ? 0 : lmax.step;
    const Seconds span = static_cast<Seconds>(leq.values.size()) * leq.step;
    Seconds bucket = leq.step;
    const std::vector<double> p = powers(leq);
    for (;;) {
        // Only the first level, at the rows' own step, goes without envelope; every coarser one
        // keeps lowest and highest.
        ZoomLevel z = bucketed(leq, p, bucket, bucket != leq.step);
        // Finer levels get Lmax and L90 from d.general in the script instead.
        if (general && bucket >= general) addGeneral(z, lmax, l90);
        d.levels.push_back(std::move(z));
        // The span is divided with truncation, so the last level has at most kOverviewBuckets
        // whole buckets in the span.
        if (static_cast<std::size_t>(span / bucket) <= kOverviewBuckets) break;
        // The next: at least four times longer, a whole number of this one and, from the
        // general interval on, of that.
        Seconds next = 0;
        // From 1 s with no general rows this picks 4, 20, 120, 600 and 3600 in turn.
        for (Seconds b : kNiceBuckets)
            if (b >= 4 * bucket && b % bucket == 0 &&
                (general == 0 || b < general || b % general == 0)) {
                next = b;
                break;
            }
        // When nothing listed fits, e.g. from 172800 s, the bucket grows eightfold.
        if (!next) next = bucket * 8;
        bucket = next;
    }
    if (general) {
        d.general.origin = lmax.origin, d.general.bucket = general;
        d.general.count = lmax.values.size();
        d.general.lmax = encode(lmax.values);
        std::vector<float> v(lmax.values.size(), kNaN);
        for (std::size_t i = 0; i < l90.values.size(); ++i) {
            // L90 rows are placed on the Lmax grid by their offset in general intervals; rows
            // outside it are dropped and Lmax rows without an L90 stay NaN.
            const Seconds j = (l90.origin - lmax.origin) / general + static_cast<Seconds>(i);
            if (j >= 0 && static_cast<std::size_t>(j) < v.size())
                v[static_cast<std::size_t>(j)] = l90.values[i];
        }
        d.general.l90 = encode(v);
    }
    return d;
}

// Returns style and script that look up the elements 'zoom' and 'zoom-legend' in the page and draw
// the chart there.
std::string zoomChartHtml(const SessionReport& s) {
    if (s.zoom.levels.empty()) return "";
    const ZoomData& z = s.zoom;
    std::string data = "{names:[";
    data.append(jsString(s.names.leq))
        .append(",")
        .append(jsString(s.names.lmax))
        .append(",")
        .append(jsString(s.names.l90))
        .append("],unit:")
        .append(jsString(s.names.unit))
        .append(",range:[")
        .append(std::to_string(s.history.y.min))
        .append(",")
        .append(std::to_string(s.history.y.max))
        .append("],levels:[");
    // buildZoomData's order, finest first, is kept: the script picks the first level that fits its
    // point limit and takes the last as the overview.
    for (std::size_t i = 0; i < z.levels.size(); ++i)
        data.append(i ? "," : "").append(levelJs(z.levels[i]));
    data += "],general:";
    // general is null without general rows; levels lacking their own Lmax and L90 then show none.
    data += z.general.count ? levelJs(z.general) : "null";
    data += ",spans:[";
    bool firstSpan = true;
    // Each span is [from ms, to ms, kind]; the kind names a fill in the script, where 'excluded'
    // has none and gets the hatch pattern.
    const auto span = [&](Seconds from, Seconds to, const char* kind) {
        data.append(firstSpan ? "[" : ",[")
            .append(std::to_string(unixMs(from)))
            .append(",")
            .append(std::to_string(unixMs(to)))
            .append(",\"")
            .append(kind)
            .append("\"]");
        firstSpan = false;
    };
    for (const TimeRange& r : s.quality.gaps.ranges) span(r.from, r.to, "gap");
    for (const TimeRange& r : s.quality.errors.ranges) span(r.from, r.to, "errors");
    for (const ExclusionUse& e : s.exclusions)
        if (e.insideMinutes > 0) span(e.exclusion.from, e.exclusion.to, "excluded");
    data += "]}";
    std::string html = "<style>";
    return html.append(kDygraphsStyle)
        .append("</style><script>")
        .append(kDygraphsScript)
        .append("</script><script>")
        .append(kChartScript)
        .append("orvChart('zoom', ")
        .append(data)
        .append(");</script>");
}

}  // namespace orv_report
