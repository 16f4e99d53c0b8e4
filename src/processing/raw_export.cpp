#include "processing/raw_export.h"

#include <algorithm>
#include <new>

#include "level_library/slm.h"
#include "platform/error_text.h"

namespace orv {
namespace {

constexpr std::size_t kPiecePeriods = 600;  // one minute

bool sameHour(const platform::SystemTime& a, const DataFileHeader& h) {
    return a.year == h.year && a.month == h.month && a.day == h.day && a.hour == h.hour;
}

}  // namespace

RawLevelExport::RawLevelExport(float calibrationGain, float rangeMultiplier, HourlyRawFiles& files,
                               RunResults& run)
    : gain_(calibrationGain), range_(rangeMultiplier), files_(files), run_(run) {}

void RawLevelExport::onDispatch(const AudioBlock& block) {
    try {
        exportBlock(block);
    } catch (const std::bad_alloc&) {
        run_.out.print("ERR: Audio block ending %s not analysed - its results are lost\r\n",
                       block.endText().c_str());
        run_.markLost();
        started_ = false;  // the audio after it starts afresh
    }
}

void RawLevelExport::exportBlock(const AudioBlock& block) {
    if (!block.continuesRecording) started_ = false;
    const std::size_t periods = block.periodCount();
    // Buffers grow to the longest piece seen: a minute, or the longest shorter block.
    const std::size_t longest = std::min(kPiecePeriods, periods) * kPeriodSamples;
    // Either may fail for want of memory; the next block tries again.
    if (raw_.size() < longest) raw_.resize(longest);
    if (x_.size() < longest) x_.resize(longest);
    for (std::size_t first = 0; first < periods; first += kPiecePeriods) {
        const std::size_t count = std::min(kPiecePeriods, periods - first);
        const std::size_t n = count * kPeriodSamples;
        std::string failed;
        int error = 0;
        if (!block.audio.read(std::uint64_t{first} * kPeriodSamples, n, raw_.data(), &failed,
                              &error)) {
            run_.out.print(
                "ERR: Unable to read %s : %s\r\n", failed.c_str(),
                error != 0 ? platform::errorText(error).c_str() : "unexpected end of file");
            run_.markLost();
            started_ = false;  // the audio after the gap starts afresh
            return;
        }
        SlmLibrary::Slm::preCondition(raw_.data(), x_.data(), block.marks.data() + first, n, range_,
                                      gain_);
        if (!started_) meter_.startAsIfRunning(x_.data(), n);
        started_ = true;
        powers_.clear();
        meter_.process(x_.data(), count, powers_);
        for (std::size_t k = 0; k < count; ++k) {
            const BlockPeriod& p = block.periods[first + k];
            const RawPeriodLevels levels = rawPeriodLevels(powers_[k]);
            RawLevelRecord r;
            r.time = p.time;
            r.splA = levels.splA;
            r.splC = levels.splC;
            r.leqA = levels.leqA;
            r.leqC = levels.leqC;
            r.condition = p.status != 0 ? 3U : block.marks[first + k];
            r.battery = p.battery;
            addRecord(r, block.headers[p.header]);
        }
    }
}

void RawLevelExport::addRecord(const RawLevelRecord& record, const DataFileHeader& header) {
    // The first record of another hour completes the hour in progress.
    if (!hour_.empty() && !sameHour(record.time, hourHeader_)) finish();
    if (hour_.empty()) hourHeader_ = header;
    hour_.push_back(record);
}

void RawLevelExport::finish() {
    if (hour_.empty()) return;
    files_.write(hourHeader_, hour_);
    hour_.clear();
}

}  // namespace orv
