/*
 * Drives parseCommandLine directly after initDefaults has set the start-up defaults. For each
 * command line it checks what the parser prints, which settings move off their defaults, and
 * whether the line is accepted. parse builds argv with the program name first and keeps the
 * parser's output apart from the start-up lines. changes compares a settings object field by field
 * against a default parse and writes only the fields that differ. The table test expands $s, $d
 * and $t placeholders before parsing, and a separate test covers duplicate search paths.
 */
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "config/settings.h"
#include "platform/directory.h"
#include "sessions/search_paths.h"
#include "sessions/session_record.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// ok holds parseCommandLine's return: 1 for an accepted line, 0 for a refused one in every case
// below.
struct Parsed {
    int ok = 0;
    orv::ProcessingSettings s;
    orv::SearchPathList paths;
    std::string out;  // what the parser printed (start-up lines excluded)
};

// Parses "orv_cmd <args>" after the start-up defaults.
Parsed parse(const std::vector<std::string>& args) {
    // Start-up output goes to its own console and is dropped, so out holds only what
    // parseCommandLine printed.
    Parsed p;
    orv::SessionTable table;
    std::string startup;
    platform::Console quiet(&startup);
    orv::initDefaults(p.s, p.paths, table, 0, quiet);
    // argv[0] is the program name, as in a real process; the c_str pointers stay valid because
    // args outlives the call.
    std::vector<const char*> argv{"orv_cmd"};
    for (const auto& a : args) argv.push_back(a.c_str());
    platform::Console console(&p.out);
    p.ok = orv::parseCommandLine(static_cast<int>(argv.size()), argv.data(), p.s, p.paths, console);
    return p;
}

// The settings that differ from the start-up defaults, as "name=value" words (the output
// directory aside).
std::string changes(const orv::ProcessingSettings& s) {
    // The settings of an empty line are the baseline every field is compared with, so a change to
    // the start-up defaults moves the baseline with it.
    const orv::ProcessingSettings d = parse({}).s;
    std::ostringstream o;
    // A field is written only when it differs, as "name=value " with a trailing space; -w c gives
    // "w=2 ". Fields always appear in the order below, and expected strings must follow it.
    const auto add = [&](const char* name, const auto& value, const auto& base) {
        if (value != base) o << name << "=" << value << " ";
    };
    add("i", s.statsIntervalMin, d.statsIntervalMin);
    add("leq", s.leqInterval, d.leqInterval);
    add("w", s.generalWeighting, d.generalWeighting);
    add("oct", s.octaveBandCount, d.octaveBandCount);
    add("ofw", s.octaveFreqWeighting, d.octaveFreqWeighting);
    add("otw", s.octaveTimeWeighting, d.octaveTimeWeighting);
    // The filter type is cast so it streams as a number, for example aux=3 after -bpf.
    add("aux", static_cast<unsigned>(s.auxFilterType), static_cast<unsigned>(d.auxFilterType));
    add("f1", s.auxFreq1, d.auxFreq1);
    add("f2", s.auxFreq2, d.auxFreq2);
    add("b1", s.auxBand1, d.auxBand1);
    add("b2", s.auxBand2, d.auxBand2);
    add("afw", s.auxFreqWeighting, d.auxFreqWeighting);
    add("atw", s.auxTimeWeighting, d.auxTimeWeighting);
    add("trg", s.triggeredHandling, d.triggeredHandling);
    add("bin", s.binMode, d.binMode);
    add("csv", s.rawLevelCsv, d.rawLevelCsv);
    add("wave", s.needWaveFiles, d.needWaveFiles);
    add("r", s.recursiveSearch, d.recursiveSearch);
    add("pipe", s.pipeName, d.pipeName);
    add("evt", s.eventsOn, d.eventsOn);
    add("db", s.eventThresholdDb, d.eventThresholdDb);
    add("min", s.eventMinSeconds, d.eventMinSeconds);
    add("evc", s.eventClipsPerDay, d.eventClipsPerDay);
    // Percentiles make one word, comma-separated with a trailing space: -p 90 10 50 gives
    // "p=10,50,90 ".
    if (s.percentiles != d.percentiles) {
        o << "p=";
        for (std::size_t i = 0; i < s.percentiles.size(); ++i)
            o << s.percentiles[i] << (i + 1 < s.percentiles.size() ? "," : " ");
    }
    return o.str();
}

