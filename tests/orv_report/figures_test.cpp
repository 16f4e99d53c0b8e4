// The figures of a session from generated result files with known levels: period figures for
// several countries' period hours against energy sums over the rows, period boundaries at
// 07, 19, 23 and midnight, coverage of sessions that start and end inside a period, the
// background level, exclusions, quality flags, the audio-against-logger check, drawing
// columns averaged by energy, and the spectrum with negative band levels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "generated_results.h"
#include "orv_report/exclusions.h"
#include "orv_report/figures.h"

namespace orv_report {
namespace {

using namespace report_test;

ResultFile fromText(const std::string& text) {
    std::vector<Problem> problems;
    ResultFile f = classifyFile("f.csv", text, problems);
    readRows(f, text, problems);
    EXPECT_TRUE(problems.empty()) << describe(problems.front());
    return f;
}

// A session of a general file with rows every `minutes`, level by end time (Lmax 10 dB
// above), then `fill` for anything else.
template <typename Level, typename Fill = void (*)(Row&)>
SessionFiles generalSession(
    const Header& h, Seconds firstEnd, Level level, Fill fill = [](Row&) {}) {
    std::vector<Row> rows;
    for (Seconds t = firstEnd; t <= h.end; t += h.statsMinutes * 60) {
        Row r{t};
        r.leq = level(t);
        r.lmax = r.leq + 10;
        fill(r);
        rows.push_back(r);
    }
    SessionFiles s;
    s.name = s.id = "S";
    s.general = fromText(statFile(StatKind::General, "", h, rows));
    return s;
}

SessionFiles leqSession(const Header& h, Seconds step, double (*level)(Seconds)) {
    SessionFiles s;
    s.name = s.id = "S";
    Header lh = h;
    lh.leqLength = std::to_string(step) + " sec";
    s.leq.push_back(fromText(leqFile(lh, {}, leqRows(h.start, h.end, step, level))));
    return s;
}

void expectFigure(const Figure& f, std::optional<double> level, double coverage, bool flagged) {
    EXPECT_EQ(f.level, level);
    EXPECT_DOUBLE_EQ(f.coverage, coverage);
    EXPECT_EQ(f.flagged, flagged);
}

const Settings kSettings;

double energyOf(double db) { return std::pow(10.0, db / 10.0); }
double decibelOf(double energy) { return 10.0 * std::log10(energy); }

TEST(AssessmentPeriods, EachCountrysPeriodsAgainstTheRows) {
    // Two whole days of 1-minute intervals; hours alternate between about 40 and 70 dB, so an
    // hour counted in the wrong period shows. Every figure is checked against energy means
    // of the rows taken here, by the start of each row's interval.
    Header h;
    h.start = at(0, 0), h.end = at(2, 0), h.statsMinutes = 1;
    const auto level = [](Seconds end) {
        const Seconds t = end - 60 - day0();
        return 40.0 + 30.0 * (t / 3600 % 2) + static_cast<double>(t / 3600 % 24) / 10;
    };
    const SessionFiles s = generalSession(h, at(0, 0, 1), level);
    const auto mean = [&](std::vector<std::pair<Seconds, Seconds>> spans) {
        double e = 0, n = 0;
        for (const auto& [from, to] : spans)
            for (Seconds t = std::max(from, h.start); t < std::min(to, h.end); t += 60)
                e += energyOf(level(t + 60)), ++n;
        return decibelOf(e / n);
    };
    for (const Periods p : {Periods{7, 19, 23}, Periods{6, 18, 22}, Periods{7, 19, 22}}) {
        SCOPED_TRACE(p.day * 10000 + p.evening * 100 + p.night);
        Settings settings;
        settings.periods = p;
        const SessionReport r = analyseSession(s, settings, {});
        ASSERT_EQ(r.days.size(), 3U);  // 04/03 holds the night that ends on 05/03
        const Seconds d = at(0, 0), hour = 3600;
        const Seconds dS = d + p.day * hour, eS = d + p.evening * hour, nS = d + p.night * hour;
        const double ld = mean({{dS, eS}}), le = mean({{eS, nS}}), ln = mean({{nS, dS + 86400}});
        const double lden =
            decibelOf((p.dayHours() * energyOf(ld) + p.eveningHours() * energyOf(le + 5) +
                       p.nightHours() * energyOf(ln + 10)) /
                      24);
        const AssessmentDay& day = r.days[1];
        expectFigure(day.lday, round1(ld), 100, false);
        expectFigure(day.levening, round1(le), 100, false);
        expectFigure(day.lnight, round1(ln), 100, false);
        expectFigure(day.lden, round1(lden), 100, false);
        expectFigure(day.leqDayEvening, round1(mean({{dS, nS}})), 100, false);
        expectFigure(day.leqNight, round1(ln), 100, false);
        expectFigure(r.days[0].lnight, round1(mean({{d, dS}})),
                     round1(100.0 * p.day / p.nightHours()), false);
        // The whole session: each period over both days.
        expectFigure(r.lday, round1(mean({{dS, eS}, {dS + 86400, eS + 86400}})), 100, false);
        expectFigure(r.leqDayEvening, round1(mean({{dS, nS}, {dS + 86400, nS + 86400}})), 100,
                     false);
        EXPECT_EQ(r.names.leqDayEvening, "LAeq," + std::to_string(p.night - p.day) + "h");
        EXPECT_EQ(r.names.leqNight, "LAeq," + std::to_string(p.nightHours()) + "h");
    }
}

TEST(AssessmentPeriods, BoundariesAt07_19_23AndMidnight) {
    // 1-minute intervals of 40 dB from 06:00 to 08:00 the next day; the interval ending at T
    // reads 90 dB and the one after it 80 dB. An interval stamped T lies before T.
    struct Case {
        int day, hour;
        // (period figure, expected level) pairs
        std::vector<std::pair<const Figure* (*)(const SessionReport&), double>> expect;
    };
    const auto night0 = [](const SessionReport& r) { return &r.days[0].lnight; };
    const auto day1 = [](const SessionReport& r) { return &r.days[1].lday; };
    const auto evening1 = [](const SessionReport& r) { return &r.days[1].levening; };
    const auto night1 = [](const SessionReport& r) { return &r.days[1].lnight; };
    const auto hour23 = [](const SessionReport& r) { return &r.hours[17].leq; };  // 05/03 23:00
    const auto hour00 = [](const SessionReport& r) { return &r.hours[18].leq; };  // 06/03 00:00
    const std::vector<Case> cases = {
        {0, 7, {{night0, 72.2}, {day1, 51.7}}},
        {0, 19, {{day1, 61.5}, {evening1, 56.3}}},
        {0, 23, {{evening1, 66.2}, {night1, 53.4}}},
        {1, 0, {{night1, 63.6}, {hour23, 72.2}, {hour00, 62.2}}},
    };
    Header h;
    h.start = at(0, 6), h.end = at(1, 8), h.statsMinutes = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const Seconds t = at(c.day, c.hour);
        const SessionReport r =
            analyseSession(generalSession(h, at(0, 6, 1),
                                          [&](Seconds end) {
                                              return end == t ? 90.0 : end == t + 60 ? 80.0 : 40.0;
                                          }),
                           kSettings, {});
        ASSERT_EQ(r.days.size(), 3U);
        for (const auto& [figure, level] : c.expect) EXPECT_EQ(figure(r)->level, level);
        if (c.day == 1) {  // the loudest minute of the night is the one ending at midnight
            EXPECT_EQ(r.days[1].nightLmax, 100.0);
            EXPECT_EQ(r.days[1].nightLmaxAt, t);
        }
    }
}

TEST(AssessmentPeriods, SessionStartingAndEndingInsidePeriods) {
    // 15-minute intervals from 12:58:30 to 20:10: the first interval counts its 90 s, the
    // 10 minutes after 20:00 never closed an interval and are not missing data.
    Header h;
    h.start = at(0, 12, 58, 30), h.end = at(0, 20, 10);
    const SessionReport r =
        analyseSession(generalSession(h, at(0, 13), [](Seconds) { return 50.0; }), kSettings, {});
    ASSERT_EQ(r.days.size(), 1U);
    expectFigure(r.days[0].lday, 50.0, 50.2, true);      // 6:01:30 of 12 h
    expectFigure(r.days[0].levening, 50.0, 25.0, true);  // 1 h of 4 h
    expectFigure(r.lday, 50.0, 100, false);              // all the day time the session had
    expectFigure(r.levening, 50.0, 85.7, false);         // 60 of the 70 minutes
    expectFigure(r.lnight, std::nullopt, 0, true);
    expectFigure(r.leq, 50.0, 97.7, false);
    EXPECT_DOUBLE_EQ(r.hours[0].leq.coverage, 2.5);
    EXPECT_EQ(r.quality.gaps.count, 0U);
}

TEST(DataQuality, GapsErrorsOverloadsBatteryTemperature) {
    Header h;  // 12:00-14:00, 15-minute intervals
    std::vector<Row> rows;
    for (Seconds t = at(0, 12, 15); t <= h.end; t += 900) rows.push_back({t});
    rows[1].leq = 0;                              // 12:30: no level
    rows[3].errors = true, rows[3].overload = 1;  // 13:00
    rows[4].overload = 1;                         // 13:15
    rows.erase(rows.begin() + 5);                 // 13:30 missing
    rows[5].battery = 11.2;                       // 13:45
    rows[6].temperature = 55;                     // 14:00
    SessionFiles s;
    s.general = fromText(statFile(StatKind::General, "", h, rows));
    const SessionReport r = analyseSession(s, kSettings, {});
    const Quality& q = r.quality;
    ASSERT_EQ(q.gaps.ranges.size(), 2U);
    EXPECT_EQ(q.gaps.ranges[0].from, at(0, 12, 15));
    EXPECT_EQ(q.gaps.ranges[1].to, at(0, 13, 30));
    EXPECT_DOUBLE_EQ(q.missingMinutes, 30.0);
    ASSERT_EQ(q.errors.ranges.size(), 1U);
    EXPECT_EQ(q.errors.ranges[0].from, at(0, 12, 45));
    ASSERT_EQ(q.overloads.ranges.size(), 1U);
    EXPECT_EQ(q.overloads.ranges[0].to, at(0, 13, 15));
    EXPECT_EQ(q.batteryMin, 11.2);
    EXPECT_EQ(q.batteryLowCount, 1U);
    EXPECT_EQ(q.batteryLowFirst, at(0, 13, 45));
    EXPECT_EQ(q.temperatureMax, 55.0);
    EXPECT_EQ(q.temperatureOutCount, 1U);
    EXPECT_EQ(q.flags,
              (std::vector<std::string>{"gaps", "errors", "overload", "battery", "temperature"}));
    expectFigure(r.leq, 50.0, 75.0, false);
}

TEST(DataQuality, AudioAgainstLoggerPerHour) {
    Header h;  // 12:00-13:30: the file of hour 13 must not stretch the session to 14:00
    h.end = at(0, 13, 30);
    SessionFiles s = leqSession(h, 1, [](Seconds) { return 60.0; });
    const auto raw = [](Seconds hour, std::size_t n, double level) {
        return fromText(rawFile("Site", "TL40217", hour, std::vector<double>(n, level)));
    };
    s.raw = {raw(at(0, 12), 36000, 61.2), raw(at(0, 13), 600, 60.0)};
    const SessionReport r = analyseSession(s, kSettings, {});
    const Quality& q = r.quality;
    ASSERT_EQ(q.audio.size(), 2U);
    EXPECT_EQ(q.audio[0].difference, 1.2);  // a calibration 1.2 dB off shows here
    EXPECT_TRUE(q.audio[0].flagged);
    EXPECT_DOUBLE_EQ(q.audio[0].loggerLeq, 60.0);
    EXPECT_FALSE(q.audio[1].difference);  // ten minutes of audio against a whole hour
    EXPECT_DOUBLE_EQ(q.audio[1].audioCoverage, 1.7);
    EXPECT_EQ(q.audioFlagged, 1U);
    EXPECT_EQ(q.flags, std::vector<std::string>{"audio"});
}

TEST(TimeHistory, ColumnsAreEnergyMeans) {
    // 2000 s of 1-s Leqs alternating 50 and 70 dB are drawn in 1000 columns of 2 s: each
    // column is 67.0 dB, the energy mean, never 60 (dB averaged) or a picked sample.
    Header h;
    h.start = at(0, 12), h.end = at(0, 12, 33, 20), h.statsMinutes = 1;
    SessionFiles s = leqSession(h, 1, [](Seconds t) { return t % 2 ? 50.0 : 70.0; });
    std::vector<Row> rows;
    for (Seconds t = at(0, 12, 1); t <= h.end; t += 60)
        rows.push_back({t, 67, 80 + static_cast<double>((t / 60) % 5)});
    s.general = fromText(statFile(StatKind::General, "", h, rows));
    const SessionReport r = analyseSession(s, kSettings, {});
    const TimeHistory& th = r.history;
    ASSERT_EQ(th.columns.size(), 1000U);
    for (const Column& c : th.columns) {
        ASSERT_EQ(c.to - c.from, 2);
        EXPECT_EQ(c.leq, 67.0);
        const Seconds intervalEnd = (c.from / 60 + 1) * 60;
        if (intervalEnd <= h.end) {
            EXPECT_EQ(c.lmax, 80 + static_cast<double>((intervalEnd / 60) % 5));
        }
    }
    EXPECT_EQ(th.x.ticks.front().label, "12:00");
    EXPECT_EQ(th.y.min, 40.0);
    EXPECT_EQ(th.y.max, 90.0);
}

TEST(Spectrum, BandsFromBandFilesOrOctaveLeq) {
    Header h;  // 12:00-13:00, 15-minute blocks
    h.end = at(0, 13);
    const std::vector<std::string> names = {"8Hz", "16Hz", "31.5Hz"};
    SessionFiles s;
    for (std::size_t b = 0; b < names.size(); ++b) {
        std::vector<Row> rows;
        for (int i = 0; i < 4; ++i) {
            Row r{at(0, 12, 15 * (i + 1), 0)};
            r.leq = (i % 2 ? 70.0 : 50.0) + static_cast<double>(b);
            r.l90 = 40 + 2 * i;
            rows.push_back(r);
        }
        s.bands.push_back(fromText(statFile(StatKind::Band, names[b], h, rows)));
        if (b == 0) s.filtered = fromText(statFile(StatKind::Filtered, "LPF", h, rows));
    }
    SessionReport r = analyseSession(s, kSettings, {});
    ASSERT_TRUE(r.spectrum);
    EXPECT_EQ(r.spectrum->bands, names);
    EXPECT_EQ(r.spectrum->leq, (std::vector<std::optional<double>>{67.0, 68.0, 69.0}));
    EXPECT_EQ(r.spectrum->l90, (std::vector<std::optional<double>>{43.0, 43.0, 43.0}));  // median
    ASSERT_EQ(r.spectrum->columns.size(), 4U);
    EXPECT_EQ(r.spectrum->cells[1 * 3 + 2], 72.0);  // second block, third band
    ASSERT_TRUE(r.filtered);
    EXPECT_EQ(r.filtered->leq, 67.0);
    EXPECT_EQ(r.filtered->lpeak, 80.0);

    // An octave Leq file is finer than the blocks and is used for the band Leq; a filtered
    // channel's level after the bands is not a band.
    Header lh = h;
    lh.leqLength = "60 sec";
    std::vector<LeqLine> rows;
    for (Seconds t = at(0, 12, 1); t <= h.end; t += 60)
        rows.push_back({t, {50, t % 120 ? 50.0 : 70.0, 60, 99}});
    s.octaveLeq.push_back(fromText(leqFile(lh, names, rows)));
    r = analyseSession(s, kSettings, {});
    EXPECT_EQ(r.spectrum->leq, (std::vector<std::optional<double>>{50.0, 67.0, 60.0}));
    EXPECT_EQ(r.spectrum->columns.size(), 60U);
}

TEST(Background, MedianAndModeOfTheIntervalL90PerPeriod) {
    // 15-minute intervals from 07:00 to 07:00; per period the L90 cycles through four values,
    // so median and mode are known. 0.0 is "no level" and counts nowhere.
    struct Expected {
        std::vector<double> l90;
        std::size_t count;
        double median;
        int mode;
    };
    const std::array<Expected, 3> expected = {{
        {{44.2, 45.9, 45.1, 52.0}, 48, 45.5, 45},
        {{38.0, 39.6, 39.4, 38.8}, 16, 39.1, 38},  // classes 38 and 39 tie: the lower wins
        {{30.3, 0.0, 31.7, 30.9}, 24, 30.9, 30},
    }};
    Header h;
    h.start = at(0, 7), h.end = at(1, 7);
    std::array<std::size_t, 3> seen{};
    const SessionFiles s = generalSession(
        h, at(0, 7, 15), [](Seconds) { return 50.0; },
        [&](Row& r) {
            const Seconds hour = (r.end - 1 - day0()) / 3600 % 24;
            const int k = hour >= 7 && hour < 19 ? 0 : hour >= 19 && hour < 23 ? 1 : 2;
            r.l90 = expected[k].l90[seen[k]++ % 4];
        });
    const SessionReport r = analyseSession(s, kSettings, {});
    ASSERT_EQ(r.days.size(), 1U);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        for (const Background& b : {r.days[0].background[k], r.background[k].stats}) {
            EXPECT_EQ(b.count, expected[k].count);
            EXPECT_EQ(b.median, expected[k].median);
            EXPECT_EQ(b.mode, expected[k].mode);
        }
    }
    EXPECT_EQ(r.background[kDay].lowest, 44);
    EXPECT_EQ(r.background[kDay].counts, (std::vector<std::size_t>{12, 24, 0, 0, 0, 0, 0, 0, 12}));
    EXPECT_EQ(r.names.l90, "LA90,15min");
}

