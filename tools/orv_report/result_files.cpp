/*
 * Recognises and parses the text files one logger session produces. There are statistics files,
 * short-Leq and octave Leq files, band and filtered-channel results, noise-event lists, and hourly
 * level files with a six-line header. classifyFile reads only the header block: it fills the
 * header fields and column titles and sets the file kind from the first line and the third column
 * title. readRows then skips that header and sends the remaining lines to the row reader for the
 * kind. Each reader checks fields, parses dates into seconds or tenths and keeps rows only in
 * increasing time order. Bad lines go to BadRows, which reports the first few and counts the rest.
 */
#include "result_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/civil_time.h"
#include "platform/files.h"

namespace orv_report {
namespace {

constexpr std::string_view kLoggerLine = "Quellmark -  Type 1 Environmental Noise Logger";
constexpr std::string_view kBandSuffix = " Octave Band Results";
constexpr std::string_view kFilterSuffix = " Results";
constexpr std::string_view kErrorsField = "Errors Found in Interval";
constexpr std::string_view kEventsPrefix = " - Noise Events above ";
constexpr std::size_t kHeaderLines = 20;  // the column line follows
// Up to this many bad lines of one file are reported one by one. The rest are only counted in one
// closing problem.
constexpr std::size_t kReportedBadRows = 5;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Walks the lines of a text; a line's CR before its LF is dropped.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Yields the line without its LF, and without a CR just before it. The last line needs no LF.
    // After an ending LF no empty line follows, because pos_ then equals the size. number() is the
    // 1-based number of the line last returned.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

// Requires the whole view to be digits of an unsigned value that fits. An empty view or a value
// that overflows fails.
bool parseUnsigned(std::string_view s, unsigned& out) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// from_chars would accept neither a leading '+' nor "inf". The explicit '+' check and isfinite
// make the rule visible and reject NaN and infinity as well.
bool parseFloat(std::string_view s, float& out) {
    if (!s.empty() && s.front() == '+') return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

// Splits `s` at `sep` into exactly `n` parts of unsigned numbers.
bool parseNumbers(std::string_view s, char sep, unsigned* out, std::size_t n) {
    // Each part but the last ends at the next `sep`, and the last part takes the rest, which must
    // then be all digits. "05/03/2024" with n = 3 gives 5, 3, 2024, while "05/03/2024/1" fails
    // because "2024/1" is not a number.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = i + 1 < n ? s.find(sep) : s.size();
        if (at == std::string_view::npos || !parseUnsigned(s.substr(0, at), out[i])) return false;
        s.remove_prefix(i + 1 < n ? at + 1 : at);
    }
    return true;
}

// "dd/mm/yyyy" -> seconds of its midnight.
std::optional<Seconds> parseDate(std::string_view s) {
    unsigned d[3];
    if (!parseNumbers(s, '/', d, 3)) return std::nullopt;
    // Parts are day, month, year. Whether a date like 31/02 is accepted rests on toSeconds.
    return toSeconds(d[2], d[1], d[0], 0, 0, 0);
}

// "hh:mm", "hh:mm:ss", "'hh:mm:ss.t" -> seconds into the day (the tenth is dropped: the
// writers stamp whole seconds).
std::optional<Seconds> parseClock(std::string_view s) {
    // Size after the quote and tenth are removed decides the form: more than five characters means
    // seconds are present. "09:30:15" gives 9*3600 + 30*60 + 15 = 34215. The tenth must be digits,
    // but its value is discarded.
    if (!s.empty() && s.front() == '\'') s.remove_prefix(1);
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos) {
        unsigned tenth = 0;
        if (!parseUnsigned(s.substr(dot + 1), tenth)) return std::nullopt;
        s = s.substr(0, dot);
    }
    unsigned f[3] = {0, 0, 0};
    const bool withSeconds = s.size() > 5;
    if (!parseNumbers(s, ':', f, withSeconds ? 3 : 2)) return std::nullopt;
    if (f[0] > 23 || f[1] > 59 || f[2] > 59) return std::nullopt;
    return Seconds{f[0]} * 3600 + f[1] * 60 + f[2];
}

// "'hh:mm:ss.t" -> tenths into the day.
std::optional<Tenths> parseTenthClock(std::string_view s) {
    // Demands a dot followed by a single-digit tenth. The part before the dot goes through
    // parseClock, which drops the leading quote. "'12:00:01.5" gives 43201*10 + 5 = 432015.
    const std::size_t dot = s.find('.');
    unsigned tenth = 0;
    if (dot == std::string_view::npos || !parseUnsigned(s.substr(dot + 1), tenth) || tenth > 9)
        return std::nullopt;
    const auto c = parseClock(s.substr(0, dot));
    if (!c) return std::nullopt;
    return *c * 10 + tenth;
}

// "05/03/2024 - 12:58:00"
std::optional<Seconds> parseHeaderTime(std::string_view s) {
    // Splits at the first " - " and adds the date's midnight to the clock time. If either part
    // does not parse, nothing is returned.
    const std::size_t dash = s.find(" - ");
    if (dash == std::string_view::npos) return std::nullopt;
    const auto day = parseDate(s.substr(0, dash));
    const auto clock = parseClock(s.substr(dash + 3));
    if (!day || !clock) return std::nullopt;
    return *day + *clock;
}

// The value of a header line "\"Key\",\"\",\"\",\"\",\"value\"", taken whole (a title may
// hold commas and quotes).
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key) {
    // The line must be the quoted key, then exactly four empty quoted fields, then a quoted value.
    // Everything between that prefix and the final quote is returned without splitting, which is
    // why embedded commas and quotes survive.
    constexpr std::string_view kEmptyFields = "\",\"\",\"\",\"\",\"";
    const std::size_t prefix = 1 + key.size() + kEmptyFields.size();
    if (line.size() < prefix + 1 || line.front() != '"' || line.substr(1, key.size()) != key ||
        line.substr(1 + key.size(), kEmptyFields.size()) != kEmptyFields || line.back() != '"')
        return std::nullopt;
    return line.substr(prefix, line.size() - prefix - 1);
}