class CommandLine : public ::testing::Test {
protected:
    std::string session() const { return dir_ / "sessions"; }
    std::string out() const { return dir_ / "out"; }

    TempDir dir_;
};

// Only the session directory is made beforehand; the exists check below shows the parse creates
// the output directory.
TEST_F(CommandLine, MinimalLineIsAcceptedAndOutputDirectoryResolved) {
    testing_support::makeDirs(session());
    Parsed p = parse({"-s", session(), "-d", out()});
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(changes(p.s), "");
    EXPECT_EQ(p.paths.paths, std::vector<std::string>{session()});
    EXPECT_TRUE(testing_support::exists(out()));
    EXPECT_TRUE(p.s.outputDirValid);
    std::string canonical;
    ASSERT_TRUE(platform::canonicalDirectory(out(), canonical));
    // The stored output directory is the canonical path with a trailing separator, in native form.
    EXPECT_EQ(p.s.outputDir, testing_support::native(canonical + "/"));
    // Too long for the result paths.
    std::string deep = dir_.path();
    while (deep.size() < 270) deep += "/dddddddddddddddddddd";
    // Appending 21-character components takes the path past 270 characters, and that line is
    // refused outright. A missing parent, by contrast, shows up as outputDirValid being false.
    EXPECT_EQ(parse({"-s", session(), "-d", deep}).ok, 0);
    EXPECT_FALSE(parse({"-s", session(), "-d", dir_ / "no/such/parent"}).s.outputDirValid);
}

