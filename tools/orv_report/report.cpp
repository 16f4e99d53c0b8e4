/*
 * Turns command-line words into Options and runs one whole report. writeReport first checks the
 * results directory and loads any exclusions file, refusing to write anything if that file has a
 * problem. It then creates the report directory, catalogues the sessions, and reads, analyses and
 * frees each session's rows in turn. Last it writes one page per session, then report.json, then
 * index.html. Every problem found is gathered as text in the Outcome, and the figures can also be
 * handed back to the caller.
 */
#include "report.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "html_pages.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "report_json.h"
#include "sessions.h"

namespace orv_report {
namespace {

// Accepts only text that strtod consumes to its end and that gives a finite value. So "12abc", an
// empty string and "inf" all return false.
bool parseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

// Now as "07/12/2026 09:30 UTC".
std::string utcNow() {
    // system_clock counts seconds from its own epoch. The added constant moves that count onto the
    // epoch of the platform FileTime that formatTime converts from, so the result reads as a UTC
    // wall-clock time.
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return formatTime(static_cast<Seconds>(s) + 11644473600LL, false) + " UTC";
}

// Succeeds only when the file opens and every byte of `text` is written. On failure `error` is
// overwritten with the path and the platform code, so the caller keeps only the latest failure's
// message.
bool writeText(const std::string& path, const std::string& text, std::string& error) {
    int code = 0;
    platform::File f = platform::createResultFile(path, &code);
    if (f.valid() && f.write(text, &code) == text.size()) return true;
    error = "cannot write " + path + " (error " + std::to_string(code) + ")";
    return false;
}

}  // namespace

std::string usageText() {
    return "usage: orv_report RESULTS_DIR [-o REPORT_DIR] [options]\n"
           "Reads the result files that orv_cmd wrote into RESULTS_DIR (flat or -bin layout)\n"
           "and writes index.html, one page per session and report.json into REPORT_DIR\n"
           "(default RESULTS_DIR/report).\n"
           "  -o DIR                  where the report goes\n"
           "  --periods DAY EVENING NIGHT\n"
           "                          start hours of the assessment periods (default 7 19 23)\n"
           "  --exclude FILE          leave out the spans of a CSV file of start,end,reason\n"
           "                          lines (YYYY-MM-DD HH:MM:SS, the logger's local time)\n"
           "  --min-coverage PERCENT  periods covered less are flagged (default 75)\n"
           "  --battery-low VOLTS     battery readings below are flagged (default 11.5)\n"
           "  --temperature LOW HIGH  temperatures outside are flagged (default -10 50)\n"
           "  --audio-tolerance DB    audio and logger hourly Leq may differ this much (default "
           "1)\n"
           "  --help                  this text\n";
}

// Walks the words in order and stops at the first error. The first word that does not start with
// '-' becomes the results directory, and a second such word is reported as an unknown argument.
// With --help, no results directory is required.
ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs r;
    Options& o = r.options;
    Thresholds& t = o.thresholds;
    for (std::size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        // Reads the word after `a` as a number in [lo, hi] and always steps past it, even when it
        // is missing or bad. That is harmless because the loop ends once `r.error` is set. The
        // next word is read directly, so a negative value such as "-10" is taken as a value, not
        // as an option.
        const auto value = [&](double& out, double lo, double hi) {
            if (i + 1 >= args.size() || !parseNumber(args[i + 1], out) || out < lo || out > hi)
                r.error = "bad or missing value for " + a;
            ++i;
        };
        if (a == "--help" || a == "-h")
            r.help = true;
        else if (a == "-o" && i + 1 < args.size())
            o.reportDir = args[++i];
        else if (a == "--min-coverage")
            value(t.minCoverage, 0, 100);
        else if (a == "--battery-low")
            value(t.batteryLow, 0, 100);
        else if (a == "--temperature") {
            // The high bound must not be below the low one: "--temperature 5 0" fails on the 0
            // because its lower limit is 5.
            value(t.temperatureLow, -100, 100);
            if (r.error.empty()) value(t.temperatureHigh, t.temperatureLow, 100);
        } else if (a == "--audio-tolerance")
            value(t.audioTolerance, 0, 100);
        else if (!a.empty() && a[0] != '-' && o.resultsDir.empty())
            o.resultsDir = a;
        else
            r.error = a == "-o"          ? "-o needs a directory"
                      : a == "--exclude" ? "--exclude needs a file"
                                         : "unknown argument " + a;
    }
    // A missing results directory is reported only when nothing else went wrong and help was not
    // asked for.
    if (r.error.empty() && !r.help && o.resultsDir.empty()) r.error = "no results directory given";
    return r;
}

