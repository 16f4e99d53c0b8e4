/*
 * Turns the command line into ProcessingSettings and search paths. A Parser walks argv once with
 * the cursor pos_: words that follow no option are skipped; each option word goes to a handler,
 * which takes its values and leaves pos_ just past the last word it consumed. The analysis options
 * (-leq, -oct and the filter options) report how they ended to note(), which keeps either the
 * words of the option that set the analysis or an entry for the end-of-run report. After the scan,
 * a refused -evt or -evc turns events off, -s and -d must both have been given, and unset analyses
 * are listed. A result of 0 means the caller prints the usage text.
 */
#include "config/command_line.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/settings.h"
#include "level_library/fweight.h"
#include "level_library/tweight.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "sessions/search_paths.h"

namespace orv {
namespace {

// printUsage prints these lines in order. The nullptr entry is where the version line goes, since
// that line needs the version number.
constexpr const char* kUsage[] = {
    "\r\nQuellmark\r\n",
    "Orvane - Telwa Session Post Processing Command Line Tool\r\n\r\n",
    nullptr,  // "Version :  V%.2f\r\n\r\n", printed with the version number
    "USAGE   :  orv_cmd [options] -s <session dir> -d <output dir>\r\n\r\n",
    "OPTIONS : -h               This help message\r\n",
    "\r\n",
    "-----  Common Statistics Options -------\r\n",
    "          -p <n1 n2 n3...> List of required space separated percentiles\r\n",
    "                           If not set the following default values are used\r\n",
    "                           1 5 10 25 50 75 90 99\r\n\r\n",
    "          -i <n>           Statistics interval in minutes\r\n",
    "                           <1, 2, 3, 4, 5, 10, 15, 20, 30 or 60>\r\n",
    "                           If not set, defaults to 15min\r\n",
    "                           Note - Length of interval for triggered PCM data is\r\n",
    "                           determined by the length of each PCM file\r\n",
    "\r\n",
    "-----  General Statistics Specific Options -------\r\n",
    "          -w <A/C>         General Statistics Frequency Weighting (A or C)\r\n",
    "                           If not set, defaults to A\r\n\r\n",
    "          -leq <n>         Enable Equivalent level calculation\r\n",
    "                           n - calculation interval in seconds\r\n",
    "                           <1, 2, 4, 10, 20, 30, 60>\r\n",
    "\r\n",
    "-----  Octave Band Statistics Specific Options -------\r\n",
    "          -oct <1 or 3> <A/C/Z> <F/S/N>\r\n",
    "                           Enable octave band analysis\r\n",
    "                           1 or 3 - 1/1 or 1/3 Octaves\r\n",
    "                           A/C/Z  - Frequency Weighting (A Default)\r\n",
    "                           F/S/N  - Time Weighting (F Default)\r\n",
    "\r\n",
    "-----  Additional Filtered Output File -------\r\n",
    "        Only one filter type allowed\r\n",
    "        If conflicting options are presented\r\n",
    "        the rightmost conflicting option is used\r\n",
    "        Accepted frequencies are as follows: (in Hz)\r\n",
    "        25, 31, 40, 50, 63, 80, 100, 125, 160, 200,\r\n",
    "        250, 316, 400, 500, 630, 800, 1000, 1250, 1600, 2000,\r\n",
    "        2500, 3160, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000\r\n",
    "          -lpf <f1> <A/C> <F/S/N>\r\n",
    "                                Enable Low-Pass Filter\r\n",
    "                                f1    - Filter Cut-off Frequency\r\n",
    "                                A/C   - Frequency Weighting (A Default)\r\n",
    "                                F/S/N - Time Weighting (F Default)\r\n",
    "          -hpf <f1> <A/C> <F/S/N>\r\n",
    "                                Enable High-Pass Filter\r\n",
    "                                f1    - Filter Cut-off Frequency\r\n",
    "                                A/C   - Frequency Weighting (A Default)\r\n",
    "                                F/S/N - Time Weighting (F Default)\r\n",
    "          -bpf <f1 f2> <A/C> <F/S/N>\r\n",
    "                                Enable Band-Pass Filter\r\n",
    "                                f1 f2 - Filter Pass Band\r\n",
    "                                A/C   - Frequency Weighting (A Default)\r\n",
    "                                F/S/N - Time Weighting (F Default)\r\n",
    "          -bsf <f1 f2> <A/C> <F/S/N>\r\n",
    "                                Enable Band-Stop Filter\r\n",
    "                                f1 f2 - Filter Stop Band\r\n",
    "                                A/C   - Frequency Weighting (A Default)\r\n",
    "                                F/S/N - Time Weighting (F Default)\r\n",
    "          -apf <A/C> <F/S/N>\r\n",
    "                                Enable All Pass Results (No Filtering)\r\n",
    "                                A/C   - Frequency Weighting (A Default)\r\n",
    "                                F/S/N - Time Weighting (F Default)\r\n",
    "\r\n",
    "-----  Input and Output Location Specific Options -------\r\n",
    "          -r               Recursively search for sessions on path\r\n\r\n",
    "          -s <s1 s2...>    Space Separated Session locations <s1 s2..>\r\n",
    "                           Must be set\r\n\r\n",
    "          -d <dir>         Output directory <dir>\r\n",
    "                           Must be set\r\n",
    "                           Directory will be created if not found\r\n",
    "                           Output files will be saved to this directory\r\n",
    "                           Filenames created will follow session names\r\n",
    "\r\n",
    "-----  Session Type Handling Options -------\r\n",
    "          -trg <S/C>\r\n",
    "                           Triggered file handling type\r\n",
    "                           S - Split - Statistics Results Given on Interval Time AND "
    "End-Of-File\r\n",
    "                           C - Continual - Statistics Results given on End-Of-File only\r\n",
    "                           Defaults to Split type handling\r\n",
    "\r\n",
};

// The longest absolute output directory, without the separator added after it.
constexpr std::size_t kMaxOutputDirLength = 258;

// The argument must not be null. An empty word reads '\0' and does not count as an option word. A
// negative number such as "-5" does count, so numberValue has to tell such words apart.
bool startsWithDash(const char* s) { return s[0] == '-'; }

// How an option that switches an analysis on ended.
enum class Outcome {
    Done,        // every value valid: the analysis is set
    Incomplete,  // a value missing, or an option word where it belongs
    Refused,     // a value that is not accepted
};

// The analyses the command line switches on. An option that does not set its analysis is
// named after the parse, with what is in force instead.
enum Analysis : std::size_t { kShortLeq, kOctaves, kFilteredChannel, kAnalysisCount };
// Indexed by Analysis, so the order here must follow the enum.
constexpr const char* kAnalysisNames[kAnalysisCount] = {"short Leq results", "octave analysis",
                                                        "filtered channel"};

// A row of the table below. valueCount is how many following words givenWords may echo when the
// option is reported.
struct AnalysisOption {
    const char* name;  // the option word
    const char* form;  // the whole option, as the usage text gives it
    int valueCount;    // the values of a complete option
    Analysis analysis;
};
// analysisOption matches `name` case-sensitively. Each note() call passes one of these lowercase
// literals, so the case the user typed does not matter here.
constexpr AnalysisOption kAnalysisOptions[] = {
    {"-leq", "-leq <1, 2, 4, 10, 20, 30, 60>", 1, kShortLeq},
    {"-oct", "-oct <1 or 3> <A/C/Z> <F/S/N>", 3, kOctaves},
    {"-lpf", "-lpf <f1> <A/C> <F/S/N>", 3, kFilteredChannel},
    {"-hpf", "-hpf <f1> <A/C> <F/S/N>", 3, kFilteredChannel},
    {"-bpf", "-bpf <f1 f2> <A/C> <F/S/N>", 4, kFilteredChannel},
    {"-bsf", "-bsf <f1 f2> <A/C> <F/S/N>", 4, kFilteredChannel},
    {"-apf", "-apf <A/C> <F/S/N>", 2, kFilteredChannel},
};

// Linear search of the seven rows. Falling back to the first row keeps the returned reference
// valid.
const AnalysisOption& analysisOption(const char* name) {
    for (const AnalysisOption& option : kAnalysisOptions) {
        if (std::strcmp(option.name, name) == 0) return option;
    }
    return kAnalysisOptions[0];  // every caller names a row of the table
}

// Case-insensitive, so "-H" also asks for help.
bool isHelpWord(const char* word) { return ::strcasecmp(word, "-h") == 0; }

// A whole number read from the start of `text` (strtoll, base 10): true when at least one
// character was converted. 64 bits on every system (a long has 32 on Windows), so the range
// checks of the callers hold everywhere.
bool readWholeNumber(const char* text, long long& value) {
    // errno is reset so that a caller could tell an overflow from a real value. On overflow
    // strtoll gives LLONG_MIN or LLONG_MAX, which the callers' range checks then refuse.
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    // Only the start has to be a number, so trailing characters are accepted: "15min" reads 15 and
    // "3x" reads 3.
    return end != text;
}

// A number that is the whole of `text` (strtod), finite.
bool readWholeDecimal(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole word must be a finite number: "1.5dB" is refused, and so are "inf" and "nan".
    return end != text && *end == '\0' && std::isfinite(value);
}

// One pass over the arguments. pos_ is the cursor all handlers share. ok_ false makes the run
// refuse at the next option word, or at the end. setBy_ and unset_ collect what
// reportUnsetAnalyses prints once the scan succeeds.
class Parser {
public:
    Parser(int argc, const char* const* argv, ProcessingSettings& s, SearchPathList& paths,
           platform::Console& out)
        : argc_(argc), argv_(argv), s_(s), paths_(paths), out_(out) {}

