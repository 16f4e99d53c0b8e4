/*
 * Serialises a finished Report as one JSON document. A small writer appends text and inserts the
 * commas between siblings itself. The free helpers below each emit a recurring shape: a figure, a
 * list of strings or tick labels, time ranges or background statistics. session() walks every part
 * of one SessionReport in a fixed key order, writing null where an optional part is absent.
 * reportJson opens the top-level object with the run settings and then lists the sessions, and
 * line breaks are placed so each session sits on one line.
 */
#include "report_json.h"

#include <cstdio>

namespace orv_report {
namespace {

// Appends JSON text; commas between members and elements are placed by the writer.
class JsonWriter {
public:
    // The whole output so far. Callers read it once the outermost object is closed.
    std::string text;

    // A null key is for array elements. A non-null key writes `"key":` first, so calls inside an
    // object pass a key and calls inside an array pass nullptr.
    void beginObject(const char* key = nullptr) { open(key, '{'); }
    void endObject() { close('}'); }
    void beginArray(const char* key = nullptr) { open(key, '['); }
    void endArray() { close(']'); }

    void string(const char* key, const std::string& v) {
        member(key);
        quoted(v);
    }
    void number(const char* key, double v) {
        member(key);
        text += formatFigure(v);
    }
    // An empty optional becomes the JSON literal null rather than a number.
    void number(const char* key, const std::optional<double>& v) {
        member(key);
        text += v ? formatFigure(*v) : "null";
    }
    void integer(const char* key, long v) {
        member(key);
        text += std::to_string(v);
    }
    void count(const char* key, std::size_t v) {
        member(key);
        text += std::to_string(v);
    }
    void boolean(const char* key, bool v) {
        member(key);
        text += v ? "true" : "false";
    }
    void null(const char* key) {
        member(key);
        text += "null";
    }

private:
    // Every value, keyed or not, goes through here, so the comma rule holds for object members and
    // array elements alike. A comma is written before each value except the first after an opening
    // bracket.
    void member(const char* key) {
        if (needComma_) text += ',';
        needComma_ = true;
        if (key) {
            quoted(key);
            text += ':';
        }
    }
    // needComma_ is cleared after the bracket so the container's first member gets no leading
    // comma. depth_ counts the open containers for the line-break rule in close().
    void open(const char* key, char c) {
        member(key);
        text += c;
        needComma_ = false;
        ++depth_;
    }
    // depth_ after closing decides the line break. The top-level object is depth 1, the "sessions"
    // array 2 and each session object 3. Closing a session drops to 2 and ends its line, while
    // nested objects inside a session drop only to 3 or more and stay on it. Top-level blocks such
    // as "thresholds" and the final brace also end a line, so the text ends with '\n'.
    void close(char c) {
        text += c;
        if (--depth_ <= 2) text += '\n';  // one line per session
        needComma_ = true;
    }
    void quoted(const std::string& s) {
        text += '"';
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                text += '\\';
                text += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                text += buf;
            } else {
                text += static_cast<char>(c);
            }
        }
        text += '"';
    }
    // True once a value has been written at the current level. The opening of a container clears
    // it, and each member or close sets it again.
    bool needComma_ = false;
    int depth_ = 0;
};

// Each figure becomes an object of its level, its coverage and whether it was flagged.
void figure(JsonWriter& w, const char* key, const Figure& f) {
    w.beginObject(key);
    w.number("level", f.level);
    w.number("coverage", f.coverage);
    w.boolean("flagged", f.flagged);
    w.endObject();
}

void strings(JsonWriter& w, const char* key, const std::vector<std::string>& v) {
    w.beginArray(key);
    for (const std::string& s : v) w.string(nullptr, s);
    w.endArray();
}

void ticks(JsonWriter& w, const char* key, const std::vector<Tick>& v) {
    w.beginArray(key);
    for (const Tick& t : v) w.string(nullptr, t.label);
    w.endArray();
}