// Each line: what the parser prints, which settings it changes and whether the line is
// accepted. "$s" and "$d" stand for a session and an output directory, "$t/" for the
// temporary directory; a line without "$s" or "$d" is "-s $s -d $d" followed by the options.
TEST_F(CommandLine, OptionsTheirMessagesAndTheSettingsTheyChange) {
    // ok defaults to 1, so only refused lines spell out 0.
    struct Case {
        std::vector<std::string> args;
        std::string out, changed;
        int ok = 1;
    };
    // A -p value of abc, nan, inf or 1e99 brings this message and the earlier percentiles stay,
    // while 12abc is read as 12.
    const std::string pct = "ERROR - Unable to set percentiles - Using defaults\r\n";
    // freq follows the refused value directly, so a missing value leaves just "ERROR - " before
    // it, as for -bpf 100.
    const std::string freq = " is an invalid frequency - Disabling Additional Filtering\r\n";
    const std::string trg =
        " is an invalid selection for triggered file handling - Using default\r\n";
    const std::string aux = "Enabled aux filter bank\r\n";
    // bad("7", interval) gives "ERROR - 7 is an invalid interval - Using default\r\n".
    const auto bad = [](const std::string& value, const char* what) {
        return "ERROR - " + value + " is an invalid " + what + "\r\n";
    };
    const auto oct = [](const char* tw, const char* fw) {
        return std::string("Enabled octave filter bank\r\nUsing ") + tw +
               " time weighting\r\nUsing " + fw + " frequency weighting\r\n";
    };
    // An analysis option that did not set its analysis, named after the parse.
    const auto unset = [](const std::string& words, const char* how, const std::string& now) {
        // Keyed by the first four characters of the option words, so "-leq 3" and "-leq" both find
        // "-leq"; at() throws on an unlisted key. unset("-leq 3", "refused", noLeq) gives "ERR:
        // -leq 3 is refused (expected -leq <1, 2, 4, 10, 20, 30, 60>) - no short Leq results\r\n".
        const std::map<std::string, std::string> forms = {
            {"-leq", "-leq <1, 2, 4, 10, 20, 30, 60>"}, {"-oct", "-oct <1 or 3> <A/C/Z> <F/S/N>"},
            {"-lpf", "-lpf <f1> <A/C> <F/S/N>"},        {"-hpf", "-hpf <f1> <A/C> <F/S/N>"},
            {"-bpf", "-bpf <f1 f2> <A/C> <F/S/N>"},     {"-apf", "-apf <A/C> <F/S/N>"}};
        return "ERR: " + words + " is " + how + " (expected " + forms.at(words.substr(0, 4)) +
               ") - " + now + "\r\n";
    };
    const std::string noOct = "no octave analysis", noAux = "no filtered channel",
                      noLeq = "no short Leq results";
    const std::string notOption = " is not an option";
    // Used for a word whose length fits no option: -leqq has five characters and "-" one. -leg has
    // an allowed length and gets the plain message instead.
    const std::string length = notOption + " (option words have 2 or 4 characters)\r\n";
    const char* const interval = "interval - Using default";
    const char* const leq = "Leq interval - Using default";
    const char* const fw = "frequency weighting - Using default";
    const char* const dir = "output directory";
    const char* const thr = "event threshold (0 to 200 dB) - Events disabled";
    const char* const dur = "event duration (0.1 s or more) - Events disabled";
    const auto evt = [](const char* db, const char* s) {
        return std::string("MSG: Noise events above ") + db + " dB lasting " + s + " s or more\r\n";
    };
    // A plain file, so -d can name something that exists but is not a directory.
    testing_support::writeFile(dir_ / "afile", "x");
    // Expected change strings follow changes()'s field order. For instance, -oct 3 Z S gives 36
    // bands, ofw=0 and otw=3, and also sets wave=1; every octave, filter and event line that takes
    // effect does the same.
    const Case cases[] = {
        // Structure: too few arguments, no output directory, no search path, unknown options
        // (the first refused word is named; -h asks for the usage text).
        {{"-s", "$s", "-d"}, "ERROR - Too few arguments\r\n", "", 0},
        {{"-s", "$s", "b", "c"}, "ERROR - No output directory given\r\n", "", 0},
        {{"-d", "$d", "x", "y"}, "ERROR - No session location given\r\n", "", 0},
        {{"-h"}, "", "", 0},
        {{"-leqq", "-zzz"}, "ERROR - -leqq" + length, "", 0},
        {{"-"}, "ERROR - -" + length, "", 0},
        {{"-leg", "1"}, "ERROR - -leg" + notOption + "\r\n", "", 0},
        // Only an accepted line names its unset analyses.
        {{"-oct", "3", "A", "-zzz"}, "ERROR - -zzz" + notOption + "\r\n", "", 0},
        // Upper-case words, and four-letter words that begin with a two-letter name.
        {{"-S", "$s", "-D", "$d", "-R"}, "", "r=1 "},
        {{"-sab", "$s", "-Dxy", "$d", "-Iab", "30"},
         "Using 30min statistics interval length\r\n",
         "i=30 "},
        // Values that do not begin with "-" are skipped without a message.
        {{"stray", "words"}, "", ""},
        // Percentiles: sorted; a bad value keeps the defaults; a later -p replaces an earlier.
        {{"-p", "90", "10", "50"}, "Configured 3 percentiles\r\n", "p=10,50,90 "},
        {{"-p", "10", "abc"}, pct, ""},
        {{"-p", "12abc", "33.3"}, "Configured 2 percentiles\r\n", "p=12,33.3 "},
        {{"-p", "5", "nan"}, pct, ""},
        {{"-p", "5", "inf"}, pct, ""},
        {{"-p", "5", "1e99"}, pct, ""},
        {{"-p", "-r"}, pct, "r=1 "},
        {{"-p"}, pct, ""},
        {{"-p", "5", "-p", "7", "3"},
         "Configured 1 percentiles\r\nConfigured 2 percentiles\r\n",
         "p=3,7 "},
        // Statistics interval; -i takes the next argument whatever it is.
        {{"-i", "60"}, "Using 0min statistics interval length\r\n", "i=0 "},
        {{"-i", "7"}, bad("7", interval), ""},
        {{"-i", "x"}, bad("x", interval), ""},
        {{"-i", "10min"}, "Using 10min statistics interval length\r\n", "i=10 "},
        {{"-i", "-5"}, bad("-5", interval), ""},
        {{"-i"}, bad("", interval), ""},
        {{"-s", "$s", "-i", "-d", "$d"},
         bad("-d", interval) + "ERROR - No output directory given\r\n",
         "",
         0},
        // Leq interval.
        {{"-leq", "60"}, "Using 0min Leq interval length\r\n", "leq=0 "},
        {{"-LEQ", "4"}, "Using 4min Leq interval length\r\n", "leq=4 "},
        {{"-leq", "3"}, bad("3", leq) + unset("-leq 3", "refused", noLeq), ""},
        {{"-leq", "4", "-leq", "x"},
         "Using 4min Leq interval length\r\n" + bad("x", leq) +
             unset("-leq x", "refused", "short Leq results as set by -leq 4"),
         "leq=4 "},
        {{"-leq"}, bad("", leq) + unset("-leq", "incomplete", noLeq), ""},
        // General weighting: an invalid later -w goes back to the default.
        {{"-w", "c"}, "", "w=2 "},
        {{"-w", "C", "-w", "Z"}, bad("Z", fw), ""},
        {{"-w"}, bad("", fw), ""},
        // Output directory.
        {{"-d", "$t/other"}, "ERROR - Multiple output directories given.\r\n", "", 0},
        {{"-s", "$s", "-d", "$t/no/such/parent"}, bad("$t/no/such/parent", dir), "", 0},
        {{"-s", "$s", "-d", "$t/afile"}, bad("$t/afile", dir), "", 0},
        {{"-s", "$s", "-r", "-d"}, bad("", dir), "r=1 ", 0},
        // After a refused output directory the following option fails the parse at once.
        {{"-s", "$s", "-d", "$t/x/y", "-d", "$d"}, bad("$t/x/y", dir), "", 0},
        // Octave bank; an option word where a letter belongs ends the option silently.
        {{"-oct", "3", "Z", "S"}, oct("Slow", "Z"), "oct=36 ofw=0 otw=3 wave=1 "},
        {{"-oct", "1", "c", "n"}, oct("None", "C"), "oct=12 ofw=2 otw=0 wave=1 "},
        {{"-oct", "2", "A", "F"},
         bad("2", "octave type - Disabling Octaves") + unset("-oct 2 A F", "refused", noOct),
         ""},
        {{"-s", "$s", "-oct", "3", "-d", "$d"}, unset("-oct 3", "incomplete", noOct), ""},
        {{"-oct", "3", "Q", "F"}, bad("Q", fw) + unset("-oct 3 Q F", "refused", noOct), ""},
        {{"-oct", "3", "A", "X"},
         bad("X", "time weighting - Using default") + unset("-oct 3 A X", "refused", noOct),
         ""},
        {{"-oct"},
         bad("", "octave type - Disabling Octaves") + unset("-oct", "incomplete", noOct),
         ""},
        {{"-oct", "3", "Z"}, unset("-oct 3 Z", "incomplete", noOct), ""},
        {{"-oct", "1", "A", "F", "-oct", "3", "A"},
         oct("Fast", "A") + unset("-oct 3 A", "incomplete", "octave analysis as set by -oct 1 A F"),
         "oct=12 wave=1 "},
        // Filtered channel: corners at the band edges of the accepted frequencies.
        {{"-lpf", "1000", "A", "F"}, aux, "aux=1 f1=1122.02 b1=16 afw=1 atw=2 wave=1 "},
        {{"-hpf", "1000", "A", "F"}, aux, "aux=2 f1=891.251 b1=16 afw=1 atw=2 wave=1 "},
        {{"-bpf", "100", "1000", "C", "S"},
         aux,
         "aux=3 f1=89.1251 f2=1122.02 b1=6 b2=16 afw=2 atw=3 wave=1 "},
        {{"-bsf", "25", "20000", "A", "N"}, aux, "aux=4 f1=22.3872 f2=22387.2 b2=29 afw=1 wave=1 "},
        {{"-bpf", "316", "3160", "A", "F"},
         aux,
         "aux=3 f1=281.838 f2=3548.13 b1=11 b2=21 afw=1 atw=2 wave=1 "},
        {{"-lpf", "315", "A", "F"},
         "ERROR - 315" + freq + unset("-lpf 315 A F", "refused", noAux),
         ""},
        {{"-lpf", "0", "A", "F"}, "ERROR - 0" + freq + unset("-lpf 0 A F", "refused", noAux), ""},
        {{"-lpf", "x", "A", "F"}, "ERROR - x" + freq + unset("-lpf x A F", "refused", noAux), ""},
        {{"-lpf", "1000", "Z", "F"}, unset("-lpf 1000 Z F", "refused", noAux), ""},
        {{"-bpf", "500", "2000", "Z", "F"}, unset("-bpf 500 2000 Z F", "refused", noAux), ""},
        {{"-bpf", "500", "2000"}, unset("-bpf 500 2000", "incomplete", noAux), ""},
        {{"-hpf", "1000", "A", "-r"}, unset("-hpf 1000 A", "incomplete", noAux), "r=1 "},
        // The last valid filter option is in force; an invalid later one changes nothing.
        {{"-lpf", "1000", "A", "F", "-hpf", "2000", "C", "S"},
         aux + aux,
         "aux=2 f1=1778.28 b1=19 afw=2 atw=3 wave=1 "},
        {{"-lpf", "1000", "A", "F", "-hpf", "999", "C", "S"},
         aux + "ERROR - 999" + freq +
             unset("-hpf 999 C S", "refused", "filtered channel as set by -lpf 1000 A F"),
         "aux=1 f1=1122.02 b1=16 afw=1 atw=2 wave=1 "},
        {{"-apf", "C", "S"}, aux, "aux=6 afw=2 atw=3 wave=1 "},
        {{"-apf", "Z", "S"}, "ERROR - Z" + freq + unset("-apf Z S", "refused", noAux), ""},
        {{"-apf", "Q", "S"},
         bad("Q", fw) + "ERROR - Q" + freq + unset("-apf Q S", "refused", noAux),
         ""},
        {{"-s", "$s", "-apf", "-d", "$d"},  // -d still handled
         "ERROR - -d" + freq + unset("-apf", "incomplete", noAux),
         ""},
        {{"-bpf", "100"}, "ERROR - " + freq + unset("-bpf 100", "incomplete", noAux), ""},
        // Triggered sessions, sub-directory layout, raw levels and the progress pipe.
        {{"-trg", "c"}, "", "trg=1 "},
        {{"-trg", "C", "-trg", "split"}, "", ""},
        {{"-trg", "C", "-trg", "x"}, "ERROR - x" + trg, ""},
        {{"-s", "$s", "-trg", "-d", "$d"}, "ERROR - -d" + trg, ""},
        {{"-bin", "-csv", "-npn", "front"}, "", "bin=1 csv=1 wave=1 pipe=front "},
        {{"-npn"}, "", ""},
        // Noise events: a refused -evt or -evc value leaves events off, whatever the order.
        {{"-evt", "60", "1"}, evt("60", "1"), "wave=1 evt=1 db=60 min=1 "},
        {{"-EVT", "62.5", "0.1", "-evc", "0"},
         evt("62.5", "0.1") + "MSG: Audio clips of at most 0 events a day\r\n",
         "wave=1 evt=1 db=62.5 min=0.1 evc=0 "},
        {{"-evt", "200", "3600"}, evt("200", "3600"), "wave=1 evt=1 db=200 min=3600 "},
        {{"-evt", "201", "1"}, bad("201", thr), ""},
        {{"-evt", "-5", "1"}, bad("-5", thr), ""},
        {{"-evt", "60dB", "1"}, bad("60dB", thr), ""},
        {{"-evt", "nan", "1"}, bad("nan", thr), ""},
        {{"-evt", "60", "0.09"}, bad("0.09", dur), ""},
        {{"-evt", "60", "x"}, bad("x", dur), ""},
        {{"-s", "$s", "-evt", "60", "-d", "$d"}, bad("", dur), "", 1},
        {{"-evt"}, bad("", thr), ""},
        {{"-evt", "60", "1", "-evc", "x"},
         evt("60", "1") + bad("x", "clip count (0 to 100000) - Events disabled"),
         "db=60 min=1 "},
        {{"-evc", "-1", "-evt", "60", "1"},
         bad("-1", "clip count (0 to 100000) - Events disabled") + evt("60", "1"),
         "db=60 min=1 "},
    };
    // Each placeholder is replaced wherever it occurs, searching again from the start after every
    // replacement, so messages quoting $t paths match the real directory.
    const auto expand = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"$s", session()},
                                       {"$d", out()},
                                       {"$t", dir_.path()}}) {
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        }
        return text;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        // A case naming neither $s nor $d gets "-s <session> -d <out>" in front. Cases that place
        // them themselves test ordering, such as -i or -apf swallowing the -d that follows.
        if (std::ranges::find_if(c.args, [](const std::string& a) {
                return a == "$s" || a == "$d";
            }) == c.args.end())
            args = {"-s", session(), "-d", out()};
        for (const std::string& a : c.args) args.push_back(expand(a));
        std::string line;
        // The trace shows the line as written, placeholders unexpanded, so a failure names its
        // case.
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Parsed p = parse(args);
        EXPECT_EQ(p.out, expand(c.out));
        EXPECT_EQ(changes(p.s), c.changed);
        EXPECT_EQ(p.ok, c.ok);
    }
}

