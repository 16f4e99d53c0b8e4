#include <exception>
#include <new>

#include "app/run_state.h"
#include "config/command_line.h"
#include "config/settings.h"
#include "ipc/progress_pipe.h"
#include "platform/console.h"
#include "processing/session_driver.h"
#include "sessions/session_search.h"

namespace orv {

namespace {

void stopped(platform::Console& out, const char* reason) {
    try {
        out.print("ERR: Run stopped - %s\r\n", reason);
    } catch (...) {
        // Without memory even for the message the status alone tells.
    }
}

int run(RunState& state, int argc, const char* const* argv) {
    platform::Console& out = state.out;
    if (initDefaults(state.settings, state.searchPaths, state.sessions,
                     state.env.vectorStartupStatus, out) == 0) {
        return kExitRefused;
    }
    platform::makeStdoutUnbuffered();
    if (parseCommandLine(argc, argv, state.settings, state.searchPaths, out) == 0) {
        printUsage(out);
        return kExitRefused;
    }
    state.results.record.begin(argc, argv, state.settings);

    // From here on the settings are read-only.
    const ProcessingSettings& settings = state.settings;
    ProgressPipe pipe(settings.pipeName);
    pipe.open();

    out.print("Finding Sessions...\r\n");
    SessionSearchOptions search;
    search.recursive = settings.recursiveSearch;
    search.needWaveFiles = settings.needWaveFiles;
    const std::uint32_t found = findSessions(state.searchPaths, search, state.sessions, out);
    out.print("Found %u Session(s)\r\n", found);

    // A session that gave no results at all is counted apart from the processed ones.
    std::uint32_t processed = 0;
    std::uint32_t skipped = 0;
    {
        SessionProcessor processor(settings, state.results, state.analysis, state.env.audio);
        for (std::uint32_t i = 0; i < found; ++i) {
            if (processor.processSession(state.sessions.entries[i], pipe) ==
                SessionProcessor::Outcome::Skipped) {
                ++skipped;
            } else {
                ++processed;
            }
        }
    }

    out.print("\r\n");
    out.print("Processed %u out of %u sessions\r\n", processed, found);
    if (skipped != 0) {
        out.print("ERR: Skipped %u out of %u sessions - no results written\r\n", skipped, found);
    }
    if (found != 0 && !state.results.record.write(state.settings.outputDir, out))
        state.results.markLost();
    const int status = state.results.lost() || skipped != 0 ? kExitResultsLost : kExitOk;
    pipe.close();
    return status;
}

}  // namespace

int runOrvCmd(int argc, const char* const* argv, platform::Console& out,
              const RunEnvironment& environment) {
    RunState state(out, environment);
    int status = kExitStopped;
    // What the run cannot go on without (memory for its work tables, a worker thread) ends it
    // with a message; nothing escapes to the caller.
    try {
        status = run(state, argc, argv);
    } catch (const std::bad_alloc&) {
        stopped(out, "not enough memory");
    } catch (const std::exception& e) {
        stopped(out, e.what());
    }
    releaseLists(state.settings, state.searchPaths, state.sessions);
    return status;
}

}  // namespace orv
