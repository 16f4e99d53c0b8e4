// Distribution of levels in 0.1 dB classes, with exact extremes, for exceedance levels Ln.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SlmLibrary {

class LevelHistogram {
public:
    // Classes are centred on multiples of 0.1 dB from minDb to maxDb; a level outside the
    // range is counted in the nearest end class (its exact value still sets Lmin/Lmax).
    explicit LevelHistogram(float minDb = -100.0F, float maxDb = 250.0F);

    void add(float db);
    // The same as add(Dsp::powerToDb(power)) for the classes and the count, mostly without a
    // logarithm. minimum() and maximum() are kept by add only: a histogram is fed by one of
    // the two.
    void addPower(double power);
    // addPower, with the power's class already found: `tenths`, its level in tenths of a dB
    // rounded to the nearest integer where the level lies clear of a class edge (more than
    // 1e-4 dB, far beyond the error of the float rounding of powerToDb), NaN where the
    // class is to be found the exact way (see KernelTable::levelClasses).
    void addClass(double tenths, double power) {
        if (tenths == tenths) {
            const double index = tenths - firstClass_;
            const auto top = static_cast<double>(classCount_ - 1);
            increment(index > 0.0
                          ? (index < top ? static_cast<std::size_t>(index) : classCount_ - 1)
                          : 0);
            ++count_;
        } else {
            addPower(power);
        }
    }
    void reset();

    std::uint64_t count() const { return count_; }
    float minimum() const { return min_; }  // 0.0 when empty
    float maximum() const { return max_; }  // 0.0 when empty

    // Ln: the level reached or exceeded by n % of the entries (n = 10 gives L10, which is
    // at or above L90). n <= 0 gives the highest class, n >= 100 the lowest. Fractional n
    // is allowed. Returns 0.0 when empty.
    float exceedanceLevel(double percent) const;
    // Several at once in a single walk; `percents` in any order.
    void exceedanceLevels(const float* percents, std::size_t n, float* out) const;

    // Adds the entries of `other` (same classes): the result is the histogram of both sets
    // of entries, whatever the order of merging.
    void merge(const LevelHistogram& other);
    bool sameClasses(const LevelHistogram& other) const {
        return firstClass_ == other.firstClass_ && classCount_ == other.classCount_;
    }

private:
    std::size_t classOf(float db) const;
    // addPower, with quick the power's level in tenths of a dB already known to within 1e-4
    // (1e-5 dB); any value for a power that is not a normal positive number.
    void addPower(double power, double quick);
    void increment(std::size_t index, std::uint64_t by = 1) {
        if (index - offset_ < counts_.size()) {
            counts_[index - offset_] += static_cast<std::uint32_t>(by);
        } else {
            widen(index, by);
        }
    }
    // increment of a class outside the span so far (or of the first one).
    void widen(std::size_t index, std::uint64_t by);

    float levelOfClass(std::size_t index) const;

    int firstClass_;          // class index of the lowest class, in tenths of a dB
    std::size_t classCount_;  // classes from minDb to maxDb
    // Counts of the classes offset_ .. offset_ + counts_.size() - 1: the span of the levels
    // seen so far (a band's levels span tens of dB, the range hundreds), kept from one reset
    // to the next.
    std::size_t offset_ = 0;
    std::vector<std::uint32_t> counts_;
    std::uint64_t count_ = 0;
    float min_ = 0.0F;
    float max_ = 0.0F;
};

}  // namespace SlmLibrary
