// Periods the consultant leaves out (rain, wind, the logger being moved): a CSV file of
// "start,end,reason" lines with times "YYYY-MM-DD HH:MM:SS" in the logger's local time. Every
// figure is computed without them; excluded time counts as not covered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result_files.h"

namespace orv_report {

struct Exclusion {
    Seconds from = 0, to = 0;
    std::string reason;
};

// Reads an exclusions file's text. A header line "start,end,reason", blank lines and lines
// beginning with '#' are skipped. Any other line that is not a valid exclusion (end after
// start) is a problem "name:line: message"; the caller then writes nothing.
std::vector<Exclusion> parseExclusions(const std::string& name, std::string_view text,
                                       std::vector<Problem>& problems);

// The excluded spans merged, for asking whether a stretch of time touches one.
class ExcludedTime {
public:
    ExcludedTime() = default;
    explicit ExcludedTime(const std::vector<Exclusion>& exclusions);
    // True when [from, to) overlaps an excluded span.
    bool overlaps(Seconds from, Seconds to) const;
    // Seconds of [from, to) that are excluded.
    Seconds within(Seconds from, Seconds to) const;
    bool empty() const { return spans_.empty(); }

private:
    std::vector<std::pair<Seconds, Seconds>> spans_;  // sorted, disjoint
};

}  // namespace orv_report