// Writes the stored count next to the list of [from, to] pairs, each formatted with seconds. The
// count is taken from `r.count` as held, not from the length of the list.
void ranges(JsonWriter& w, const char* key, const Ranges& r) {
    w.beginObject(key);
    w.count("count", r.count);
    w.beginArray("ranges");
    for (const TimeRange& t : r.ranges) {
        w.beginArray();
        w.string(nullptr, formatTime(t.from, true));
        w.string(nullptr, formatTime(t.to, true));
        w.endArray();
    }
    w.endArray();
    w.endObject();
}

// A missing mode is written as null so every background object has the same keys.
void background(JsonWriter& w, const char* key, const Background& b) {
    w.beginObject(key);
    w.count("count", b.count);
    w.number("median", b.median);
    if (b.mode)
        w.integer("mode", *b.mode);
    else
        w.null("mode");
    w.endObject();
}

// Index k of these keys matches index k of the session and day background arrays in the loops
// below.
constexpr const char* kPeriodKeys[3] = {"day", "evening", "night"};

// Each column becomes a three-number array in the fixed order Leq, Lmax, L90. Missing values
// become null through the optional overload.
void columns(JsonWriter& w, const std::vector<Column>& cols) {
    w.beginArray("columns");
    for (const Column& c : cols) {
        w.beginArray();
        w.number(nullptr, c.leq);
        w.number(nullptr, c.lmax);
        w.number(nullptr, c.l90);
        w.endArray();
    }
    w.endArray();
}

// An hour as "hh:00", so 7 gives "07:00".
std::string hourText(unsigned h) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02u:00", h);
    return buf;
}

// Writes the axis ends and both tick lists into the object already open, so the caller opens and
// closes it.
void timeAxis(JsonWriter& w, const TimeAxis& x) {
    w.string("from", formatTime(x.from, true));
    w.string("to", formatTime(x.to, true));
    ticks(w, "time_ticks", x.ticks);
    ticks(w, "day_marks", x.midnights);
}