// Remembers the first few bad lines of a file and counts the rest.
class BadRows {
public:
    BadRows(const std::string& path, std::vector<Problem>& problems)
        : path_(path), problems_(problems) {}
    // The summary for the lines beyond the reported ones is added when the reader finishes. With 8
    // bad lines, 5 are listed and one problem says "3 more lines".
    ~BadRows() {
        if (count_ > kReportedBadRows)
            problems_.push_back({path_, 0,
                                 std::to_string(count_ - kReportedBadRows) +
                                     " more lines could not be read and were skipped"});
    }
    // Counts every bad line but records only the first kReportedBadRows of them.
    void add(std::size_t line, const std::string& message) {
        if (++count_ <= kReportedBadRows) problems_.push_back({path_, line, message});
    }

private:
    // Held by reference: the path string and problem list must outlive this object, as they do for
    // the local in readRows.
    const std::string& path_;
    std::vector<Problem>& problems_;
    std::size_t count_ = 0;
};

// Date and time fields of a row, with the day's seconds kept for the next row.
class RowClock {
public:
    // The parsed midnight is reused while consecutive rows carry the same date text, and reparsed
    // when the date changes or the last parse failed. lastDate_ views into the file text, which
    // stays alive for the whole read.
    std::optional<Seconds> at(std::string_view date, std::string_view clock) {
        if (date != lastDate_ || !day_) {
            day_ = parseDate(date);
            lastDate_ = date;
        }
        const auto c = parseClock(clock);
        if (!day_ || !c) return std::nullopt;
        return *day_ + *c;
    }

private:
    std::string_view lastDate_;
    std::optional<Seconds> day_;
};

// Exact title match, returning -1 when absent. The first match wins.
int columnIndex(const std::vector<std::string>& columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return static_cast<int>(i);
    return -1;
}

