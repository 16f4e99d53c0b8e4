// The run record: one small JSON file per run in <output>/.orv_runs/ ("run_<n>.json", n one
// more than the highest number there, never overwritten), saying which result files each
// session of the run wrote, with the command line, the settings and the time (UTC). A reader
// of the output directory takes each session from the files of the latest run that wrote
// it, so files left by an earlier run with other settings are not mixed in, and a later run
// of some sessions leaves the others' records valid. Session names never begin with '.', so
// the directory cannot be a session's, and its files are not .csv result files.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "config/processing_settings.h"
#include "platform/console.h"
#include "sessions/session_record.h"

namespace orv {

class RunRecord {
public:
    static constexpr const char* kDirectory = ".orv_runs";

    // At start-up, once the command line is read: the time, the command line, the settings.
    void begin(int argc, const char* const* argv, const ProcessingSettings& settings);
    // A session's result files begin (the name its files carry).
    void beginSession(const std::string& fileName, const SessionRecord& session);
    // A result file was created, for the session begun last. Any thread.
    void addFile(const std::string& path);

    // The record's text; file paths relative to `outputDir` with '/' between their parts.
    std::string json(const std::string& outputDir) const;
    // Writes the record at the end of a run that processed sessions. False (with
    // "ERR: Unable to write <path> : <reason>") when it could not be written.
    bool write(const std::string& outputDir, platform::Console& out) const;

private:
    struct Session {
        std::string name, directory;
        float calibration = 0, rangeMultiplier = 0;
        std::vector<std::string> files;
    };
    mutable std::mutex mutex_;
    std::string started_;
    std::vector<std::string> commandLine_;
    ProcessingSettings settings_;
    std::vector<Session> sessions_;
};

}  // namespace orv