// Writes one session as an unkeyed object, because it sits inside the "sessions" array.
void session(JsonWriter& w, const SessionReport& s) {
    w.beginObject();
    w.string("name", s.name);
    w.string("page", s.id + ".html");
    w.string("layout", s.layout);
    w.string("serial", s.serial);
    w.string("title", s.title);
    w.string("start", s.start);
    w.string("end", s.end);
    w.string("weighting", s.weighting);
    w.string("time_averaging", s.timeAveraging);
    w.count("statistical_interval_min", s.statsMinutes);
    w.count("short_leq_s", s.leqSeconds);
    // These names are recorded because the names for day-evening and night are also used below as
    // the keys of those figures. A reader can look them up here.
    w.beginObject("names");
    w.string("Leq", s.names.leq);
    w.string("Lmax", s.names.lmax);
    w.string("L90", s.names.l90);
    w.string("unit", s.names.unit);
    w.string("day_evening", s.names.leqDayEvening);
    w.string("night", s.names.leqNight);
    w.endObject();
    strings(w, "files", s.files);
    strings(w, "unused_files", s.unusedFiles);
    strings(w, "earlier_run_files", s.earlierRunFiles);
    strings(w, "problems", s.problems);
    w.beginObject("run");
    w.string("record", s.run.record);
    w.string("orv_cmd_version", s.run.version);
    w.string("started_utc", s.run.started);
    strings(w, "command_line", s.run.commandLine);
    w.number("calibration_db", s.run.calibration);
    w.number("range_multiplier", s.run.rangeMultiplier);
    w.endObject();
    w.boolean("empty", s.empty);
    figure(w, "Leq", s.leq);
    figure(w, "Lday", s.lday);
    figure(w, "Levening", s.levening);
    figure(w, "Lnight", s.lnight);
    figure(w, "Lden", s.lden);
    // The key comes from the session's own name text, not a fixed string. Its c_str pointer lasts
    // for the call because `s` outlives it.
    figure(w, s.names.leqDayEvening.c_str(), s.leqDayEvening);
    figure(w, s.names.leqNight.c_str(), s.leqNight);
    w.beginObject("background");
    w.string("interval", s.names.backgroundInterval);
    for (int k = 0; k < 3; ++k) {
        const BackgroundHistogram& h = s.background[k];
        w.beginObject(kPeriodKeys[k]);
        w.count("count", h.stats.count);
        w.number("median", h.stats.median);
        if (h.stats.mode)
            w.integer("mode", *h.stats.mode);
        else
            w.null("mode");
        w.integer("lowest_class", h.lowest);
        w.beginArray("counts");
        for (std::size_t c : h.counts) w.count(nullptr, c);
        w.endArray();
        w.endObject();
    }
    w.endObject();
    w.beginArray("exclusions");
    for (const ExclusionUse& e : s.exclusions) {
        w.beginObject();
        w.string("from", formatTime(e.exclusion.from, true));
        w.string("to", formatTime(e.exclusion.to, true));
        w.string("reason", e.exclusion.reason);
        // Derived from the stored span in seconds. A span of 5400 s, for example, gives 90
        // minutes.
        w.number("length_minutes", static_cast<double>(e.exclusion.to - e.exclusion.from) / 60.0);
        w.number("inside_minutes", e.insideMinutes);
        // An exclusion with no minutes inside the session is marked as lying outside it rather
        // than being left out.
        w.boolean("outside_session", e.insideMinutes == 0);
        w.endObject();
    }
    w.endArray();

    w.beginArray("days");
    for (const AssessmentDay& d : s.days) {
        w.beginObject();
        w.string("date", formatDate(d.midnight));
        figure(w, "Lday", d.lday);
        figure(w, "Levening", d.levening);
        figure(w, "Lnight", d.lnight);
        figure(w, "Lden", d.lden);
        figure(w, s.names.leqDayEvening.c_str(), d.leqDayEvening);
        figure(w, s.names.leqNight.c_str(), d.leqNight);
        w.beginObject("background");
        for (int k = 0; k < 3; ++k) background(w, kPeriodKeys[k], d.background[k]);
        w.endObject();
        w.number("night_Lmax", d.nightLmax);
        // When a day has no night Lmax, its time is written as null too, keeping the two keys
        // consistent.
        if (d.nightLmax)
            w.string("night_Lmax_at", formatTime(d.nightLmaxAt, false));
        else
            w.null("night_Lmax_at");
        w.endObject();
    }
    w.endArray();

    w.beginArray("hours");
    for (const HourFigure& h : s.hours) {
        w.beginObject();
        w.string("start", formatTime(h.start, false));
        figure(w, "Leq", h.leq);
        w.endObject();
    }
    w.endArray();
    ticks(w, "hour_scale_ticks", s.hourScale.ticks);

    const TimeHistory& th = s.history;
    w.beginObject("time_history");
    w.string("source", th.source);
    timeAxis(w, th.x);
    ticks(w, "level_ticks", th.y.ticks);
    columns(w, th.columns);  // [Leq, Lmax, L90] from the axis's start, equal widths
    w.endObject();
    w.beginArray("day_charts");
    for (const DayChart& d : s.dayCharts) {
        w.beginObject();
        w.string("date", formatDate(d.midnight));
        ticks(w, "time_ticks", d.x.ticks);
        columns(w, d.columns);
        w.endObject();
    }
    w.endArray();

    if (s.spectrum) {
        const Spectrum& sp = *s.spectrum;
        w.beginObject("spectrum");
        w.string("source", sp.source);
        w.string("weighting", sp.weighting);
        strings(w, "bands", sp.bands);
        w.beginArray("Leq");
        for (const auto& v : sp.leq) w.number(nullptr, v);
        w.endArray();
        w.beginArray("L90");
        for (const auto& v : sp.l90) w.number(nullptr, v);
        w.endArray();
        ticks(w, "level_ticks", sp.y.ticks);
        w.beginObject("band_time_map");
        timeAxis(w, sp.x);
        ticks(w, "colour_ticks", sp.colour.ticks);
        w.beginArray("columns");
        const std::size_t nb = sp.bands.size();
        // The cells are held flat, one column after another, with one value per band. With 10
        // bands, cell (column 2, band 3) sits at index 2*10+3 = 23.
        for (std::size_t c = 0; c < sp.columns.size(); ++c) {
            w.beginArray();
            for (std::size_t b = 0; b < nb; ++b) w.number(nullptr, sp.cells[c * nb + b]);
            w.endArray();
        }
        w.endArray();
        w.endObject();
        w.endObject();
    } else {
        w.null("spectrum");
    }
    w.string("no_spectrum", s.noSpectrum);
    if (s.filtered) {
        w.beginObject("filtered_channel");
        w.string("name", s.filtered->name);
        w.string("weighting", s.filtered->weighting);
        w.string("time_weighting", s.filtered->timeWeighting);
        w.string("pass_band", s.filtered->passBand);
        w.number("Leq", s.filtered->leq);
        w.number("Lmax", s.filtered->lmax);
        w.number("Lpeak", s.filtered->lpeak);
        w.endObject();
    } else {
        w.null("filtered_channel");
    }

    const Quality& q = s.quality;
    w.beginObject("quality");
    strings(w, "flags", q.flags);
    ranges(w, "gaps", q.gaps);
    w.number("missing_minutes", q.missingMinutes);
    w.number("excluded_minutes", q.excludedMinutes);
    ranges(w, "errors", q.errors);
    ranges(w, "overloads", q.overloads);
    w.number("battery_min", q.batteryMin);
    w.count("battery_low_count", q.batteryLowCount);
    // The first low-battery time is written only when one was recorded, and null otherwise.
    if (q.batteryLowFirst)
        w.string("battery_low_first", formatTime(*q.batteryLowFirst, false));
    else
        w.null("battery_low_first");
    w.number("temperature_min", q.temperatureMin);
    w.number("temperature_max", q.temperatureMax);
    w.count("temperature_out_count", q.temperatureOutCount);
    w.number("audio_max_difference", q.audioMaxDifference);
    w.count("audio_flagged", q.audioFlagged);
    w.beginArray("audio_hours");
    for (const AudioHour& a : q.audio) {
        w.beginObject();
        w.string("hour", formatTime(a.start, false));
        w.number("audio_Leq", a.audioLeq);
        w.number("logger_Leq", a.loggerLeq);
        w.number("audio_coverage", a.audioCoverage);
        w.number("logger_coverage", a.loggerCoverage);
        w.number("difference", a.difference);
        w.boolean("flagged", a.flagged);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    w.endObject();
}

}  // namespace