void readStatRows(ResultFile& f, Lines& lines, BadRows& bad) {
    const std::vector<std::string>& c = f.columns;
    const int iLeq = columnIndex(c, "Leq"), iLmax = columnIndex(c, "Lmax"),
              iL90 = columnIndex(c, "L90"), iLmin = columnIndex(c, "Lmin"),
              iLpeak = columnIndex(c, "Lpeak"), iTemp = columnIndex(c, "Temp"),
              iBattery = columnIndex(c, "Battery"), iOverload = columnIndex(c, "Overload");
    // Leq must be the third column, right after Date and Time. L90 and Lpeak may be missing, and
    // those values are then stored as NaN by `level`.
    if (iLeq != 2 || iLmax < 0 || iLmin < 0 || iTemp < 0 || iBattery < 0 || iOverload < 0) {
        bad.add(kHeaderLines + 1,
                "the column line lacks Leq, Lmax, Lmin, Temp, Battery or Overload");
        return;
    }
    RowClock clock;
    std::vector<std::string_view> fields;
    std::string_view line;
    // An absent optional column yields NaN and counts as success, so only columns that are present
    // can make a row bad.
    const auto level = [&](int i, float& out) {
        if (i < 0) {
            out = kNaN;
            return true;
        }
        return parseFloat(fields[static_cast<std::size_t>(i)], out);
    };
    while (lines.next(line)) {
        if (line.empty()) continue;
        StatRow r;
        // A row must carry at least as many fields as there are column titles before its time is
        // parsed. A shorter row is treated as unreadable.
        const auto t = splitQuoted(line, fields) && fields.size() >= c.size()
                           ? clock.at(fields[0], fields[1])
                           : std::nullopt;
        if (!t || !level(iLeq, r.leq) || !level(iLmax, r.lmax) || !level(iL90, r.l90) ||
            !level(iLmin, r.lmin) || !level(iLpeak, r.lpeak) || !level(iTemp, r.temperature) ||
            !level(iBattery, r.battery) ||
            !parseUnsigned(fields[static_cast<std::size_t>(iOverload)], r.overload)) {
            bad.add(lines.number(), "row not readable: " + std::string(line.substr(0, 80)));
            continue;
        }
        // Rows must move strictly forward in time. A repeated or earlier time is reported and
        // skipped, so the stored rows stay sorted by end time.
        if (!f.stats.empty() && *t <= f.stats.back().end) {
            bad.add(lines.number(),
                    "time " + formatTime(*t, true) + " is not after the row before");
            continue;
        }
        r.end = *t;
        // A field after the titled ones that equals the errors text marks the interval as having
        // logger errors.
        r.errors = fields.size() > c.size() && fields[c.size()] == kErrorsField;
        f.stats.push_back(r);
    }
}

void readLeqRows(ResultFile& f, Lines& lines, BadRows& bad) {
    LeqRows& q = f.leq;
    const std::size_t columns = f.columns.size();
    if (q.width == 0) {
        // Date, Time, levels..., Overload; an octave file may carry one level more than it has
        // titles (the filtered channel's), which the titles of band names leave out.
        for (std::size_t i = 2; i + 1 < columns && bandFrequency(f.columns[i]); ++i) ++q.width;
        // A plain short-Leq file always has one level per row, whatever the band scan found. Width
        // is set only while it is 0, so it stays as first found across calls.
        if (f.kind == FileKind::Leq) q.width = 1;
    }
    RowClock clock;
    std::vector<std::string_view> fields;
    std::string_view line;
    float level = 0;
    while (lines.next(line)) {
        if (line.empty()) continue;
        const auto t = splitQuoted(line, fields) && fields.size() >= columns
                           ? clock.at(fields[0], fields[1])
                           : std::nullopt;
        bool ok = t.has_value();
        // Remembered so a row rejected after its levels were pushed can be cut back off
        // `q.levels`. This keeps levels equal to width times the number of kept rows.
        const std::size_t first = q.levels.size();
        for (std::size_t i = 0; ok && i < q.width; ++i) {
            ok = parseFloat(fields[2 + i], level);
            q.levels.push_back(level);
        }
        // The overload field follows every level (the filtered channel's included).
        std::size_t iOverload = columns - 1;
        // Starting at the last titled column, the overload index moves right past any untitled
        // extra level fields. It stops at the last field or just before the errors text.
        while (ok && iOverload + 1 < fields.size() && fields[iOverload + 1] != kErrorsField)
            ++iOverload;
        unsigned overload = 0;
        ok = ok && parseUnsigned(fields[iOverload], overload);
        // A bad field and an out-of-order time both undo this row's levels. The message differs by
        // whether parsing succeeded.
        if (!ok || (!q.ends.empty() && *t <= q.ends.back())) {
            q.levels.resize(first);
            bad.add(lines.number(),
                    ok ? "time " + formatTime(*t, true) + " is not after the row before"
                       : "row not readable: " + std::string(line.substr(0, 80)));
            continue;
        }
        q.ends.push_back(*t);
        q.overload.push_back(overload != 0);
        q.errors.push_back(iOverload + 1 < fields.size() && fields[iOverload + 1] == kErrorsField);
    }
}

