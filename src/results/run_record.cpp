/*
 * Collects what the run record holds and turns it into JSON. begin() stores the start time,
 * command line and settings; beginSession() opens an entry per session; addFile() appends each
 * created path to the entry opened last. json() renders everything and adds the finish time, and
 * write() saves it under the next unused run number. Every member locks mutex_, so worker threads
 * can add files while the driver begins sessions; each file goes to whichever session began last.
 */
#include "results/run_record.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "config/command_line.h"
#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "platform/civil_time.h"
#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/path.h"
#include "results/result_header.h"
#include "results/result_names.h"

namespace orv {
namespace {

// Now, as "2024-03-05T12:58:00Z".
std::string utcNow() {
    // 100 ns ticks from 1601-01-01 to the system clock's epoch, 1970-01-01.
    constexpr platform::FileTime kUnixEpoch = 116444736000000000ULL;
    // Whole seconds only; the sub-second part is dropped from the timestamp.
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    platform::SystemTime t;
    // A clock before 1970, or a time the platform cannot convert, gives an empty string rather
    // than a wrong date.
    if (since < 0 ||
        !platform::fileTimeToSystemTime(
            kUnixEpoch + static_cast<platform::FileTime>(since) * platform::kTicksPerSecond, t))
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

// Appends a JSON string. Bytes outside ASCII are written as \u00XX, so the text is valid
// whatever the encoding of the names (a reader maps them back to the byte).
void quoted(std::string& out, const std::string& s) {
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string number(double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 94.0 gives "94", 0.25 gives
    // "0.25".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The path relative to the output directory, with '/' between its parts.
std::string relative(const std::string& path, const std::string& outputDir) {
    // A path outside the output directory is kept whole, and so is every path when outputDir is
    // empty. E.g. outputDir "out/" and path "out/S1/GEN.csv" give "S1/GEN.csv".
    std::string r = path.compare(0, outputDir.size(), outputDir) == 0 && !outputDir.empty()
                        ? path.substr(outputDir.size())
                        : path;
    for (char& c : r)
        if (c == platform::kPathSeparator) c = '/';
    return r;
}

}  // namespace

void RunRecord::begin(int argc, const char* const* argv, const ProcessingSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = utcNow();
    // The arguments are copied into strings, so argv need not outlive the record.
    commandLine_.assign(argv, argv + argc);
    settings_ = settings;
}

void RunRecord::beginSession(const std::string& fileName, const SessionRecord& session) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.push_back(
        {fileName, session.sessionPath, session.calibration, session.rangeMultiplier, {}});
}

void RunRecord::addFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A file added before any beginSession() is dropped, as there is no entry to hold it.
    if (!sessions_.empty()) sessions_.back().files.push_back(path);
}

std::string RunRecord::json(const std::string& outputDir) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const ProcessingSettings& s = settings_;
    const auto list = [](std::string& j, const std::vector<std::string>& items) {
        j.append("[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) j.append(",");
            quoted(j, items[i]);
        }
        j.append("]");
    };
    char version[16];
    // The tool version is written as a JSON string with two decimals.
    std::snprintf(version, sizeof version, "%.2f", kToolVersion);
    std::string j = "{\"record\":\"orv_cmd run\",\"orv_cmd_version\":";
    quoted(j, version);
    j.append(",\n\"started_utc\":");
    quoted(j, started_);
    j.append(",\"finished_utc\":");
    quoted(j, utcNow());
    j.append(",\n\"command_line\":");
    list(j, commandLine_);
    j.append(",\n\"output_dir\":");
    quoted(j, outputDir);
    j.append(",\"layout\":").append(s.binMode ? "\"sub-directory\"" : "\"flat\"");
    // short_leq_s is null when the short Leq is off. Intervals pass through displayInterval, as
    // they do in the file names.
    j.append(",\n\"settings\":{\"statistics_interval_min\":")
        .append(std::to_string(displayInterval(s.statsIntervalMin)))
        .append(",\"short_leq_s\":")
        .append(s.leqOn() ? std::to_string(displayInterval(s.leqInterval)) : "null")
        .append(",\"general_weighting\":\"")
        .append(SlmLibrary::FWeight::shortName(s.generalWeighting))
        .append("\",\"percentiles\":[");
    for (std::size_t i = 0; i < s.percentiles.size(); ++i)
        j.append(i ? "," : "").append(number(static_cast<double>(s.percentiles[i])));
    j.append("],\"octave\":");
    // Zero bands writes null instead of an octave object; a filter type of None does the same
    // below.
    if (s.octaveBandCount != 0)
        j.append("{\"bands\":")
            .append(std::to_string(s.octaveBandCount))
            .append(",\"weighting\":\"")
            .append(SlmLibrary::FWeight::shortName(s.octaveFreqWeighting))
            .append("\",\"time_weighting\":\"")
            .append(SlmLibrary::TWeight::shortName(s.octaveTimeWeighting))
            .append("\"}");
    else
        j.append("null");
    j.append(",\"filter\":");
    if (s.auxFilterType != AuxFilterType::None)
        j.append("{\"name\":\"")
            .append(filterName(s.auxFilterType))
            .append("\",\"f1\":")
            .append(number(static_cast<double>(s.auxFreq1)))
            .append(",\"f2\":")
            .append(number(static_cast<double>(s.auxFreq2)))
            .append(",\"weighting\":\"")
            .append(SlmLibrary::FWeight::shortName(s.auxFreqWeighting))
            .append("\",\"time_weighting\":\"")
            .append(SlmLibrary::TWeight::shortName(s.auxTimeWeighting))
            .append("\"}");
    else
        j.append("null");
    j.append(",\"raw_levels\":").append(s.rawLevelCsv ? "true" : "false");
    j.append("},\n\"sessions\":[");
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        const Session& x = sessions_[i];
        // Each session starts on its own line; only the first lacks the leading comma.
        j.append(i ? ",\n{\"name\":" : "\n{\"name\":");
        quoted(j, x.name);
        j.append(",\"session_dir\":");
        quoted(j, x.directory);
        j.append(",\"calibration_db\":")
            .append(number(static_cast<double>(x.calibration)))
            .append(",\"range_multiplier\":")
            .append(number(static_cast<double>(x.rangeMultiplier)))
            .append(",\"files\":");
        std::vector<std::string> files;
        // Paths are stored as they were created and made relative only here, against the outputDir
        // given to this call.
        for (const std::string& f : x.files) files.push_back(relative(f, outputDir));
        list(j, files);
        j.append("}");
    }
    return j.append("]}\n");
}

