/*
 * Tests the edge cases of two settings helpers. configurePercentiles sorts the given values
 * ascending into the settings, keeps repeats, and refuses an empty list. isIntervalBoundary tests
 * whether a minute falls on an interval.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orv::ProcessingSettings;

// The order and the message of -p are the command line's tests; here the edges.
TEST(Percentiles, EqualValuesKeptEmptyListRefusedNaNCannotHangTheSort) {
    ProcessingSettings s;
    std::string out;
    platform::Console console(&out);
    const float equal[] = {50, 50, 10};
    EXPECT_EQ(orv::configurePercentiles(s, equal, 3, console), 1);
    EXPECT_EQ(s.percentiles, (std::vector<float>{10, 50, 50}));
    // The output is cleared so the next check sees only what the empty call prints: it is refused
    // without a message and leaves no percentiles.
    out.clear();
    EXPECT_EQ(orv::configurePercentiles(s, equal, 0, console), 0);
    EXPECT_EQ(s.percentileCount(), 0U);
    EXPECT_EQ(out, "");

    // NaN compares false with everything, yet the call returns with 10 and 50 first and NaN placed
    // last.
    const float withNan[] = {50, NAN, 10};
    EXPECT_EQ(orv::configurePercentiles(s, withNan, 3, console), 1);
    EXPECT_EQ(s.percentiles[0], 10.0F);
    EXPECT_EQ(s.percentiles[1], 50.0F);
    EXPECT_TRUE(std::isnan(s.percentiles[2]));
    EXPECT_FALSE(orv::isSortedAscending(withNan, 3));
    // A single value counts as sorted.
    EXPECT_TRUE(orv::isSortedAscending(equal + 2, 1));
}

TEST(Intervals, Boundaries) {
    // {minute, interval, boundary}: interval 0 (60 minutes) has its boundary at 0 only.
    for (const auto& [value, interval, boundary] : {std::tuple{45, 15, 1},
                                                    {50, 15, 0},
                                                    {0, 15, 1},
                                                    {0, 0, 1},
                                                    {30, 0, 0},
                                                    {56, 4, 1},
                                                    {58, 4, 0}}) {
        // Each expected boundary is a multiple of its interval: 56 is a multiple of 4 and is a
        // boundary, while 58 is not.
        EXPECT_EQ(orv::isIntervalBoundary(static_cast<std::uint16_t>(value),
                                          static_cast<std::uint16_t>(interval)),
                  boundary)
            << value << " " << interval;
    }
}

}  // namespace
