#include "processing/event_detector.h"

namespace orv {

EventDetector::EventDetector(double thresholdDb, double minSeconds)
    // The limits in single precision, as the levels are: a level written as the threshold
    // (60.1) reads as exactly the threshold, not above it.
    : above_(static_cast<float>(thresholdDb)),
      lower_(static_cast<float>(thresholdDb - kHysteresisDb)),
      // Whole records: 1 s is ten; a small tolerance keeps 0.3 s from asking for four.
      minPeriods_(std::ceil(minSeconds * 10.0 - 1e-6)),
      powers_(kTableTenths + 1) {
    for (std::size_t i = 0; i < powers_.size(); ++i)
        powers_[i] = std::pow(10.0, static_cast<double>(i) / 100.0);
}

double EventDetector::powerOf(float db) { return std::pow(10.0, static_cast<double>(db) / 10.0); }

void EventDetector::close(EventEnd how) {
    open_ = false;
    pendingPeriods_ = 0;
    pendingEnergy_ = 0.0;
    current_.end = how;
    if (current_.periods >= minPeriods_) events_.push_back(current_);
}

}  // namespace orv