// Date, Time, Duration, Max Date, Max Time, LxFmax, Lxeq, LxE, Audio, Clip, Ended By.
void readEventRows(ResultFile& f, Lines& lines, BadRows& bad) {
    std::vector<std::string_view> fields;
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty()) continue;
        EventRow r;
        std::optional<Seconds> d0, d1;
        std::optional<Tenths> c0, c1;
        float duration = 0;
        // Exactly eleven quoted fields are required, with a positive duration. The assignments
        // inside the chain stop at the first failing field.
        const bool ok = splitQuoted(line, fields) && fields.size() == 11 &&
                        (d0 = parseDate(fields[0])) && (c0 = parseTenthClock(fields[1])) &&
                        parseFloat(fields[2], duration) && duration > 0 &&
                        (d1 = parseDate(fields[3])) && (c1 = parseTenthClock(fields[4])) &&
                        parseFloat(fields[5], r.lmax) && parseFloat(fields[6], r.leq) &&
                        parseFloat(fields[7], r.lae);
        if (!ok) {
            bad.add(lines.number(), "row not readable: " + std::string(line.substr(0, 80)));
            continue;
        }
        // Times are kept in tenths: the date's midnight seconds times ten plus the clock in
        // tenths. For clock "'12:00:01.5", for example, 432015 is added to ten times the midnight.
        r.start = *d0 * 10 + *c0;
        r.maxAt = *d1 * 10 + *c1;
        r.duration = duration;
        r.audio = fields[8], r.clip = fields[9], r.endedBy = fields[10];
        if (!f.events.rows.empty() && r.start <= f.events.rows.back().start) {
            bad.add(lines.number(),
                    "time " + formatTenths(r.start) + " is not after the row before");
            continue;
        }
        f.events.rows.push_back(std::move(r));
    }
}