TEST(Exclusions, LeftOutOfEveryFigureAndCountedAsNotCovered) {
    // 1-s Leqs and 1-minute intervals of 50 dB from 07:00 to 19:00, 70 dB from 10:00 to 12:00.
    // Excluding 09:59:30-12:00 leaves 50 dB over 83.3 % of the day; the interval 09:59-10:00
    // that the exclusion touches is left out whole.
    Header h;
    h.start = at(0, 7), h.end = at(0, 19), h.statsMinutes = 1;
    const auto level = [](Seconds t) { return t > at(0, 10) && t <= at(0, 12) ? 70.0 : 50.0; };
    SessionFiles s = leqSession(h, 1, level);
    s.general = generalSession(h, at(0, 7, 1), level).general;
    Settings settings;
    expectFigure(analyseSession(s, settings, {}).lday,
                 round1(decibelOf((10 * energyOf(50) + 2 * energyOf(70)) / 12)), 100, false);
    settings.exclusions = {{at(0, 9, 59, 30), at(0, 12), "rain"}, {at(1, 9), at(1, 10), "moved"}};
    const SessionReport r = analyseSession(s, settings, {});
    expectFigure(r.lday, 50.0, 83.3, false);
    expectFigure(r.days[0].lday, 50.0, 83.3, false);
    expectFigure(r.leq, 50.0, 83.3, false);
    EXPECT_EQ(r.background[kDay].stats.count, 720U - 121U);
    EXPECT_DOUBLE_EQ(r.quality.excludedMinutes, 120.5);
    EXPECT_EQ(r.quality.gaps.count, 0U);  // excluded is not missing
    ASSERT_EQ(r.exclusions.size(), 2U);
    EXPECT_DOUBLE_EQ(r.exclusions[0].insideMinutes, 120.5);
    EXPECT_DOUBLE_EQ(r.exclusions[1].insideMinutes, 0);  // listed as outside the session
}