// The settings come first so a reader knows the thresholds and period start hours behind every
// figure. Then come the run-level problems and unused files, then each session on its own line.
std::string reportJson(const Report& report) {
    JsonWriter w;
    w.beginObject();
    const Thresholds& t = report.settings.thresholds;
    const Periods& p = report.settings.periods;
    w.string("results_dir", report.resultsDir);
    w.string("written", report.written);
    w.string("orv_report_version", report.version);
    strings(w, "command_line", report.commandLine);
    w.string("exclusions_file", report.exclusionsFile);
    w.beginObject("thresholds");
    w.number("min_coverage", t.minCoverage);
    w.number("battery_low", t.batteryLow);
    w.number("temperature_low", t.temperatureLow);
    w.number("temperature_high", t.temperatureHigh);
    w.number("audio_tolerance", t.audioTolerance);
    w.endObject();
    w.beginObject("periods");
    w.string("day", hourText(p.day));
    w.string("evening", hourText(p.evening));
    w.string("night", hourText(p.night));
    w.endObject();
    strings(w, "problems", report.problems);
    strings(w, "unused_files", report.unusedFiles);
    w.beginArray("sessions");
    for (const SessionReport& s : report.sessions) session(w, s);
    w.endArray();
    w.endObject();
    // The text returned is complete only because every open above has a matching close.
    return w.text;
}

}  // namespace orv_report