void readRawRows(ResultFile& f, Lines& lines, BadRows& bad) {
    std::string_view line;
    float a = 0, c = 0;
    while (lines.next(line)) {
        if (line.empty()) continue;
        // minute:second.tenth,SPL-A,SPL-C,LEQ-A,LEQ-C,condition,battery
        std::string_view fields[7];
        std::size_t n = 0;
        // A plain comma split without quotes. A line with fewer than seven parts ends with n below
        // 7 and is rejected. Text after a seventh comma is left out of the fields.
        for (std::string_view rest = line; n < 7; ++n) {
            const std::size_t comma = rest.find(',');
            fields[n] = rest.substr(0, comma);
            if (comma == std::string_view::npos) {
                ++n;
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        if (n != 7 || fields[0].find(':') == std::string_view::npos || !parseFloat(fields[3], a) ||
            !parseFloat(fields[4], c)) {
            bad.add(lines.number(), "row not readable: " + std::string(line.substr(0, 80)));
            continue;
        }
        RawHour& h = f.raw;
        ++h.records;
        // The Leq fields are summed as energy, 10^(L/10), so 60 dB adds 1e6. Only levels above
        // zero are summed and counted, while `records` counts every readable line.
        if (a > 0) h.energyA += std::pow(10.0, a / 10.0), ++h.levelsA;
        if (c > 0) h.energyC += std::pow(10.0, c / 10.0), ++h.levelsC;
    }
}

// Checks the first four of six header lines, each by its label prefix, and fails the whole file
// when any of them is missing or badly formed.
ResultFile classifyRaw(ResultFile f, Lines& lines, std::vector<Problem>& problems) {
    std::string_view l[6];
    // Missing lines become empty views, so a short file fails the label checks instead of reading
    // past the end.
    for (auto& x : l)
        if (!lines.next(x)) x = {};
    // Returns the text after `key`, with any spaces and commas after it dropped. A line without
    // that prefix gives nothing.
    const auto after = [](std::string_view s,
                          std::string_view key) -> std::optional<std::string_view> {
        if (s.substr(0, key.size()) != key) return std::nullopt;
        s.remove_prefix(key.size());
        while (!s.empty() && (s.front() == ' ' || s.front() == ',')) s.remove_prefix(1);
        return s;
    };
    const auto title = after(l[0], "Session Name,");
    const auto serial = after(l[1], "Logger Serial Number,");
    const auto date = after(l[2], "Date,");
    const auto hour = after(l[3], "Hour,");
    unsigned h = 0;
    const auto day = date ? parseDate(*date) : std::nullopt;
    // The hour must be a whole number from 0 to 23, and the date must parse, or the file is marked
    // Unknown.
    if (!title || !serial || !day || !hour || !parseUnsigned(*hour, h) || h > 23) {
        problems.push_back({f.path, 0, "the header of this hourly level file is not readable"});
        f.kind = FileKind::Unknown;
        return f;
    }
    f.kind = FileKind::RawLevels;
    f.raw.title = *title;
    f.raw.serial = *serial;
    // The start of the hour the file covers, such as the date's midnight plus 14*3600 for hour 14.
    f.raw.hourStart = *day + Seconds{h} * 3600;
    return f;
}

}  // namespace

std::optional<Seconds> toSeconds(unsigned year, unsigned month, unsigned day, unsigned hour,
                                 unsigned minute, unsigned second) {
    platform::SystemTime st;
    st.year = static_cast<std::uint16_t>(year);
    st.month = static_cast<std::uint16_t>(month);
    st.day = static_cast<std::uint16_t>(day);
    st.hour = static_cast<std::uint16_t>(hour);
    st.minute = static_cast<std::uint16_t>(minute);
    st.second = static_cast<std::uint16_t>(second);
    platform::FileTime ft = 0;
    // The year check is made on the unsigned argument, so a year that the 16-bit casts would wrap
    // is refused rather than turned into another year.
    if (year > 30827 || !platform::systemTimeToFileTime(st, ft)) return std::nullopt;
    // Whole seconds on the FileTime epoch. formatTime reverses this by multiplying by the same
    // tick rate.
    return static_cast<Seconds>(ft / platform::kTicksPerSecond);
}

std::string formatTime(Seconds t, bool withSeconds) {
    platform::SystemTime st;
    // A negative time or a failed conversion is shown as "?" instead of a date.
    if (t < 0 || !platform::fileTimeToSystemTime(
                     static_cast<platform::FileTime>(t) * platform::kTicksPerSecond, st))
        return "?";
    char buf[40];
    if (withSeconds)
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04u %02u:%02u:%02u", st.day, st.month, st.year,
                      st.hour, st.minute, st.second);
    else
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04u %02u:%02u", st.day, st.month, st.year,
                      st.hour, st.minute);
    return buf;
}

std::string formatTenths(Tenths t) {
    // The tenth is appended to the time with seconds, so 432015 tenths after midnight shows as
    // that day's 12:00:01 followed by ".5".
    return formatTime(t / 10, true) + "." + std::to_string(t % 10);
}

// Takes the "dd/mm/yyyy" part of the formatted time. For an unconvertible time this is just "?".
std::string formatDate(Seconds t) { return formatTime(t, false).substr(0, 10); }

std::string describe(const Problem& p) {
    return p.line ? p.file + ":" + std::to_string(p.line) + ": " + p.message
                  : p.file + ": " + p.message;
}

// Every field must be wrapped in double quotes, with a comma after each except the last.
// "\"a\",\"b\"" gives {a, b}. A quote inside a field ends it early and the line then fails. A
// trailing comma ends the line without adding an empty field.
bool splitQuoted(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '"') return false;
        const std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        fields.push_back(line.substr(i + 1, close - i - 1));
        i = close + 1;
        if (i == line.size()) break;
        if (line[i] != ',') return false;
        ++i;  // a trailing comma ends the line
    }
    return !fields.empty();
}

