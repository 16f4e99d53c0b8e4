/*
 * Parses the exclusions CSV into Exclusion records and builds a sorted, merged list of spans that
 * answers overlap and excluded-duration questions. parseExclusions reads the text line by line,
 * counting every physical line so each Problem points at the file's real line, and uses parseStamp
 * to turn the fixed-width stamps into Seconds through toSeconds. The ExcludedTime constructor must
 * sort and merge the spans before overlaps runs, because its binary search needs spans whose ends
 * ascend.
 */
#include "exclusions.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace orv_report {
namespace {

// Strips spaces and tabs at the front, and spaces, tabs and a CR at the back so CRLF files read
// the same, then one pair of enclosing double quotes; the text inside the quotes is not trimmed
// again.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// "YYYY-MM-DD HH:MM:SS"
std::optional<Seconds> parseStamp(std::string_view s) {
    // Only the exact 19-character layout passes, so a one-digit month or a missing seconds field
    // is rejected before any number is read.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    unsigned v[6];
    const std::size_t at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        const char* b = s.data() + at[i];
        // Each field must be digits only: from_chars stopping early, as on "0a", rejects the
        // stamp.
        const auto [p, ec] = std::from_chars(b, b + len[i], v[i]);
        if (ec != std::errc() || p != b + len[i]) return std::nullopt;
    }
    // Only the clock fields are range-checked here; the date fields go to toSeconds as read.
    if (v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
    return toSeconds(v[0], v[1], v[2], v[3], v[4], v[5]);
}

}  // namespace

std::vector<Exclusion> parseExclusions(const std::string& name, std::string_view text,
                                       std::vector<Problem>& problems) {
    std::vector<Exclusion> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a spreadsheet's BOM
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trim(text.substr(0, nl));
        // Dropping through the newline, or the whole rest on the last line, keeps the loop finite,
        // and `number` counts blank and comment lines too.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        // c2 stays npos when there is no first comma, so the single check below covers both
        // missing commas.
        const std::size_t c1 = line.find(','), c2 = c1 == line.npos ? c1 : line.find(',', c1 + 1);
        // Only the first line may be a header; a later line whose first field is "start" fails as
        // a bad time.
        if (number == 1 && trim(line.substr(0, c1)) == "start") continue;  // the header line
        const auto fail = [&](const std::string& message) {
            problems.push_back({name, number, message});
        };
        if (c2 == std::string_view::npos) {
            fail("expected start,end,reason");
            continue;
        }
        const auto from = parseStamp(trim(line.substr(0, c1)));
        // The reason is everything after the second comma, so it may itself contain commas.
        const auto to = parseStamp(trim(line.substr(c1 + 1, c2 - c1 - 1)));
        if (!from || !to) {
            fail("times must read YYYY-MM-DD HH:MM:SS");
        } else if (*to <= *from) {
            fail("the end is not after the start");
        } else {
            out.push_back({*from, *to, std::string(trim(line.substr(c2 + 1)))});
        }
    }
    return out;
}

// Sorting by (from, to) and then joining every span that starts at or before the last kept end
// also joins touching spans: [10,20) and [20,30) become [10,30).
ExcludedTime::ExcludedTime(const std::vector<Exclusion>& exclusions) {
    for (const Exclusion& e : exclusions) spans_.emplace_back(e.from, e.to);
    std::sort(spans_.begin(), spans_.end());
    std::vector<std::pair<Seconds, Seconds>> merged;
    for (const auto& s : spans_) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    spans_ = std::move(merged);
}

// Merged spans are disjoint, so their ends ascend and upper_bound can search on them; spans are
// half-open, so with [10,20) overlaps(20,30) is false and overlaps(5,11) is true.
bool ExcludedTime::overlaps(Seconds from, Seconds to) const {
    // The first span that ends after `from`.
    const auto it = std::upper_bound(spans_.begin(), spans_.end(), from,
                                     [](Seconds t, const auto& s) { return t < s.second; });
    return it != spans_.end() && it->first < to;
}

// Adds each span's intersection with [from, to), clamped at zero, walking all spans.
Seconds ExcludedTime::within(Seconds from, Seconds to) const {
    Seconds n = 0;
    for (const auto& [a, b] : spans_)
        n += std::max<Seconds>(0, std::min(b, to) - std::max(a, from));
    return n;
}

}  // namespace orv_report
