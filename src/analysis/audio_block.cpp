/*
 * Fills an AudioBlock from level records: stamp sets `time` from a data file header and a record,
 * and add, called after stamp for the same record, copies that time into a BlockPeriod and appends
 * its audio, mark, header and battery and status. endText formats the last accepted period, or
 * else the stamp.
 */
#include "analysis/audio_block.h"

#include <cstdio>

namespace orv {

std::string AudioBlock::endText() const {
    // The last accepted period's end; without one, the last record offered (whose
    // milliseconds field holds the tenth itself).
    const platform::SystemTime& t = periods.empty() ? time : periods.back().time;
    // A period's tenth is stored times 100 (tenth 7 becomes 700 ms), so dividing gives 7 again;
    // the raw stamp already holds 7.
    const unsigned tenth = periods.empty() ? t.milliseconds : t.milliseconds / 100U;
    char text[48];
    std::snprintf(text, sizeof text, "%02u/%02u/%u %02u:%02u:%02u.%u", t.day, t.month, t.year,
                  t.hour, t.minute, t.second, tenth);
    return text;
}

void AudioBlock::stamp(const LevelRecord& r, const DataFileHeader& header) {
    time.year = header.year;
    time.month = header.month;
    time.dayOfWeek = 0;
    time.day = header.day;
    time.hour = header.hour;
    time.minute = r.minute;
    time.second = r.second;
    time.milliseconds = r.tenth;
}

void AudioBlock::add(const LevelRecord& r, const DataFileHeader& header, const AudioSpans& period,
                     platform::FileTime end) {
    BlockPeriod p;
    p.time = time;
    p.end = end;
    // `time` must come from stamp with this same record, or the period carries the previous
    // record's minute and second.
    p.time.milliseconds = static_cast<std::uint16_t>(r.tenth * 100U);
    p.battery = r.battery;
    p.status = r.status;
    // A new header is kept only when the date or hour changes, so records of one data file share
    // one entry and p.header indexes the last.
    if (headers.empty() || headers.back().hour != header.hour || headers.back().day != header.day ||
        headers.back().month != header.month || headers.back().year != header.year) {
        headers.push_back(header);
    }
    p.header = static_cast<std::uint32_t>(headers.size() - 1);
    periods.push_back(p);
    marks.push_back(r.cond2Mark);
    audio.append(period);
    if (r.battery < minBattery) minBattery = r.battery;
    statusFlags |= r.status;
}

}  // namespace orv