std::optional<double> bandFrequency(std::string_view name) {
    double scale = 1;
    // Only titles ending in "kHz" or "Hz" with a positive number before them count. "2kHz" gives
    // 2000, "31.5Hz" gives 31.5, and "Hz" or "kHz" alone give nothing.
    if (name.size() > 3 && name.substr(name.size() - 3) == "kHz") {
        scale = 1000;
        name.remove_suffix(3);
    } else if (name.size() > 2 && name.substr(name.size() - 2) == "Hz") {
        name.remove_suffix(2);
    } else {
        return std::nullopt;
    }
    double f = 0;
    const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), f);
    if (ec != std::errc() || ptr != name.data() + name.size() || !(f > 0)) return std::nullopt;
    return f * scale;
}

ResultFile classifyFile(const std::string& path, std::string_view text,
                        std::vector<Problem>& problems) {
    ResultFile f;
    f.path = path;
    Lines lines(text);
    // Hourly level files are recognised by their first characters alone and follow their own
    // header rules.
    if (text.substr(0, 14) == "Session Name,,") return classifyRaw(std::move(f), lines, problems);
    std::string_view line;
    // A file whose first line is not the quoted logger line is returned without any problem, as
    // not a result file at all.
    if (!lines.next(line) || line.size() < 2 || line.front() != '"' || line.back() != '"' ||
        line.substr(1, kLoggerLine.size()) != kLoggerLine)
        return f;  // not a result file
    f.header.line1 = line.substr(1, line.size() - 2);
    std::string_view rest = std::string_view(f.header.line1).substr(kLoggerLine.size());
    std::vector<std::string_view> fields;
    std::string_view hl[kHeaderLines + 1];
    hl[0] = line;
    // Reads up to kHeaderLines more lines after the first. Fewer lines means the column line is
    // missing, which lines.number() detects below.
    for (std::size_t i = 1; i <= kHeaderLines && lines.next(hl[i]);) ++i;
    if (lines.number() <= kHeaderLines || !splitQuoted(hl[kHeaderLines], fields) ||
        fields.size() < 3 || fields[0] != "Date" || fields[1] != "Time") {
        problems.push_back({path, std::min<std::size_t>(lines.number(), kHeaderLines + 1),
                            "the header block or column line is not complete"});
        return f;
    }
    f.columns.assign(fields.begin(), fields.end());
    ResultHeader& h = f.header;
    // Searches the header lines between the first line and the column line for a key. The first
    // matching line wins.
    const auto take = [&](std::string_view key, std::string& out) {
        for (std::size_t i = 1; i < kHeaderLines; ++i)
            if (const auto v = headerValue(hl[i], key)) {
                out = *v;
                return true;
            }
        return false;
    };
    std::string interval, leqLength;
    take("Logger Serial Number", h.serial);
    take("Measurement Title", h.title);
    take("Frequency Weighting", h.frequencyWeighting);
    take("Time Averaging", h.timeAveraging);
    if (take("Measurement started at", h.startText)) h.start = parseHeaderTime(h.startText);
    if (take("Measurement stopped at", h.endText)) h.end = parseHeaderTime(h.endText);
    // Only a leading number is taken, so "15 min" and "15" both give 15.
    if (take("Statistical Interval", interval))
        std::sscanf(interval.c_str(), "%u", &h.statsMinutes);
    if (take("Short Term Leq Length", leqLength))
        std::sscanf(leqLength.c_str(), "%u", &h.leqSeconds);
    if (!h.start || !h.end)
        problems.push_back({path, 4, "the session start or end in the header is not readable"});

    const std::string& third = f.columns[2];
    // Event files are told apart by the first line's text and a "Duration" third column. The
    // threshold and minimum length are read from that text, and any other wording leaves the kind
    // Unknown.
    if (rest.substr(0, kEventsPrefix.size()) == kEventsPrefix && third == "Duration") {
        // " - Noise Events above 60 dB for 1 s or more"
        double db = 0, seconds = 0;
        const std::string detection(rest.substr(kEventsPrefix.size()));
        char tail[16] = {};
        if (std::sscanf(detection.c_str(), "%lf dB for %lf s or %15s", &db, &seconds, tail) == 3 &&
            std::string(tail) == "more") {
            f.kind = FileKind::Events;
            f.events.threshold = db, f.events.minSeconds = seconds;
        }
    } else if (rest.empty()) {
        // With nothing after the logger line, the third column title decides the kind. A band name
        // such as "63Hz" there marks an octave Leq file.
        if (third == "Leq")
            f.kind = FileKind::General;
        else if (third == "AP Leq")
            f.kind = FileKind::Leq;
        else if (bandFrequency(third))
            f.kind = FileKind::OctaveLeq;
    } else if (rest.substr(0, 3) == " - " && third == "Leq") {
        rest.remove_prefix(3);
        // Text ending in the band suffix gives a Band file and otherwise the shorter suffix is
        // tried for a Filtered file. The label is the text between " - " and the suffix, and it
        // must not be empty.
        const bool band = rest.size() > kBandSuffix.size() &&
                          rest.substr(rest.size() - kBandSuffix.size()) == kBandSuffix;
        const std::string_view suffix = band ? kBandSuffix : kFilterSuffix;
        if (rest.size() > suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix) {
            f.kind = band ? FileKind::Band : FileKind::Filtered;
            f.label = rest.substr(0, rest.size() - suffix.size());
        }
    }
    if (f.kind == FileKind::Unknown)
        problems.push_back({path, kHeaderLines + 1, "unknown kind of result file"});
    if ((f.kind == FileKind::Leq || f.kind == FileKind::OctaveLeq) && h.leqSeconds == 0)
        problems.push_back({path, 12, "the short Leq length in the header is not readable"});
    return f;
}

