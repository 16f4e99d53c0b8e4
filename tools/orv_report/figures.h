// Every figure a report shows, computed from a session's result files. The pages and
// report.json are both written from these records and from nothing else, so a number on a
// page is always the number in report.json. Levels and percentages are kept rounded to one
// decimal, as they are printed; energy means are taken in power, never by averaging dB.
// Only an exact 0.0 is the writers' "no level": negative levels are levels.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "exclusions.h"
#include "result_files.h"
#include "sessions.h"

namespace orv_report {

struct Thresholds {
    double minCoverage = 75.0;  // percent of a period that data must cover
    double batteryLow = 11.5;   // volts
    double temperatureLow = -10.0, temperatureHigh = 50.0;  // degrees C
    double audioTolerance = 1.0;  // dB between audio-derived and logger hourly Leq
};

// Start hours of the assessment periods; the night runs to the next day's start.
struct Periods {
    unsigned day = 7, evening = 19, night = 23;
    unsigned dayHours() const { return evening - day; }
    unsigned eveningHours() const { return night - evening; }
    unsigned nightHours() const { return 24 - (night - day); }
};

struct Settings {
    Thresholds thresholds;
    Periods periods;
    std::vector<Exclusion> exclusions;
};

// Names of a session's quantities, with its weighting and intervals, as the pages print them.
struct Names {
    std::string leq = "Leq", lmax = "Lmax", l90 = "L90";  // "LAeq,1s", "LAFmax,1min", "LA90,1min"
    std::string unit = "dB";                              // "dB(A)"
    std::string leqDayEvening = "Leq,16h", leqNight = "Leq,8h";
    std::string backgroundInterval;  // T of LA90,T: "1min"
};

// A level over a period, with the share of the period that data cover.
struct Figure {
    std::optional<double> level;  // dB; none without data
    double coverage = 0;          // percent
    bool flagged = false;         // coverage below the minimum (Lden: any part flagged)
};

// The distribution of the general file's L90 per statistics interval over a period.
struct Background {
    std::size_t count = 0;         // intervals
    std::optional<double> median;  // dB
    std::optional<int> mode;       // the most frequent 1 dB class [mode, mode + 1), lowest on a tie
};

// Background with its histogram of 1 dB classes: counts[i] intervals in [lowest + i, + 1).
struct BackgroundHistogram {
    Background stats;
    int lowest = 0;
    std::vector<std::size_t> counts;
};

enum Period { kDay = 0, kEvening = 1, kNight = 2 };

// One assessment day: day, evening and the night that starts on it.
struct AssessmentDay {
    Seconds midnight = 0;
    Figure lday, levening, lnight, lden;
    Figure leqDayEvening, leqNight;  // LAeq,16h and LAeq,8h with the default periods
    std::array<Background, 3> background;
    std::optional<double> nightLmax;
    Seconds nightLmaxAt = 0;  // end of the interval that holds it
};

struct HourFigure {
    Seconds start = 0;
    Figure leq;
};

struct Tick {
    double at = 0;  // seconds (time axes) or dB (level axes)
    std::string label;
};

struct TimeRange {
    Seconds from = 0, to = 0;
};

// Ranges of one kind, merged where they touch; `count` counts the intervals behind them.
struct Ranges {
    std::vector<TimeRange> ranges;
    std::size_t count = 0;
};

// A column of a drawing: the energy mean of everything in [from, to).
struct Column {
    Seconds from = 0, to = 0;
    std::optional<double> leq, lmax, l90;
};

struct TimeAxis {
    Seconds from = 0, to = 0;
    std::vector<Tick> ticks;      // at = seconds
    std::vector<Tick> midnights;  // day marks, at = seconds
};

struct LevelAxis {
    double min = 0, max = 0;
    std::vector<Tick> ticks;
};

struct TimeHistory {
    std::string source;  // what the Leq line is drawn from
    TimeAxis x;
    LevelAxis y;
    std::vector<Column> columns;
};

// One calendar day's time history, 00-24, on the level axis of the session's.
struct DayChart {
    Seconds midnight = 0;
    TimeAxis x;
    std::vector<Column> columns;
};

// The zoomable chart's rows, at several levels of detail (see zoom_chart.h).
struct ZoomLevel {
    Seconds origin = 0, bucket = 0;  // bucket i covers [origin + i bucket, + bucket)
    std::size_t count = 0;
    std::string leq, leqMin, leqMax, lmax, l90;  // encoded tenths of dB; min/max empty at
                                                 // the rows' own length, lmax/l90 empty
                                                 // finer than the general interval
};
struct ZoomData {
    std::vector<ZoomLevel> levels;  // finest first; the last is the overview
    ZoomLevel general;              // the general rows' Lmax and L90 at their interval
};

struct Spectrum {
    std::string source, weighting;
    std::vector<std::string> bands;
    std::vector<std::optional<double>> leq, l90;  // per band; L90: median of the intervals
    LevelAxis y;
    // Band-by-time map: columns x bands, cells[column * bands + band].
    TimeAxis x;
    std::vector<Column> columns;  // only from/to are used
    std::vector<std::optional<double>> cells;
    LevelAxis colour;
};

struct FilteredChannel {
    std::string name, weighting, timeWeighting, passBand;  // passBand: "" when not known
    std::optional<double> leq, lmax, lpeak;
};

struct AudioHour {
    Seconds start = 0;
    double audioLeq = 0, loggerLeq = 0;
    double audioCoverage = 0, loggerCoverage = 0;  // percent of the hour
    std::optional<double> difference;              // audio - logger, when both cover alike
    bool flagged = false;
};

struct Quality {
    Ranges gaps, errors, overloads;
    double missingMinutes = 0, excludedMinutes = 0;
    std::optional<double> batteryMin;
    std::size_t batteryLowCount = 0;
    std::optional<Seconds> batteryLowFirst;
    std::optional<double> temperatureMin, temperatureMax;
    std::size_t temperatureOutCount = 0;
    std::vector<AudioHour> audio;
    std::optional<double> audioMaxDifference;  // largest |difference|
    std::size_t audioFlagged = 0;
    std::vector<std::string> flags;  // short names: gaps, errors, overload, battery, ...
};

// An exclusion as it concerns a session.
struct ExclusionUse {
    Exclusion exclusion;
    double insideMinutes = 0;  // of the session's time
};

// What the run record of the session's latest run says.
struct RunMeta {
    std::string record, version, started;  // empty without a run record
    std::vector<std::string> commandLine;
    std::optional<double> calibration, rangeMultiplier;
};

struct SessionReport {
    std::string name, id, layout;
    std::string serial, title, start, end, weighting, timeAveraging;
    unsigned statsMinutes = 0, leqSeconds = 0;
    Names names;
    std::vector<std::string> files, unusedFiles, earlierRunFiles, problems;
    RunMeta run;
    bool empty = true;                    // no rows at all
    Figure leq;                           // whole session
    Figure lday, levening, lnight, lden;  // whole session
    Figure leqDayEvening, leqNight;
    std::array<BackgroundHistogram, 3> background;  // whole session, per period
    std::vector<AssessmentDay> days;
    std::vector<HourFigure> hours;
    LevelAxis hourScale;  // the colour scale of the hourly Leq grid
    TimeHistory history;
    std::vector<DayChart> dayCharts;
    ZoomData zoom;
    std::vector<ExclusionUse> exclusions;
    std::optional<Spectrum> spectrum;
    std::string noSpectrum;  // why there is no spectrum where band files exist
    std::optional<FilteredChannel> filtered;
    Quality quality;
};

struct Report {
    std::string resultsDir;
    Settings settings;
    std::string written, version;          // when (UTC) and by which orv_report
    std::vector<std::string> commandLine;  // of orv_report
    std::string exclusionsFile;
    std::vector<SessionReport> sessions;
    std::vector<std::string> problems;     // input problems outside any session
    std::vector<std::string> unusedFiles;  // files of no session
};

// The figures of one session whose rows have been read. `problems` are the input problems
// of the session's files, shown on its page.
SessionReport analyseSession(const SessionFiles& files, const Settings& settings,
                             const std::vector<Problem>& problems);

// Lden of three period levels (EU Directive 2002/49/EC): each period's energy weighted by its
// hours, evening +5 dB, night +10 dB.
double lden(double lday, double levening, double lnight, const Periods& periods = {});

// Median and mode of levels (dB).
Background backgroundOf(std::vector<double> levels);

// Rounds to one decimal, as every figure is kept.
double round1(double x);
// The one text of a figure, on the pages and in report.json: "%.1f".
std::string formatFigure(double x);

}  // namespace orv_report
