/*
 * Builds a RunHistory from the JSON run records under a results directory: read loads the
 * run_<n>.json files, and fromTexts parses them in ascending run number. runs_ owns each RunInfo
 * through a unique_ptr, so the raw pointers held in latest_ and writers_ stay valid as runs_
 * grows. Records are applied oldest first, so a later run overwrites the earlier entry for the
 * same session key or file path. That is how latest and lastWriter answer with the newest run.
 */
#include "run_records.h"

#include <algorithm>
#include <cstdlib>

#include "json_reader.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace orv_report {
namespace {

constexpr const char* kRunDirectory = ".orv_runs";

// Empty when the member is missing or not a string, just as numberOf gives nullopt for a
// non-number.
std::string text(const Json* j) { return j && j->type == Json::String ? j->str : std::string(); }
std::optional<double> numberOf(const Json* j) {
    return j && j->type == Json::Number ? std::optional(j->number) : std::nullopt;
}

}  // namespace

RunHistory RunHistory::fromTexts(std::vector<Text> records, std::vector<Problem>& problems) {
    RunHistory h;
    // Run 7 is applied after run 3, so where both name a session or a file, run 7's entry is the
    // one kept.
    std::sort(records.begin(), records.end(),
              [](const Text& a, const Text& b) { return a.number < b.number; });
    for (const auto& [number, path, body] : records) {
        const std::optional<Json> j = parseJson(body);
        const Json* sessions = j ? j->find("sessions") : nullptr;
        // Unparsable JSON, a "record" other than "orv_cmd run" or no "sessions" array is reported,
        // and the maps stay untouched.
        if (!j || text(j->find("record")) != "orv_cmd run" || !sessions ||
            sessions->type != Json::Array) {
            problems.push_back({path, 0, "not a readable run record; ignored"});
            continue;
        }
        auto run = std::make_unique<RunInfo>();
        run->number = number;
        run->path = path;
        run->version = text(j->find("orv_cmd_version"));
        run->started = text(j->find("started_utc"));
        run->layout = text(j->find("layout"));
        if (const Json* c = j->find("command_line"))
            for (const Json& a : c->items) run->commandLine.push_back(a.str);
        if (const Json* s = j->find("settings"))
            if (const Json* f = s->find("filter"); f && f->type == Json::Object) {
                run->filterName = text(f->find("name"));
                run->filterWeighting = text(f->find("weighting"));
                run->filterTimeWeighting = text(f->find("time_weighting"));
                run->filterF1 = numberOf(f->find("f1")).value_or(0);
                run->filterF2 = numberOf(f->find("f2")).value_or(0);
            }
        // Any other layout value is keyed as flat.
        const bool bin = run->layout == "sub-directory";
        for (const Json& s : sessions->items) {
            RunSession rs;
            rs.run = run.get();
            rs.calibration = numberOf(s.find("calibration_db"));
            rs.rangeMultiplier = numberOf(s.find("range_multiplier"));
            const std::string name = text(s.find("name"));
            if (const Json* files = s.find("files"))
                for (const Json& f : files->items) {
                    rs.files.push_back(f.str);
                    h.writers_[f.str] = {run.get(), name};
                }
            h.latest_[{name, bin}] = std::move(rs);
        }
        h.runs_.push_back(std::move(run));
    }
    return h;
}

RunHistory RunHistory::read(const std::string& resultsDir, std::vector<Problem>& problems) {
    const std::string dir = platform::joinPath(resultsDir, kRunDirectory);
    std::vector<platform::DirEntry> entries;
    std::vector<Text> records;
    if (!platform::listDirectory(dir, "run_*.json", entries)) return {};
    for (const platform::DirEntry& e : entries) {
        char* end = nullptr;
        // The digits follow the four-character "run_" prefix and must end at ".json":
        // "run_12.json" gives 12, while "run_12a.json", "run_0.json" or a number above 10^9 is
        // skipped without a problem.
        const unsigned long n = std::strtoul(e.name.c_str() + 4, &end, 10);
        if (e.isDirectory || std::string(end) != ".json" || n == 0 || n > 1000000000UL) continue;
        std::vector<char> bytes;
        const std::string path = platform::joinPath(dir, e.name);
        // The read is capped at 64 MiB; any result but Ok reports the file and leaves it out.
        if (platform::readRegularFile(path, bytes, 64ULL << 20) != platform::ReadResult::Ok) {
            problems.push_back({path, 0, "cannot be read; ignored"});
            continue;
        }
        records.push_back(
            {static_cast<unsigned>(n), path, std::string(bytes.begin(), bytes.end())});
    }
    return fromTexts(records, problems);
}

const RunSession* RunHistory::latest(const std::string& session, bool binLayout) const {
    const auto it = latest_.find({session, binLayout});
    return it == latest_.end() ? nullptr : &it->second;
}

const std::pair<const RunInfo*, std::string>* RunHistory::lastWriter(
    const std::string& file) const {
    const auto it = writers_.find(file);
    return it == writers_.end() ? nullptr : &it->second;
}

}  // namespace orv_report
