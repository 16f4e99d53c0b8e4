/*
 * Writes one CSV per hour of 100 ms level records: a header with session, serial number, date,
 * hour and temperature, then one line per record. Record lines are built by hand into a stack
 * buffer with appendUnsigned and appendTenths, giving the same text printf would. write names the
 * file from the header's date and hour and asks RunResults to claim that path. When another file
 * of the run already holds the name, write numbers it.
 */
#include "results/hourly_raw_files.h"

#include <cmath>
#include <cstdio>

#include "results/result_file.h"
#include "results/result_naming.h"
#include "results/text_buffer.h"

namespace orv {
namespace {

// Digits are produced least significant first into a 20-byte buffer, enough for any 64-bit value,
// and then copied out in reverse. Zero gives "0" because the do loop runs once.
char* appendUnsigned(char* p, std::uint64_t v) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// A level as printf's "%.1f" gives it, a negative zero as "0.0" (as TextBuffer writes it).
// A float times 10 is exact in double precision, so rounding that to the nearest integer (ties
// to even) rounds the value's exact decimal expansion as printf does. `p` has room for 48
// characters.
char* appendTenths(char* p, float level) {
    const double tenths = std::nearbyint(static_cast<double>(level) * 10.0);
    // Levels whose tenths are not finite or reach 1e15 are formatted by snprintf instead. Nothing
    // is appended if snprintf fails or is cut short.
    if (!(std::fabs(tenths) < 1e15)) {  // not finite, or too large for the integer path
        const int n = std::snprintf(p, 48, "%.1f", static_cast<double>(level));
        return n > 0 && n < 48 ? p + n : p;
    }
    const auto t = static_cast<std::uint64_t>(std::fabs(tenths));
    // The sign is taken from level, and only when t is nonzero. So -0.04 (t = 0) prints 0.0 with
    // no minus, while -3.26 rounds to t = 33 and prints -3.3.
    if (t != 0 && level < 0.0F) *p++ = '-';
    p = appendUnsigned(p, t / 10);
    *p++ = '.';
    *p++ = static_cast<char>('0' + t % 10);
    return p;
}

}  // namespace

void HourlyRawFiles::appendRecordLine(std::string& out, const RawLevelRecord& r) {
    // The worst case fits easily: five levels of at most 48 characters and four integers of at
    // most 20, plus separators.
    char line[512];
    char* p = line;
    // Minute and second are not zero-padded, so 3 min 5.2 s prints as 3:5.2.
    p = appendUnsigned(p, r.time.minute);
    *p++ = ':';
    p = appendUnsigned(p, r.time.second);
    *p++ = '.';
    p = appendUnsigned(p, r.time.milliseconds / 100U);
    // The column order is SPL-A, SPL-C, LEQ-A, LEQ-C, matching the header line rather than the
    // struct's field order.
    for (const float level : {r.splA, r.splC, r.leqA, r.leqC}) {
        *p++ = ',';
        p = appendTenths(p, level);
    }
    *p++ = ',';
    p = appendUnsigned(p, r.condition);
    *p++ = ',';
    p = appendTenths(p, r.battery);
    *p++ = '\r';
    *p++ = '\n';
    // Only the span actually filled is copied into out.
    out.append(line, p);
}

std::string HourlyRawFiles::fileName(const DataFileHeader& h) {
    TextBuffer b;
    b.append("%u%02u%02u_%02u.csv", h.year, h.month, h.day, h.hour);
    return b.str();
}

std::string HourlyRawFiles::fileText(const DataFileHeader& h,
                                     const std::vector<RawLevelRecord>& records) {
    TextBuffer b;
    b.append(
        "Session Name,,%s\r\nLogger Serial Number,,%s\r\nDate,,%02u/%02u/%04u\r\nHour,,%02u\r\n"
        "Temperature,,%5.1f\r\nTime,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n",
        h.sessionTitle.c_str(), h.serialNumber.c_str(), h.day, h.month, h.year, h.hour,
        static_cast<double>(h.temperature));
    std::string text = b.str();
    // About 40 bytes per record are reserved so the appends below rarely reallocate.
    text.reserve(text.size() + records.size() * 40);
    for (const RawLevelRecord& r : records) appendRecordLine(text, r);
    return text;
}

bool HourlyRawFiles::write(const DataFileHeader& header,
                           const std::vector<RawLevelRecord>& records) {
    const std::string name = fileName(header);
    std::string path = directory_ + name;
    // claimHourlyFile refuses a path already taken in the run. Parts 1, 2, ... are then tried,
    // turning YYYYMMDD_HH.csv into YYYYMMDD_HH_1.csv and so on, until one is claimed.
    for (unsigned part = 1; !run_.claimHourlyFile(path); ++part) {
        path = ResultNaming::leqPart(directory_ + name, part);
    }
    // A path that differs from the plain name means the hour went to a numbered file, and this is
    // reported.
    if (path != directory_ + name) {
        run_.out.print("MSG: %s%s was written earlier in this run - this hour goes to %s\r\n",
                       directory_.c_str(), name.c_str(), path.c_str());
    }
    ResultFile file;
    // The whole text goes out in one write, and a failed create skips the write.
    return file.create(path, run_) && file.write(fileText(header, records));
}

}  // namespace orv