TEST(Exclusions, FileLinesAndTheirMessages) {
    const std::string text =
        "\xEF\xBB\xBFstart,end,reason\r\n"
        "2024-03-05 10:00:00,2024-03-05 12:00:00,rain, heavy\r\n"
        "# the logger was moved\r\n\r\n"
        "2024-03-05 13:00,2024-03-05 14:00:00,x\r\n"
        "2024-03-05 15:00:00,2024-03-05 14:00:00,x\r\n"
        "2024-03-05 15:00:00\r\n"
        "2024-02-30 10:00:00,2024-03-01 00:00:00,x\r\n";
    std::vector<Problem> problems;
    const std::vector<Exclusion> e = parseExclusions("ex.csv", text, problems);
    ASSERT_EQ(e.size(), 1U);
    EXPECT_EQ(e[0].from, at(0, 10));
    EXPECT_EQ(e[0].reason, "rain, heavy");
    std::vector<std::string> messages;
    for (const Problem& p : problems) messages.push_back(describe(p));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "ex.csv:5: times must read YYYY-MM-DD HH:MM:SS",
                            "ex.csv:6: the end is not after the start",
                            "ex.csv:7: expected start,end,reason",
                            "ex.csv:8: times must read YYYY-MM-DD HH:MM:SS",
                        }));
}