bool RunRecord::write(const std::string& outputDir, platform::Console& out) const {
    // outputDir is joined directly to the directory name, so it is expected to end with the
    // separator. A failed makeDirectory shows up when the file is created.
    const std::string dir = outputDir + kDirectory;
    platform::makeDirectory(dir);
    // The next number after the highest record there.
    unsigned long next = 1;
    std::vector<platform::DirEntry> entries;
    // A missing or unreadable directory leaves next at 1.
    if (platform::listDirectory(dir, "run_*.json", entries))
        for (const platform::DirEntry& e : entries) {
            // Skips the four characters of "run_": "run_0007.json" gives 7, so next becomes 8. A
            // name without digits gives 0 and changes nothing.
            const unsigned long n = std::strtoul(e.name.c_str() + 4, nullptr, 10);
            if (n >= next) next = n + 1;
        }
    char name[40];
    // %04lu pads to four digits, so 12 becomes run_0012.json; larger numbers simply grow longer.
    std::snprintf(name, sizeof name, "run_%04lu.json", next);
    const std::string path = dir + platform::kPathSeparator + name;
    const std::string text = json(outputDir);
    int error = 0;
    platform::File f = platform::createResultFile(path, &error);
    // Success needs a valid file, a complete write and a clean close, checked in that order; error
    // keeps the code of the step that failed.
    if (f.valid() && f.write(text, &error) == text.size() && (error = f.close()) == 0) return true;
    out.print("ERR: Unable to write %s : %s\r\n", path.c_str(), platform::errorText(error).c_str());
    return false;
}

}  // namespace orv
