/*
 * Checks that each of the logger's 100 ms level records follows the one before by exactly one
 * tenth, accumulates the short Leq and the general statistics, and writes rows at their
 * boundaries. `sequenceCheck` sets `gapFlag_`, which the next general row takes over and clears.
 * `stepShortLeq` queues each closed short interval in `shortLeqList_`. `stepGeneralStatistics`
 * writes that queue after each general row, with the row's gap mark, and `finishSession` writes
 * what is left. Each statistics boundary may also raise a dispatch request, which
 * `takeDispatchRequest` hands out once.
 */
#include "processing/record_statistics.h"

#include "config/settings.h"
#include "level_library/dsp.h"
#include "level_library/fweight.h"

namespace orv {

namespace {

// 60 minutes × 60 seconds × 10 tenths.
constexpr std::uint32_t kTenthsPerHour = 36000;
constexpr platform::FileTime kTicksPerHour = 3600ULL * platform::kTicksPerSecond;
// The hour of a header whose date cannot be converted: records are then only compared
// within the hour.
constexpr platform::FileTime kUnknownHour = ~0ULL;

// Every header whose hour cannot be found maps to the same `kUnknownHour`, so such records are
// compared by their tenth alone.
platform::FileTime hourOf(const DataFileHeader& h) {
    platform::FileTime f = 0;
    return hourStart(h, f) ? f : kUnknownHour;
}

// Example: 12:34.5 gives 12×600 + 34×10 + 5 = 7545.
std::uint32_t tenthOfHour(const LevelRecord& r) {
    return r.minute * 600U + r.second * 10U + r.tenth;
}

}  // namespace

RecordStatistics::RecordStatistics(const ProcessingSettings& settings, bool triggerOn,
                                   GeneralResultsWriter& generalWriter, LeqResultsWriter* leqWriter)
    : settings_(settings),
      useC_(settings.generalWeighting == SlmLibrary::FWeight::C),
      leqOn_(settings.leqOn() && leqWriter != nullptr),
      dispatchEveryBoundary_(!triggerOn || settings.triggeredHandling == 0),
      generalWriter_(generalWriter),
      leqWriter_(leqWriter),
      shortLeq_(0.0, 0.0, false) {
    // Sized once, so `getPercentiles` has a slot for every configured percentile at each boundary.
    row_.percentileValues.resize(settings.percentiles.size());
    generalStats_.setUpPercentiles(settings.percentiles.data(), settings.percentiles.size());
}

void RecordStatistics::sequenceCheck(const LevelRecord& r, const DataFileHeader& header) {
    const platform::FileTime hour = hourOf(header);
    const std::uint32_t tenth = tenthOfHour(r);
    // A time with a field out of its range (0:60.0, 0:29.10) is never the expected time, even
    // where its fields add up to it. It stands where the expected record should be, so it is
    // marked without re-synchronising.
    const bool inRange = r.minute < 60 && r.second < 60 && r.tenth < 10;
    // The first record sets the expectation to itself, so it is not taken for a break. An
    // out-of-range first time still gets marked below.
    if (firstRecord_) {
        firstRecord_ = false;
        expectedHour_ = hour;
        expectedTenth_ = inRange ? tenth : 0;
    }
    if (!inRange) {
        gapFlag_ = 1;
    } else if (hour != expectedHour_ || tenth != expectedTenth_) {
        // Every break re-synchronises, so the interval after a marked one is marked only
        // when it has a break of its own.
        gapFlag_ = 1;
        expectedHour_ = hour;
        expectedTenth_ = tenth;
    }
    // Advances to the tenth the next record should carry. After 35999 it wraps to 0 of the next
    // hour, and an unknown hour stays unknown.
    if (++expectedTenth_ >= kTenthsPerHour) {
        expectedTenth_ = 0;
        if (expectedHour_ != kUnknownHour) expectedHour_ += kTicksPerHour;
    }
}

void RecordStatistics::stepShortLeq(const LevelRecord& r, const DataFileHeader& header) {
    const float leq = selectedLeq(r);
    shortLeq_.AddSamples(&leq, 1, true);
    if (r.status == 1) shortLeq_.setOverload(true);
    // A short interval closes on the tenth-0 record of a second that `isIntervalBoundary` reports
    // as a boundary. That record's sample is already counted in the interval.
    if (r.tenth != 0 ||
        isIntervalBoundary(r.second, static_cast<std::uint16_t>(settings_.leqInterval)) == 0) {
        return;
    }
    ShortLeqRecord rec;
    rec.time.year = header.year;
    rec.time.month = header.month;
    rec.time.day = header.day;
    rec.time.hour = header.hour;
    rec.time.minute = r.minute;
    rec.time.second = r.second;
    rec.overload = shortLeq_.overload() ? 1U : 0U;
    rec.leqDb = SlmLibrary::Dsp::powerToDb(shortLeq_.meanPower());
    shortLeqList_.push_back(rec);
    shortLeq_.Reset();
}

bool RecordStatistics::stepGeneralStatistics(const LevelRecord& r, const DataFileHeader& header) {
    const float leq = selectedLeq(r);
    // Each record's Leq goes into the statistics as a one-sample Leq, beside its SPL.
    SlmLibrary::Leq period(0.0, 0.0, false);
    period.AddSamples(&leq, 1, true);
    generalStats_.addSample(period);
    generalStats_.addSample(selectedSpl(r));
    // A zero battery reading counts as no reading. The interval keeps its lowest non-zero reading.
    if (r.battery != 0.0F && (intervalMinBattery_ == 0.0F || r.battery < intervalMinBattery_)) {
        intervalMinBattery_ = r.battery;
    }
    if (r.status == 1) intervalOverload_ = true;

    // A general interval closes only on a whole minute that is a boundary of `statsIntervalMin`.
    if (r.tenth != 0 || r.second != 0 ||
        isIntervalBoundary(r.minute, static_cast<std::uint16_t>(settings_.statsIntervalMin)) == 0) {
        return true;
    }
    const SlmLibrary::structResult result = generalStats_.getGenResults();
    const int n =
        generalStats_.getPercentiles(row_.percentileValues.data(), row_.percentileValues.size());
    // With no percentiles, nothing is written or reset. The accumulated statistics, gap mark and
    // queued short intervals all carry on to the next boundary.
    if (n <= 0) return true;

    row_.lmin = result.lmin;
    row_.lmax = result.lmax;
    // The gap mark moves into this row and is cleared. A marked row is also flagged as overloaded
    // (see below).
    row_.gapFlag = gapFlag_;
    gapFlag_ = 0;
    row_.leq = SlmLibrary::Dsp::powerToDb(generalStats_.getLeq());
    row_.day = header.day;
    row_.month = header.month;
    row_.year = header.year;
    row_.hour = header.hour;
    row_.minute = r.minute;
    row_.second = r.second;
    row_.temperature = header.temperature;
    row_.battery = intervalMinBattery_;
    row_.overload = (intervalOverload_ || result.overload != 0 || row_.gapFlag == 1) ? 1U : 0U;

    const bool written = generalWriter_.writeRow(row_);
    // The short-Leq rows are written even when the general row failed, and they carry that row's
    // gap mark.
    writeShortLeqRows(row_.gapFlag);

    generalStats_.reset();
    intervalMinBattery_ = 0.0F;
    intervalOverload_ = false;
    // The dispatch request is raised only when every boundary dispatches: untriggered sessions, or
    // `triggeredHandling` 0.
    dispatchAtBoundary_ = dispatchEveryBoundary_;
    return written;
}

void RecordStatistics::writeShortLeqRows(std::uint32_t errorMark) {
    if (leqOn_ && !shortLeqList_.empty()) {
        std::vector<LeqRow> rows(shortLeqList_.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].time = shortLeqList_[i].time;
            rows[i].errorsInInterval = errorMark;
            rows[i].overload = shortLeqList_[i].overload;
            rows[i].levels.assign(1, shortLeqList_[i].leqDb);
        }
        leqWriter_->writeRows(rows);
    }
    // The queue is cleared even when short Leq is off, so it never grows without bound.
    shortLeqList_.clear();
}

// Leftover short intervals take the gap mark that no general row has cleared yet.
void RecordStatistics::finishSession() { writeShortLeqRows(gapFlag_); }

bool RecordStatistics::takeDispatchRequest() {
    const bool requested = dispatchAtBoundary_;
    dispatchAtBoundary_ = false;
    return requested;
}

}  // namespace orv
