/*
 * Runs the command-line tool end to end through runTool and checks its printed output and exit
 * status. It covers the usage text's head, tail and line ends, the start-up lines and usage
 * printed after a refused line, the report of an empty session search, and that a second run
 * starts again from the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "config/command_line.h"
#include "support/test_support.h"

namespace {

using testing_support::runTool;
using testing_support::TempDir;

// The lines printed with the default settings before the command line is parsed; every expected
// output below starts with them, or with the processor message followed by them.
const std::string kStartup =
    "Using Fast time weighting\r\nConfigured 8 percentiles\r\nUsing 15min statistics interval "
    "length\r\n";

// Captures printUsage into a string through a Console, so expected outputs are built from whatever
// the usage text currently is.
std::string usageText() {
    std::string text;
    platform::Console console(&text);
    orv::printUsage(console);
    return text;
}

TEST(Usage, HeadTailAndCrLfLineEnds) {
    const std::string usage = usageText();
    EXPECT_EQ(usage.rfind("\r\nQuellmark\r\nOrvane - Telwa Session Post Processing Command Line "
                          "Tool\r\n\r\nVersion :  V3.60\r\n\r\nUSAGE   :  orv_cmd [options] -s "
                          "<session dir> -d <output dir>\r\n\r\n",
                          0),
              0U);
    EXPECT_TRUE(
        usage.ends_with("                           Defaults to Split type handling\r\n\r\n"));
    EXPECT_NE(usage.find("        250, 316, 400, 500, 630, 800, 1000, 1250, 1600, 2000,\r\n"),
              std::string::npos);
    // Options the front end passes are not shown; every line ends with CR LF.
    for (const char* hidden : {"-npn", "-bin", "-csv"}) {
        EXPECT_EQ(usage.find(hidden), std::string::npos) << hidden;
    }
    // Counts CR LF pairs; when the counts of '\n' and of '\r' both equal this, no bare LF or lone
    // CR appears anywhere.
    std::ptrdiff_t lineEnds = 0;
    for (std::size_t at = 0; (at = usage.find("\r\n", at)) != std::string::npos; at += 2)
        ++lineEnds;
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), lineEnds);
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\r'), lineEnds);
}

// A refused line prints the start-up lines (after the processor message, when there is one),
// the parser's messages and the usage text, and ends the run with -1.
TEST(Run, RefusedLinesPrintStartupMessagesThenUsage) {
    TempDir dir;
    const std::string processor = "MSG: Non Intel Processor found. px version of code was set\r\n";
    const std::tuple<std::vector<std::string>, int, std::string> cases[] = {
        {{"-s", "only"}, 0, kStartup + "ERROR - Too few arguments\r\n"},
        // A request for the usage text, alone or on a whole line, is not an error.
        {{}, 0, kStartup},
        {{"-H"}, 0, kStartup},
        {{"-s", dir.path(), "-i", "7", "-d", dir / "out", "-h"},
         0,
         kStartup + "ERROR - 7 is an invalid interval - Using default\r\n"},
        {{"-s", "x"}, 20, processor + kStartup + "ERROR - Too few arguments\r\n"},
    };
    // The second field goes to runTool as its vector status, and only the case with 20 expects the
    // processor message first. A bare -h and an empty line also end with -1 and the full usage
    // text.
    for (const auto& [args, vectorStatus, before] : cases) {
        const auto r = runTool(args, vectorStatus);
        const std::string line = args.empty() ? "" : args.back();
        EXPECT_EQ(r.status, -1) << line;
        EXPECT_EQ(r.output, before + usageText()) << line;
    }
}

TEST(Run, EmptySearchReportsNoSessions) {
    TempDir dir;
    testing_support::makeDirs(dir / "empty");
    const auto r = runTool({"-s", dir / "empty", "-d", dir / "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kStartup + "Finding Sessions...\r\nMSG: No session under " + dir / "empty" +
                            "\r\nFound 0 Session(s)\r\n\r\nProcessed 0 out of 0 sessions\r\n");
}

// The first run sets one percentile and a 5 min interval; had that leaked, the second run's
// start-up lines would no longer match kStartup.
TEST(Run, EachRunStartsFromFreshState) {
    TempDir dir;
    auto first = runTool({"-s", dir.path(), "-d", dir / "out", "-p", "50", "-i", "5"});
    EXPECT_EQ(first.status, 0);
    auto second = runTool({"-s", dir.path(), "-d", dir / "out"});
    EXPECT_EQ(second.output.rfind(kStartup + "Finding Sessions...\r\n", 0), 0U);
}

}  // namespace
