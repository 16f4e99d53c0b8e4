/*
 * Tests the platform's conversions between calendar fields and ticks counted from 1601-01-01:
 * known instants, the top of the tick range, each field set just out of range, and the leap-year
 * rule. `make` builds the fields and `ticks` converts them, failing the test when a conversion is
 * refused.
 */
#include "platform/civil_time.h"

#include <gtest/gtest.h>

namespace {

using platform::FileTime;
using platform::SystemTime;

SystemTime make(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h = 0,
                std::uint16_t mi = 0, std::uint16_t s = 0, std::uint16_t ms = 0) {
    // The third field, the day of week, is left at 0 because conversion into ticks ignores it, as
    // a case below checks.
    return SystemTime{y, mo, 0, d, h, mi, s, ms};
}

FileTime ticks(const SystemTime& t) {
    FileTime f = 0;
    EXPECT_TRUE(platform::systemTimeToFileTime(t, f));
    return f;
}

TEST(CivilTime, KnownInstantsAndTheEndOfTheRange) {
    EXPECT_EQ(ticks(make(1601, 1, 1)), 0U);
    // The Unix epoch is 11644473600 s after 1601-01-01.
    EXPECT_EQ(ticks(make(1970, 1, 1)), 11644473600ULL * platform::kTicksPerSecond);
    EXPECT_EQ(ticks(make(1601, 1, 1, 0, 0, 0, 1)), 10000U);
    // One millisecond before midnight, so the two differ by 10000 ticks.
    EXPECT_EQ(ticks(make(1601, 1, 2)) - ticks(make(1601, 1, 1, 23, 59, 59, 999)), 10000U);
    // 2024 is a leap year, so February 28 to March 1 spans two days.
    EXPECT_EQ(ticks(make(2024, 3, 1)) - ticks(make(2024, 2, 28)),
              2 * 86400 * platform::kTicksPerSecond);
    SystemTime last;
    // 2^63 - 1 is the largest tick count accepted and lands in the year 30828; 2^63 and above
    // fail.
    EXPECT_TRUE(platform::fileTimeToSystemTime((1ULL << 63) - 1, last));
    EXPECT_EQ(last.year, 30828);
    EXPECT_FALSE(platform::fileTimeToSystemTime(1ULL << 63, last));
    EXPECT_FALSE(platform::fileTimeToSystemTime(~0ULL, last));
}

TEST(CivilTime, EveryInvalidFieldFails) {
    const SystemTime good = make(2020, 4, 30, 23, 59, 59, 999);
    struct Case {
        // A pointer to a member lets one loop set any field of a copy of `good`.
        std::uint16_t SystemTime::*field;
        std::uint16_t value;
        bool valid;
    };
    // Every field of `good` is at its largest valid value, so each failing case sets one field
    // just past its limit.
    const Case cases[] = {
        {&SystemTime::month, 0, false},    {&SystemTime::month, 13, false},
        {&SystemTime::day, 0, false},      {&SystemTime::day, 31, false},  // April has 30
        {&SystemTime::hour, 24, false},    {&SystemTime::minute, 60, false},
        {&SystemTime::second, 60, false},  {&SystemTime::milliseconds, 1000, false},
        {&SystemTime::year, 1600, false},  {&SystemTime::year, 30828, false},
        {&SystemTime::dayOfWeek, 6, true},  // ignored on the way in
        {&SystemTime::year, 30827, true},
    };
    for (const Case& c : cases) {
        SystemTime t = good;
        t.*c.field = c.value;
        FileTime out = 0;
        EXPECT_EQ(platform::systemTimeToFileTime(t, out), c.valid) << c.value;
    }
    // February 29 only in leap years: every 4th, not every 100th, but every 400th.
    for (const auto& [year, leap] :
         {std::pair{2024, true}, {2000, true}, {1900, false}, {2100, false}, {2023, false}}) {
        FileTime out = 0;
        EXPECT_EQ(platform::isLeapYear(year), leap) << year;
        EXPECT_EQ(
            platform::systemTimeToFileTime(make(static_cast<std::uint16_t>(year), 2, 29), out),
            leap)
            << year;
    }
}

}  // namespace
