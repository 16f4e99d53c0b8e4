// Our civil-time code against the Windows calls it stands in for: the same ticks, the same
// fields back (day of week included), and failure in exactly the same places.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/civil_time.h"

namespace {

using platform::FileTime;
using platform::SystemTime;

SYSTEMTIME toWin(const SystemTime& t) {
    return SYSTEMTIME{t.year, t.month,  t.dayOfWeek, t.day,
                      t.hour, t.minute, t.second,    t.milliseconds};
}
FILETIME toWin(FileTime t) {
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFU), static_cast<DWORD>(t >> 32)};
}
FileTime fromWin(const FILETIME& t) { return (FileTime{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

bool underWine() {
    return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Fields that Windows refuses but Wine (8.0) converts: February 29 of a common year and the
// year 30828. Under Wine these keep the Windows answer (failure), which the portable
// civil-time tests check.
bool wineAcceptsWhereWindowsFails(const SystemTime& t) {
    return (t.month == 2 && t.day == 29 && !platform::isLeapYear(t.year)) || t.year == 30828;
}

// Both conversions of `t` to ticks agree: both fail, or both give the same value.
void expectSameTicks(const SystemTime& t) {
    FileTime ours = 0;
    const bool ok = platform::systemTimeToFileTime(t, ours);
    const SYSTEMTIME in = toWin(t);
    FILETIME theirs{};
    bool winOk = ::SystemTimeToFileTime(&in, &theirs) != 0;
    if (winOk && underWine() && wineAcceptsWhereWindowsFails(t)) winOk = false;
    ASSERT_EQ(ok, winOk) << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":"
                         << t.minute << ":" << t.second << "." << t.milliseconds;
    if (ok) {
        EXPECT_EQ(ours, fromWin(theirs)) << t.year << "-" << t.month << "-" << t.day;
    }
}

// Both conversions of `ticks` to fields agree, including the day of week.
void expectSameFields(FileTime ticks) {
    SystemTime ours;
    const bool ok = platform::fileTimeToSystemTime(ticks, ours);
    const FILETIME in = toWin(ticks);
    SYSTEMTIME theirs{};
    const bool winOk = ::FileTimeToSystemTime(&in, &theirs) != 0;
    ASSERT_EQ(ok, winOk) << ticks;
    if (!ok) return;
    const SYSTEMTIME mine = toWin(ours);
    EXPECT_EQ(std::memcmp(&mine, &theirs, sizeof mine), 0) << ticks;
}

TEST(CivilTimeAgainstWindows, ValidAndInvalidFieldsGiveTheSameTicks) {
    const SystemTime good{2020, 4, 0, 30, 23, 59, 59, 999};
    // Each field at and just past its limits; the rest stay valid.
    struct Case {
        std::uint16_t SystemTime::*field;
        std::uint16_t values[6];
    };
    const Case cases[] = {
        {&SystemTime::year, {1600, 1601, 1602, 30826, 30827, 30828}},
        {&SystemTime::month, {0, 1, 2, 12, 13, 65535}},
        {&SystemTime::day, {0, 1, 29, 30, 31, 32}},
        {&SystemTime::hour, {0, 1, 22, 23, 24, 65535}},
        {&SystemTime::minute, {0, 1, 58, 59, 60, 61}},
        {&SystemTime::second, {0, 1, 58, 59, 60, 61}},
        {&SystemTime::milliseconds, {0, 1, 998, 999, 1000, 65535}},
        {&SystemTime::dayOfWeek, {0, 3, 6, 7, 100, 65535}},
    };
    for (const Case& c : cases) {
        for (std::uint16_t v : c.values) {
            SystemTime t = good;
            t.*c.field = v;
            expectSameTicks(t);
        }
    }
    // The last day of every month in leap and common years of the leap-rule edges.
    for (std::uint16_t year : {1601, 1700, 1900, 2000, 2023, 2024, 2100, 2400, 30827}) {
        for (std::uint16_t month = 1; month <= 12; ++month) {
            for (std::uint16_t day : {28, 29, 30, 31, 32}) {
                expectSameTicks(SystemTime{year, month, 0, day, 12, 0, 0, 0});
            }
        }
    }
}

TEST(CivilTimeAgainstWindows, TicksOverTheWholeRangeGiveTheSameFields) {
    // A walk over 1601 .. 30828 with a step that is not a whole number of days, hours or
    // milliseconds, so every field takes many values; then the ends of the range.
    const FileTime step = 13ULL * 86400 * platform::kTicksPerSecond + 3'723'456'789ULL;
    for (FileTime t = 0; t < (1ULL << 63) - step; t += step) expectSameFields(t);
    for (FileTime t : {FileTime{0}, FileTime{1}, FileTime{9'999}, FileTime{10'000},
                       (1ULL << 63) - 1, 1ULL << 63, (1ULL << 63) + 1, ~0ULL}) {
        expectSameFields(t);
    }
    for (const auto& [a, b] : {std::pair<FileTime, FileTime>{1, 2},
                               {2, 2},
                               {3, 2},
                               {0, ~0ULL},
                               {~0ULL, 0},
                               {1ULL << 32, (1ULL << 32) - 1}}) {
        const FILETIME wa = toWin(a);
        const FILETIME wb = toWin(b);
        EXPECT_EQ(platform::compareFileTime(a, b), ::CompareFileTime(&wa, &wb)) << a << " " << b;
    }
}

}  // namespace
