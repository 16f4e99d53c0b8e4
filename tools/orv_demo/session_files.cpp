/*
 * Writes the text files of a demo session: the info file of "KEY: value" lines, wave file names
 * built from a civil time, and one CSV level file per hour. HourlyLevelWriter takes one LevelRow
 * per 100 ms record and counts records in tenths of a second from firstRecordTenths. When a record
 * falls in a new hour, it writes the text gathered for the previous hour to the data directory and
 * starts a new header. Call finish once after the last add, or the last hour is never written.
 * Each file name written is appended to fileNames_.
 */
#include "session_files.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "platform/directory.h"
#include "random.h"
#include "results/hourly_raw_files.h"

namespace orv_demo {
namespace {

// Day comes before month, as in DD/MM/YYYY HH:MM:SS.
std::string dateTimeText(const CivilTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d %02u:%02u:%02u", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return text;
}

void writeWhole(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // The stream is closed before the check so that a failure while flushing also shows in its
    // state and raises the exception.
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string infoFileText(const SessionInfo& info) {
    std::string text;
    // Each entry becomes one "KEY: value" line ended by CR LF.
    const auto line = [&text](const char* key, const std::string& value) {
        text += key;
        text += ": ";
        text += value;
        text += "\r\n";
    };
    line("SESSION NAME", info.name);
    line("SESSION START", dateTimeText(info.start));
    line("SESSION END", dateTimeText(info.end));
    line("TWEIGHT", "125");
    line("CALIBRATION", info.calibration);
    line("RANGE MULTIPLIER", "1.0");
    line("TRIG SETTING", info.triggered ? "ON" : "OFF");
    line("TRIG TYPE", "Level");
    line("TRIG PRE REC LENGTH", std::to_string(info.preRecordSeconds));
    return text;
}

// Reads leading digits, then an optional point and fraction digits, and stops at the first other
// character; signs and exponents are not read, so text without a leading digit or point gives 0.
// Fraction digits are added with a scale multiplied by 0.1F each step, so "1.25" becomes 1 + 2 *
// 0.1F + 5 * 0.01F, with float rounding at every step.
float readDecimalAsLogger(const std::string& text) {
    std::size_t i = 0;
    float value = 0.0F;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10.0F + static_cast<float>(text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        float scale = 1.0F;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            scale *= 0.1F;
            value += static_cast<float>(text[i] - '0') * scale;
        }
    }
    return value;
}

std::string waveFileName(const CivilTime& t, unsigned part) {
    char text[40];
    // Part 0 has no suffix; later parts get a three-digit "_NNN" before ".wav".
    if (part == 0) {
        std::snprintf(text, sizeof text, "%04d%02u%02u_%02u%02u%02u.wav", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
    } else {
        std::snprintf(text, sizeof text, "%04d%02u%02u_%02u%02u%02u_%03u.wav", t.year, t.month,
                      t.day, t.hour, t.minute, t.second, part);
    }
    return text;
}

HourlyLevelWriter::HourlyLevelWriter(std::string dataDir, std::string title,
                                     std::string serialNumber, std::int64_t firstRecordTenths,
                                     std::uint64_t seed)
    : dataDir_(std::move(dataDir)),
      title_(std::move(title)),
      serial_(std::move(serialNumber)),
      seed_(seed),
      nextTenth_(firstRecordTenths) {}

void HourlyLevelWriter::startHour(std::int64_t hourIndex) {
    hour_ = hourIndex;
    // hourIndex counts whole hours, so hourIndex * 3600 is the hour's first second for
    // fromSeconds.
    const CivilTime t = fromSeconds(hourIndex * 3600);
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02u%02u_%02u.csv", t.year, t.month, t.day, t.hour);
    name_ = name;
    // Temperature of the hour: a daily cycle between about 4 and 14 degrees, warmest at
    // 15:00, with a small random offset per hour.
    const double cycle =
        std::cos(2.0 * std::numbers::pi * (static_cast<double>(t.hour) - 15.0) / 24.0);
    // The offset depends only on the seed and the hour index, so the same session always gives the
    // same temperatures; at 09:00 the cosine is 0 and the value is 9 plus the offset.
    const double offset = unitFromBits(mix64(seed_, static_cast<std::uint64_t>(hourIndex))) - 0.5;
    const double temperature = 9.0 + 5.0 * cycle + offset;
    char header[512];
    std::snprintf(header, sizeof header,
                  "Session Name,,%s\r\nLogger Serial Number,,%s\r\nDate,,%02u/%02u/%04d\r\n"
                  "Hour,,%02u\r\nTemperature,,%5.1f\r\n"
                  "Time,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n",
                  title_.c_str(), serial_.c_str(), t.day, t.month, t.year, t.hour, temperature);
    // The header replaces text_, so add writes the previous hour before it calls startHour.
    text_ = header;
}

void HourlyLevelWriter::writeHour() {
    writeWhole(platform::joinPath(dataDir_, name_), text_);
    fileNames_.push_back(name_);
    text_.clear();
}

void HourlyLevelWriter::add(const LevelRow& row) {
    // An hour holds 36000 tenths; a change in this quotient opens a new file, and nothing is
    // written while hour_ is still negative.
    const std::int64_t hour = nextTenth_ / 36000;
    if (hour != hour_) {
        if (hour_ >= 0) writeHour();
        startHour(hour);
    }
    // Written line by line without printf: a day holds 864,000 records.
    const auto slot = static_cast<unsigned>(nextTenth_ % 36000);
    orv::RawLevelRecord r;
    // The slot is the tenth within the hour: slot 12345 gives minute 20, second 34 (1234 % 60) and
    // 500 ms.
    r.time.minute = static_cast<std::uint16_t>(slot / 600);
    r.time.second = static_cast<std::uint16_t>(slot / 10 % 60);
    r.time.milliseconds = static_cast<std::uint16_t>(slot % 10 * 100);
    r.splA = row.splA;
    r.splC = row.splC;
    r.leqA = row.leqA;
    r.leqC = row.leqC;
    r.condition = row.condition;
    r.battery = row.battery;
    orv::HourlyRawFiles::appendRecordLine(text_, r);
    ++nextTenth_;
}

// After writeHour, text_ is empty, so a second call writes nothing.
void HourlyLevelWriter::finish() {
    if (hour_ >= 0 && !text_.empty()) writeHour();
}

}  // namespace orv_demo