    int run();

private:
    // The argument at `i`, or nullptr past the end.
    const char* arg(int i) const { return i < argc_ ? argv_[i] : nullptr; }
    // The argument at `i`, or "" past the end (for messages about a missing value).
    const char* text(int i) const { return i < argc_ ? argv_[i] : ""; }

    void searchPaths();
    void percentiles();
    Outcome interval(bool leq);
    void weighting();
    void outputDirectory();
    Outcome octave();
    Outcome filter(AuxFilterType type);
    void triggered();
    void events();
    void eventClips();
    const char* numberValue();
    bool resolveOutputDirectory(const char* dir);

    // Keeps how the analysis option `name`, whose word stands at `start`, ended.
    void note(const char* name, int start, Outcome outcome);
    // The option at `start` as given: the words it took, and the values it left that belong
    // to it (up to its value count, up to the next option word).
    std::string givenWords(int start, int valueCount) const;
    // One line for each analysis option that did not set its analysis.
    void reportUnsetAnalyses();
    // Why a command line that names no refused word is refused.
    void reportRefusal() const;

    struct Unset {
        const AnalysisOption* option;
        std::string words;
        Outcome outcome;
    };

    int argc_;
    const char* const* argv_;
    ProcessingSettings& s_;
    SearchPathList& paths_;
    platform::Console& out_;
    // Starts at 1 to skip the program name.
    int pos_ = 1;
    // Cleared by a handler whose failure refuses the whole command line, such as a failed search
    // path, a bad or second -d, or percentiles the settings would not take.
    bool ok_ = true;
    unsigned given_ = 0;          // bit 0: search path, bit 1: output directory
    bool eventsRefused_ = false;  // a refused -evt or -evc value keeps events off
    // Entries are kept in the order the options appear, which is the order they are reported.
    std::vector<Unset> unset_;
    // Kept as given on the command line. Because the report follows the whole scan, the setter
    // named may stand before or after the failed option.
    std::string setBy_[kAnalysisCount];  // the option that set each analysis last, as given
};

// Called after the handler has run, so pos_ already marks how far the option consumed.
void Parser::note(const char* name, int start, Outcome outcome) {
    const AnalysisOption& option = analysisOption(name);
    std::string words = givenWords(start, option.valueCount);
    if (outcome == Outcome::Done) {
        setBy_[option.analysis] = std::move(words);
    } else {
        unset_.push_back({&option, std::move(words), outcome});
    }
}

// Words before pos_ were consumed by the option and are always echoed, even one starting with '-'.
// Words from pos_ onward are echoed only up to the next option word. Example: "-oct 2 -d out"
// leaves pos_ after "2", so the result is "-oct 2".
std::string Parser::givenWords(int start, int valueCount) const {
    std::string words = argv_[start];
    for (int i = start + 1; i < argc_ && i <= start + valueCount; ++i) {
        if (i >= pos_ && startsWithDash(argv_[i])) break;
        words += ' ';
        words += argv_[i];
    }
    return words;
}

// Example: "-oct 3 A F -oct 2" prints "-oct 2 is refused (expected -oct <1 or 3> <A/C/Z> <F/S/N>)
// - octave analysis as set by -oct 3 A F". If no option set the analysis, the message ends "- no
// octave analysis".
void Parser::reportUnsetAnalyses() {
    for (const Unset& u : unset_) {
        const std::size_t analysis = u.option->analysis;
        const std::string inForce =
            setBy_[analysis].empty()
                ? std::string("no ") + kAnalysisNames[analysis]
                : std::string(kAnalysisNames[analysis]) + " as set by " + setBy_[analysis];
        out_.print("ERR: %s is %s (expected %s) - %s\r\n", u.words.c_str(),
                   u.outcome == Outcome::Incomplete ? "incomplete" : "refused", u.option->form,
                   inForce.c_str());
    }
}

// Bit 0 is set by -s and bit 1 by -d, and both messages can print together.
void Parser::reportRefusal() const {
    if ((given_ & 1U) == 0) out_.print("ERROR - No session location given\r\n");
    if ((given_ & 2U) == 0) out_.print("ERROR - No output directory given\r\n");
}

int Parser::run() {
    // Five arguments are the fewest that can carry "-s <dir> -d <dir>" after the program name.
    if (argc_ < 5) {
        // No line for a bare command or a request for help: the usage text is what was asked.
        bool help = argc_ < 2;
        // With no arguments at all, help counts as asked, so only the usage text appears.
        for (int i = 1; i < argc_; ++i) help = help || isHelpWord(argv_[i]);
        if (!help) out_.print("ERROR - Too few arguments\r\n");
        return 0;
    }
    for (;;) {
        while (pos_ < argc_ && !startsWithDash(argv_[pos_])) ++pos_;
        if (pos_ >= argc_) break;
        // Checked only when another option word is found. A cleared ok_ with nothing after it is
        // caught after the loop.
        if (!ok_) return 0;  // the option that cleared it has said why
        const char* word = argv_[pos_];
        const int start = pos_;
        const std::size_t len = std::strlen(word);
        // Lengths 1, 3 and 5 or more are refused before any name is compared.
        if (len != 2 && len != 4) {
            out_.print("ERROR - %s is not an option (option words have 2 or 4 characters)\r\n",
                       word);
            return 0;
        }
        // Each name is compared over its own length, so "-sabc" is "-s".
        auto is = [&](const char* name) {
            // The two-letter names are tried first, and no four-letter name starts with one of
            // them. So a four-letter word reaches only its own branch, while a four-letter word
            // such as "-sab" is taken as "-s".
            return ::strncasecmp(word, name, std::strlen(name)) == 0;
        };
        if (is("-s")) {
            searchPaths();
        } else if (is("-p")) {
            percentiles();
        } else if (is("-i")) {
            interval(false);
        } else if (is("-npn")) {
            // pos_ moves past two words either way, so the pipe name is consumed even when it
            // begins with '-'. When it is missing, the name set before stays.
            if (const char* name = arg(pos_ + 1)) s_.pipeName = name;
            pos_ += 2;
        } else if (is("-bin")) {
            // Both -bin and -csv read the audio itself, so sessions without wave files are not
            // searched for.
            s_.binMode = true;
            s_.needWaveFiles = true;
            ++pos_;
        } else if (is("-csv")) {
            s_.rawLevelCsv = true;
            s_.needWaveFiles = true;
            ++pos_;
        } else if (is("-w")) {
            weighting();
        } else if (is("-leq")) {
            // Each analysis handler returns its Outcome straight into note, which records it for
            // the final report.
            note("-leq", start, interval(true));
        } else if (is("-d")) {
            outputDirectory();
        } else if (is("-r")) {
            s_.recursiveSearch = true;
            ++pos_;
        } else if (is("-oct")) {
            note("-oct", start, octave());
        } else if (is("-lpf")) {
            note("-lpf", start, filter(AuxFilterType::LowPass));
        } else if (is("-hpf")) {
            note("-hpf", start, filter(AuxFilterType::HighPass));
        } else if (is("-bpf")) {
            note("-bpf", start, filter(AuxFilterType::BandPass));
        } else if (is("-bsf")) {
            note("-bsf", start, filter(AuxFilterType::BandStop));
        } else if (is("-apf")) {
            note("-apf", start, filter(AuxFilterType::AllPass));
        } else if (is("-trg")) {
            triggered();
        } else if (is("-evt")) {
            events();
        } else if (is("-evc")) {
            eventClips();
        } else {
            // Unknown; "-h" asks for the usage text, which follows.
            if (!isHelpWord(word)) out_.print("ERROR - %s is not an option\r\n", word);
            return 0;
        }
    }
    // Applied after the scan, so one refused -evt or -evc value turns events off wherever a valid
    // one stands on the line.
    if (eventsRefused_) s_.eventsOn = false;
    // Only when events survive the refusal check do they require wave files.
    if (s_.eventsOn) s_.needWaveFiles = true;  // for the events' audio clips
    if (!ok_) return 0;
    // Both -s and -d are required. reportRefusal names each one that is missing.
    if (given_ != 3) {
        reportRefusal();
        return 0;
    }
    // Reached only on success, so the messages about unset analyses never mix with a refusal.
    reportUnsetAnalyses();
    return 1;
}

// Takes every word up to the next option word. A duplicate path still counts as a session
// location. A failure clears ok_ but the remaining paths are still tried.
void Parser::searchPaths() {
    for (++pos_; pos_ < argc_ && !startsWithDash(argv_[pos_]); ++pos_) {
        switch (addSearchPath(paths_, argv_[pos_], out_)) {
            case AddPathResult::Added:
            case AddPathResult::Duplicate:
                given_ |= 1;
                break;
            case AddPathResult::Failed:
                ok_ = false;
                break;
        }
    }
}

// The values run up to the next option word, so a negative value ends the list rather than joining
// it.
void Parser::percentiles() {
    int first = ++pos_;
    int end = first;
    while (end < argc_ && !startsWithDash(argv_[end])) ++end;
    bool good = end > first;  // at least one value
    std::vector<float> values;
    try {
        values.reserve(static_cast<std::size_t>(end - first));
        // The first bad value stops the loop. The remaining non-option words are then skipped as
        // stray by the scan.
        for (pos_ = first; good && pos_ < end; ++pos_) {
            char* stop = nullptr;
            // Trailing characters are ignored, so "50%" reads 50.
            const float v = static_cast<float>(std::strtod(argv_[pos_], &stop));
            // A value must start with a number; not-a-number and infinity are refused.
            good = stop != argv_[pos_] && std::isfinite(v);
            values.push_back(v);
        }
    } catch (const std::bad_alloc&) {
        // Without memory for the list, the defaults stay, as with a bad value.
        good = false;
    }
    // Nothing is configured on this path, so the default percentiles remain and the run goes on.
    if (!good) {
        out_.print("ERROR - Unable to set percentiles - Using defaults\r\n");
        return;
    }
    // A set of values the settings refuse stops the whole run, unlike a malformed value.
    if (configurePercentiles(s_, values.data(), values.size(), out_) == 0) ok_ = false;
}

Outcome Parser::interval(bool leq) {
    const char* value = arg(pos_ + 1);
    // Two words are consumed whatever the value is, including an option word standing in its
    // place.
    pos_ += 2;
    const char* what = leq ? "Leq interval" : "interval";
    long long n = 0;
    // The range check comes before the narrowing to 32 bits. Which values are accepted is left to
    // setLeqInterval or setStatsInterval.
    if (value == nullptr || !readWholeNumber(value, n) || n < 0 ||
        n > static_cast<long long>(UINT32_MAX)) {
        out_.print("ERROR - %s is an invalid %s - Using default\r\n", value ? value : "", what);
        // A missing value or an option word in its place counts as incomplete. Any other bad value
        // counts as refused.
        return value == nullptr || startsWithDash(value) ? Outcome::Incomplete : Outcome::Refused;
    }
    const auto v = static_cast<std::uint32_t>(n);
    const int stored = leq ? setLeqInterval(s_, v, out_) : setStatsInterval(s_, v, out_);
    if (stored == 0) {
        out_.print("ERROR - %u is an invalid %s - Using default\r\n", v, what);
        return Outcome::Refused;
    }
    return Outcome::Done;
}

void Parser::weighting() {
    // A missing value reads as "", which falls to the error branch and A.
    const char* value = text(pos_ + 1);
    pos_ += 2;
    if (::strcasecmp(value, "A") == 0) {
        setGeneralWeighting(s_, SlmLibrary::FWeight::A);
    } else if (::strcasecmp(value, "C") == 0) {
        setGeneralWeighting(s_, SlmLibrary::FWeight::C);
    } else {
        out_.print("ERROR - %s is an invalid frequency weighting - Using default\r\n", value);
        setGeneralWeighting(s_, SlmLibrary::FWeight::A);
    }
}

// The directory is created if needed, then resolved to an absolute path. That path may be at most
// kMaxOutputDirLength characters, so the stored path with its separator has at most 259.
bool Parser::resolveOutputDirectory(const char* dir) {
    if (platform::makeDirectory(dir) == platform::MakeDirResult::Failed) return false;
    // The directory must exist as a directory and be reachable: a file of that name, or a
    // directory that cannot be resolved, would send the results somewhere else.
    std::string absolute;
    if (!platform::canonicalDirectory(dir, absolute)) return false;
    if (absolute.size() > kMaxOutputDirLength) return false;
    // A separator is added only when missing, so later file names can be appended directly.
    if (absolute.back() != platform::kPathSeparator) absolute += platform::kPathSeparator;
    s_.outputDir = absolute;
    return true;
}

void Parser::outputDirectory() {
    // Only the option word is consumed. Its value is then skipped as a stray word, and ok_ refuses
    // the run.
    if (given_ & 2U) {
        out_.print("ERROR - Multiple output directories given.\r\n");
        ok_ = false;
        ++pos_;
        return;
    }
    const char* dir = arg(pos_ + 1);
    pos_ += 2;
    // Set before the attempt and cleared on any failure, so the flag matches whether outputDir was
    // stored.
    s_.outputDirValid = true;
    if (dir == nullptr || dir[0] == '\0' || !resolveOutputDirectory(dir)) {
        s_.outputDirValid = false;
        out_.print("ERROR - %s is an invalid output directory\r\n", dir ? dir : "");
        ok_ = false;
        return;
    }
    given_ |= 2U;
}

// The type word is consumed whatever it is. Nothing is stored until the type and both letters are
// valid, so a failed -oct leaves any earlier octave settings in force.
Outcome Parser::octave() {
    const int typePos = ++pos_;
    long long type = 0;
    const char* typeText = arg(typePos);
    ++pos_;
    // The type must read as 1 or 3; "3x" reads as 3.
    if (typeText == nullptr || !readWholeNumber(typeText, type) || (type != 1 && type != 3)) {
        out_.print("ERROR - %s is an invalid octave type - Disabling Octaves\r\n", text(typePos));
        return typeText == nullptr || startsWithDash(typeText) ? Outcome::Incomplete
                                                               : Outcome::Refused;
    }
    std::uint32_t fw = SlmLibrary::FWeight::A;
    std::uint32_t tw = SlmLibrary::TWeight::F;
    const char* fwText = arg(pos_);
    // An option word is handled next.
    if (fwText == nullptr || startsWithDash(fwText)) return Outcome::Incomplete;
    ++pos_;
    if (!parseFreqWeightingLetter(fwText, fw, out_)) return Outcome::Refused;
    const char* twText = arg(pos_);
    if (twText == nullptr || startsWithDash(twText)) return Outcome::Incomplete;
    ++pos_;
    if (!parseTimeWeightingLetter(twText, tw, out_)) return Outcome::Refused;
    // Applied in this order: bands first, then time weighting, then frequency weighting.
    setOctaveBands(s_, static_cast<std::uint32_t>(type), out_);
    setOctaveTimeWeighting(s_, tw, out_);
    setOctaveFreqWeighting(s_, fw, out_);
    s_.needWaveFiles = true;
    return Outcome::Done;
}

// Each frequency word is consumed even when it fails. The accepted frequency is stored as its
// index in kAcceptedFilterFrequencies, which bandEdge then turns into the cut-off.
Outcome Parser::filter(AuxFilterType type) {
    ++pos_;
    const bool twoFrequencies = type == AuxFilterType::BandPass || type == AuxFilterType::BandStop;
    const int frequencyCount = type == AuxFilterType::AllPass ? 0 : (twoFrequencies ? 2 : 1);
    std::uint32_t bands[2] = {0, 0};
    for (int k = 0; k < frequencyCount; ++k) {
        const int at = pos_++;
        const char* value = arg(at);
        long long hz = 0;
        bool found = false;
        if (value != nullptr && readWholeNumber(value, hz)) {
            for (std::size_t j = 0; j < kAcceptedFilterFrequencyCount; ++j) {
                // There is no break, so the scan always runs through the whole table.
                if (kAcceptedFilterFrequencies[j] == hz) {
                    bands[k] = static_cast<std::uint32_t>(j);
                    found = true;
                }
            }
        }
        if (!found) {
            out_.print("ERROR - %s is an invalid frequency - Disabling Additional Filtering\r\n",
                       text(at));
            return value == nullptr || startsWithDash(value) ? Outcome::Incomplete
                                                             : Outcome::Refused;
        }
    }
    std::uint32_t fw = SlmLibrary::FWeight::A;
    std::uint32_t tw = SlmLibrary::TWeight::F;
    const char* fwText = arg(pos_);
    // -apf has no frequencies, so a missing or bad letter is reported with the filter's frequency
    // message.
    if (type == AuxFilterType::AllPass) {
        // Without frequencies a bad letter is reported as a bad value of the filter option.
        const bool dash = fwText == nullptr || startsWithDash(fwText);
        if (!dash) ++pos_;
        // Z weighting is refused for the filtered channel in both branches, though the letter
        // parser itself accepts it.
        if (dash || !parseFreqWeightingLetter(fwText, fw, out_) || fw == SlmLibrary::FWeight::Z) {
            out_.print("ERROR - %s is an invalid frequency - Disabling Additional Filtering\r\n",
                       fwText ? fwText : "");
            return dash ? Outcome::Incomplete : Outcome::Refused;
        }
    } else {
        if (fwText == nullptr || startsWithDash(fwText)) return Outcome::Incomplete;
        ++pos_;
        if (!parseFreqWeightingLetter(fwText, fw, out_)) return Outcome::Refused;
        if (fw == SlmLibrary::FWeight::Z) return Outcome::Refused;
    }
    const char* twText = arg(pos_);
    if (twText == nullptr || startsWithDash(twText)) return Outcome::Incomplete;
    ++pos_;
    if (!parseTimeWeightingLetter(twText, tw, out_)) return Outcome::Refused;

    // -apf keeps the frequencies already in the settings. Each other type overwrites those it
    // uses.
    float freqs[2] = {s_.auxFreq1, s_.auxFreq2};
    switch (type) {
        case AuxFilterType::LowPass:
            // Low-pass takes the upper edge of its band (index + 1). High-pass takes the lower
            // edge. Band-pass and band-stop take the lower edge of the first band and the upper
            // edge of the second, so "-bpf 100 1000 A F" spans from the bottom of the 100 Hz band
            // to the top of the 1000 Hz band.
            freqs[0] = bandEdge(bands[0] + 1);
            break;
        case AuxFilterType::HighPass:
            freqs[0] = bandEdge(bands[0]);
            break;
        case AuxFilterType::BandPass:
        case AuxFilterType::BandStop:
            freqs[0] = bandEdge(bands[0]);
            freqs[1] = bandEdge(bands[1] + 1);
            break;
        default:
            break;
    }
    setAuxFilter(s_, type, freqs, bands, fw, tw, out_);
    s_.needWaveFiles = true;
    return Outcome::Done;
}

void Parser::triggered() {
    ++pos_;  // the value is examined but not consumed: an option word there is handled next
    const char* value = arg(pos_);
    // Only the first character counts, so "Cont" selects continual handling and "Split" selects
    // split.
    const char c = value != nullptr ? value[0] : '\0';
    if (c == 'C' || c == 'c') {
        s_.triggeredHandling = 1;
    } else if (c == 'S' || c == 's') {
        s_.triggeredHandling = 0;
    } else {
        out_.print(
            "ERROR - %s is an invalid selection for triggered file handling - Using default\r\n",
            value ? value : "");
        s_.triggeredHandling = 0;
    }
}

// The next argument as the value of a numeric option, consumed; nullptr when it is missing
// or an option word (a word beginning with '-' that is not a number, as "-d"), which the scan
// then handles.
const char* Parser::numberValue() {
    // A word starting with '-' is taken only when it is wholly a number. So "-5" is consumed and
    // then refused by the range checks, while "-d" is left for the scan.
    const char* value = arg(pos_);
    double v = 0;
    if (value == nullptr || (startsWithDash(value) && !readWholeDecimal(value, v))) return nullptr;
    ++pos_;
    return value;
}

void Parser::events() {
    ++pos_;
    const char* threshold = numberValue();
    double db = 0;
    // The threshold must be a whole decimal word from 0 to 200. Past this check, both values have
    // been consumed.
    if (threshold == nullptr || !readWholeDecimal(threshold, db) || db < 0 || db > 200) {
        out_.print("ERROR - %s is an invalid event threshold (0 to 200 dB) - Events disabled\r\n",
                   threshold ? threshold : "");
        eventsRefused_ = true;
        return;
    }
    const char* minimum = numberValue();
    double seconds = 0;
    // 0.1 s is one level record.
    if (minimum == nullptr || !readWholeDecimal(minimum, seconds) || seconds < 0.1) {
        out_.print("ERROR - %s is an invalid event duration (0.1 s or more) - Events disabled\r\n",
                   minimum ? minimum : "");
        eventsRefused_ = true;
        return;
    }
    setEventDetection(s_, db, seconds, out_);
}

void Parser::eventClips() {
    ++pos_;
    const char* value = numberValue();
    long long n = 0;
    char* end = nullptr;
    // The whole word must be an integer: "10x" and "1.5" are refused, and so is anything above
    // 100000.
    if (value != nullptr) n = std::strtoll(value, &end, 10);
    if (value == nullptr || end == value || *end != '\0' || n < 0 || n > 100000) {
        out_.print("ERROR - %s is an invalid clip count (0 to 100000) - Events disabled\r\n",
                   value ? value : "");
        eventsRefused_ = true;
        return;
    }
    setEventClipsPerDay(s_, static_cast<std::uint32_t>(n), out_);
}

}  // namespace

// code is reset to A first, so a refusal leaves A and prints the message. Callers decide whether Z
// is acceptable.
int parseFreqWeightingLetter(const char* text, std::uint32_t& code, platform::Console& out) {
    code = SlmLibrary::FWeight::A;
    if (::strcasecmp(text, "A") == 0) return 1;
    if (::strcasecmp(text, "C") == 0) {
        code = SlmLibrary::FWeight::C;
        return 1;
    }
    if (::strcasecmp(text, "Z") == 0) {
        code = SlmLibrary::FWeight::Z;
        return 1;
    }
    out.print("ERROR - %s is an invalid frequency weighting - Using default\r\n", text);
    return 0;
}

// code is reset to F first, so a refusal leaves F and prints the message.
int parseTimeWeightingLetter(const char* text, std::uint32_t& code, platform::Console& out) {
    code = SlmLibrary::TWeight::F;
    if (::strcasecmp(text, "F") == 0) return 1;
    if (::strcasecmp(text, "S") == 0) {
        code = SlmLibrary::TWeight::S;
        return 1;
    }
    if (::strcasecmp(text, "N") == 0) {
        code = SlmLibrary::TWeight::N;
        return 1;
    }
    out.print("ERROR - %s is an invalid time weighting - Using default\r\n", text);
    return 0;
}

// Returns 1 when settings and paths are complete, and 0 when the run should print the usage text
// and stop.
int parseCommandLine(int argc, const char* const* argv, ProcessingSettings& settings,
                     SearchPathList& paths, platform::Console& out) {
    return Parser(argc, argv, settings, paths, out).run();
}

// The nullptr entry of kUsage becomes the version line.
void printUsage(platform::Console& out) {
    for (std::size_t i = 0; i < std::size(kUsage); ++i) {
        if (kUsage[i] == nullptr) {
            out.print("Version :  V%.2f\r\n\r\n", kToolVersion);
        } else {
            out.write(kUsage[i], std::strlen(kUsage[i]));
        }
    }
}

}  // namespace orv