TEST(Spectrum, NegativeBandLevelsCountAndBandFilesWithoutRowsGiveNone) {
    // A quiet site's low bands read below 0 dB: only an exact 0.0 is "no level".
    Header h;  // 12:00-13:00, 15-minute blocks
    h.end = at(0, 13);
    std::vector<Row> rows;
    for (int i = 0; i < 4; ++i) {
        Row r{at(0, 12, 15 * (i + 1))};
        r.leq = i % 2 ? -10.0 : 10.0;
        r.l90 = i == 3 ? 0.0 : -20.0 + 2 * i;
        rows.push_back(r);
    }
    SessionFiles s;
    s.bands.push_back(fromText(statFile(StatKind::Band, "6.3Hz", h, rows)));
    SessionReport r = analyseSession(s, kSettings, {});
    ASSERT_TRUE(r.spectrum);
    EXPECT_EQ(r.spectrum->leq[0], round1(decibelOf((energyOf(10) + energyOf(-10)) / 2)));
    EXPECT_EQ(r.spectrum->l90[0], -18.0);  // the median of -20, -18 and -16
    // Band files that hold no rows (no audio was analysed): no spectrum, and a line why.
    s.bands = {fromText(statFile(StatKind::Band, "6.3Hz", h, {}))};
    s.general = fromText(statFile(StatKind::General, "", h, {{at(0, 12, 15)}}));
    r = analyseSession(s, kSettings, {});
    EXPECT_FALSE(r.spectrum);
    EXPECT_NE(r.noSpectrum.find("no audio"), std::string::npos);
}

}  // namespace
}  // namespace orv_report