// Returns early with only `error` set when the results directory does not exist. `reportDir` is
// filled in before any further step, so callers can show it even when a later step fails.
Outcome writeReport(const Options& options, Report* out) {
    Outcome result;
    if (!platform::isDirectory(options.resultsDir)) {
        result.error = options.resultsDir + " is not a directory";
        return result;
    }
    // With no -o, the report goes into a "report" subdirectory of the results directory.
    result.reportDir = options.reportDir.empty() ? platform::joinPath(options.resultsDir, "report")
                                                 : options.reportDir;
    Report report;
    report.resultsDir = options.resultsDir;
    report.settings.thresholds = options.thresholds;
    report.settings.periods = options.periods;
    report.exclusionsFile = options.exclusionsFile;
    report.commandLine = options.commandLine;
    report.written = utcNow();
    report.version = ORV_REPORT_VERSION;
    std::vector<Problem> problems;
    if (!options.exclusionsFile.empty()) {
        // A bad exclusions file would change every figure: nothing is written.
        std::vector<char> bytes;
        int error = 0;
        if (platform::readRegularFile(options.exclusionsFile, bytes, 16ULL << 20, &error) !=
            platform::ReadResult::Ok)
            problems.push_back({options.exclusionsFile, 0,
                                "cannot be read (error " + std::to_string(error) + ")"});
        else
            report.settings.exclusions = parseExclusions(
                options.exclusionsFile, std::string_view(bytes.data(), bytes.size()), problems);
        if (!problems.empty()) {
            for (const Problem& p : problems) result.problems.push_back(describe(p));
            result.refused = true;
            result.error = "the exclusions file cannot be used; nothing was written";
            return result;
        }
    }
    // Only an outright failure stops the run. Any other result, such as the directory already
    // existing, lets the report be written into it.
    if (platform::makeDirectory(result.reportDir) == platform::MakeDirResult::Failed) {
        result.error = "cannot create the report directory " + result.reportDir;
        return result;
    }
    // report.problems takes only the catalogue's problems. Each session's problems are passed to
    // analyseSession and are also appended to `problems`, so result.problems lists every problem
    // of the run.
    Catalogue cat = findSessions(options.resultsDir, result.reportDir, problems);
    for (const Problem& p : problems) report.problems.push_back(describe(p));
    report.unusedFiles = cat.unusedFiles;
    for (SessionFiles& s : cat.sessions) {
        std::vector<Problem> sessionProblems;
        readSessionRows(s, sessionProblems);
        report.sessions.push_back(analyseSession(s, report.settings, sessionProblems));
        for (const Problem& p : sessionProblems) problems.push_back(p);
        s = SessionFiles{};  // the rows are no longer needed
    }
    for (const Problem& p : problems) result.problems.push_back(describe(p));
    result.sessions = report.sessions.size();

    // Each page is written even when another cannot be.
    bool ok = true;
    // `&=` keeps `ok` false once any write has failed while the remaining pages are still
    // attempted. report.json and index.html come after the session pages.
    for (const SessionReport& s : report.sessions)
        ok &= writeText(platform::joinPath(result.reportDir, s.id + ".html"),
                        sessionPage(s, report), result.error);
    ok &= writeText(platform::joinPath(result.reportDir, "report.json"), reportJson(report),
                    result.error);
    ok &= writeText(platform::joinPath(result.reportDir, "index.html"), indexPage(report),
                    result.error);
    result.written = ok;
    // Moved out only at the end, after every page has been built from `report`.
    if (out) *out = std::move(report);
    return result;
}

}  // namespace orv_report
