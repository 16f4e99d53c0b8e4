// Noise events in the logger's 100 ms level records. An event starts with the first record
// whose level is above the threshold and takes in every record up to the last one at or
// above the threshold less 3 dB before the level stays below that for at least 1 s (ten
// records): a shorter or shallower dip does not end it. An event ends early at a break in
// the records' 100 ms sequence (never bridged) and at the session's end, and is marked so.
// An event shorter than the minimum duration is not one.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/civil_time.h"
#include "results/event_results.h"

namespace orv {

class EventDetector {
public:
    static constexpr float kHysteresisDb = 3.0F;
    static constexpr std::uint32_t kQuietPeriods = 10;  // 1 s below the lower level ends it

    EventDetector(double thresholdDb, double minSeconds);

    // True when a record of this level changes nothing: no event is open and the level is
    // not above the threshold (a break or an unknown time then has nothing to end).
    bool idle(float level) const { return !open_ && !(level > above_); }

    // One record: `end` the end of its 100 ms, `level` its level field (F or S), `leq` its
    // 100 ms Leq field; `breaks`: it does not follow the record before it.
    void step(platform::FileTime end, float level, float leq, bool breaks) {
        if (breaks && open_) close(EventEnd::Gap);
        if (open_) {
            if (level >= lower_) {
                take(end, level, leq);
            } else {
                pendingEnergy_ += power(leq);
                if (++pendingPeriods_ >= kQuietPeriods) close(EventEnd::Quiet);
            }
        } else if (level > above_) {
            open_ = true;
            current_ = NoiseEvent{};
            current_.start = end - kTicksPerPeriod;
            current_.lmax = level;
            current_.maxAt = end;
            take(end, level, leq);
        }
    }
    // A record whose time is not known: an open event ends there, as at a break.
    void interrupt() {
        if (open_) close(EventEnd::Gap);
    }
    // The session's records have ended.
    void finish() {
        if (open_) close(EventEnd::SessionEnd);
    }

    // The events found so far, in time order.
    std::vector<NoiseEvent>& events() { return events_; }

private:
    static constexpr std::uint32_t kTableTenths = 2500;  // 0 to 250 dB, the most a record holds
    // 10^(dB/10); levels of whole tenths (as level files hold them) from a table.
    double power(float db) const {
        const double tenths = static_cast<double>(db) * 10.0;
        if (tenths >= 0 && tenths <= kTableTenths) {
            const auto n = static_cast<std::uint32_t>(tenths + 0.5);
            if (std::fabs(tenths - n) < 1e-3) return powers_[n];
        }
        return powerOf(db);
    }
    static double powerOf(float db);
    // A record at or above the lower level: it and the quiet records before it join.
    void take(platform::FileTime end, float level, float leq) {
        current_.periods += pendingPeriods_ + 1;
        current_.energy += pendingEnergy_ + power(leq);
        pendingPeriods_ = 0;
        pendingEnergy_ = 0.0;
        if (level > current_.lmax) {
            current_.lmax = level;
            current_.maxAt = end;
        }
    }
    void close(EventEnd how);

    float above_;        // a record above this starts an event
    float lower_;        // the threshold less 3 dB
    double minPeriods_;  // the shortest event, in records
    bool open_ = false;
    NoiseEvent current_;
    std::uint32_t pendingPeriods_ = 0;  // quiet records since the last one at the lower level
    double pendingEnergy_ = 0.0;
    std::vector<NoiseEvent> events_;
    std::vector<double> powers_;  // 10^(n/100): the power of n tenths of a dB
};

}  // namespace orv