// A repeated path is dropped with a message and its first occurrence kept; /a and /b need not
// exist for the line to be accepted.
TEST_F(CommandLine, SearchPaths) {
    Parsed p = parse({"-s", "/a", "/b", "/a", "-d", out()});
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.out, "MSG: Duplicate Search Path Given - \"/a\".\r\n");
    EXPECT_EQ(p.paths.paths, (std::vector<std::string>{"/a", "/b"}));
    // A path that only starts like an earlier one is a different directory.
    testing_support::makeDirs(dir_ / "S10");
    testing_support::makeDirs(dir_ / "S1");
    // S1/ counts as a duplicate of S1 despite the trailing slash, the message quotes it as given,
    // and S10 is not mistaken for S1.
    p = parse({"-s", dir_ / "S10", dir_ / "S1", dir_ / "S1/", "-d", out()});
    EXPECT_EQ(p.paths.paths, (std::vector<std::string>{dir_ / "S10", dir_ / "S1"}));
    EXPECT_EQ(p.out, "MSG: Duplicate Search Path Given - \"" + dir_ / "S1/" + "\".\r\n");
    // Only duplicates still count as a given search path.
    p = parse({"-s", "/a", "-s", "/a", "-d", out()});
    // The list still holds /a after the second -s, so the line is accepted rather than reported as
    // having no session location.
    EXPECT_EQ(p.ok, 1);
}

}  // namespace
