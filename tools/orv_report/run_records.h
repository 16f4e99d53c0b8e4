// The run records orv_cmd leaves in its output directory (.orv_runs/run_<n>.json, one per run):
// which result files each session of a run wrote. A session is reported from the files of
// its latest run; a file that a later run wrote again belongs to that later run.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "result_files.h"

namespace orv_report {

// One run of orv_cmd as its record states it.
struct RunInfo {
    unsigned number = 0;                         // n of run_<n>.json: runs are ordered by it
    std::string path, version, started, layout;  // layout: "flat" or "sub-directory"
    std::vector<std::string> commandLine;
    // The filtered channel's settings, when the run had one.
    std::string filterName, filterWeighting, filterTimeWeighting;
    double filterF1 = 0, filterF2 = 0;
};

// What a run says of one session.
struct RunSession {
    const RunInfo* run = nullptr;
    std::optional<double> calibration, rangeMultiplier;
    std::vector<std::string> files;  // relative to the results directory, '/' between parts
};

class RunHistory {
public:
    // Reads every record in resultsDir/.orv_runs; a record that cannot be read is a problem.
    static RunHistory read(const std::string& resultsDir, std::vector<Problem>& problems);
    struct Text {
        unsigned number = 0;
        std::string path, text;
    };
    // The same from the records' texts.
    static RunHistory fromTexts(std::vector<Text> records, std::vector<Problem>& problems);

    bool empty() const { return runs_.empty(); }
    // The latest run of a session (its file name; binLayout: its -bin directory), if any.
    const RunSession* latest(const std::string& session, bool binLayout) const;
    // The latest run that wrote a file (relative path), if any, and the session it wrote it for.
    const std::pair<const RunInfo*, std::string>* lastWriter(const std::string& file) const;

private:
    std::vector<std::unique_ptr<RunInfo>> runs_;
    std::map<std::pair<std::string, bool>, RunSession> latest_;
    std::map<std::string, std::pair<const RunInfo*, std::string>> writers_;
};

}  // namespace orv_report