void readRows(ResultFile& file, std::string_view text, std::vector<Problem>& problems) {
    Lines lines(text);
    std::string_view skip;
    // Row readers start right after the header: six lines for hourly level files, and the header
    // block plus the column line for the others.
    const std::size_t headerLines = file.kind == FileKind::RawLevels ? 6 : kHeaderLines + 1;
    for (std::size_t i = 0; i < headerLines && lines.next(skip); ++i) {
    }
    BadRows bad(file.path, problems);
    // The switch handles every kind; an Unknown file gets no rows.
    switch (file.kind) {
        case FileKind::General:
        case FileKind::Band:
        case FileKind::Filtered:
            readStatRows(file, lines, bad);
            break;
        case FileKind::Leq:
        case FileKind::OctaveLeq:
            readLeqRows(file, lines, bad);
            break;
        case FileKind::RawLevels:
            readRawRows(file, lines, bad);
            break;
        case FileKind::Events:
            readEventRows(file, lines, bad);
            break;
        case FileKind::Unknown:
            break;
    }
}

std::optional<ResultFile> classifyPath(const std::string& path, std::vector<Problem>& problems) {
    int error = 0;
    platform::File file = platform::openForRead(path, &error);
    if (!file.valid()) {
        problems.push_back({path, 0, "cannot be opened (error " + std::to_string(error) + ")"});
        return std::nullopt;
    }
    // Classification needs only the header, so at most 4096 bytes are read. When the buffer is
    // full it is cut after its last LF. If that block holds no LF at all, the text becomes empty.
    std::string head(4096, '\0');
    head.resize(file.read(head.data(), head.size()));
    // The header block fits in 4 KiB; cut at the last line end so no line is half read.
    if (head.size() == 4096) head.resize(head.rfind('\n') + 1);
    return classifyFile(path, head, problems);
}

bool readRowsFromDisk(ResultFile& file, std::vector<Problem>& problems) {
    std::vector<char> bytes;
    int error = 0;
    // A Leq part holds at most 2^20 lines; 4 GiB is far above any file orv_cmd writes.
    constexpr std::uint64_t kLargest = 4ULL << 30;
    // Rows are read from the whole file, up to the size limit. A read failure is one whole-file
    // problem and leaves the file's rows untouched.
    if (platform::readRegularFile(file.path, bytes, kLargest, &error) != platform::ReadResult::Ok) {
        problems.push_back({file.path, 0, "cannot be read (error " + std::to_string(error) + ")"});
        return false;
    }
    readRows(file, std::string_view(bytes.data(), bytes.size()), problems);
    return true;
}

}  // namespace orv_report
