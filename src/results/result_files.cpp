/*
 * Handles run-wide session names and result file paths. RunResults::sessionFileName turns a
 * session's name into a usable name that no other session of the run has, and ResultNaming builds
 * each result file's path from the output directory, that name and the settings. With binMode 0,
 * files sit flat in the output directory, prefixed with the session name. Otherwise they go into a
 * per-session directory, with names made of weighting short names and intervals. The file also
 * defines ResultFile's create, write and close, where reported_ keeps failure messages to one per
 * file.
 */
#include "results/result_files.h"

#include "fweight.h"
#include "octave_filter.h"
#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/path.h"
#include "results/result_header.h"
#include "results/text_buffer.h"
#include "tweight.h"

namespace orv {

const char* filterName(std::uint32_t type) {
    static constexpr const char* kNames[] = {"ERR", "LPF", "HPF", "BPF", "BSF", "IIR", "APF"};
    // Type 0 and any type past the table's end both give ERR.
    return type < std::size(kNames) ? kNames[type] : kNames[0];
}

// Only a count of 36 is labelled third-octave; every other count is labelled full octave.
const char* octaveLabel(std::uint32_t bandCount) { return bandCount == 36 ? "3OCT" : "1OCT"; }

namespace {

// The same 36-band rule chooses between third-octave and full-octave band names.
const char* bandName(std::uint32_t band, std::uint32_t bandCount) {
    return bandCount == 36 ? SlmLibrary::OctaveFilter::getThirdName(band)
                           : SlmLibrary::OctaveFilter::getFullName(band);
}

// The name with every character that could lead a path out of its directory, or make it
// hidden, replaced by '_'.
std::string usableFileName(std::string name) {
    // Separators and control characters become '_'; every other byte, non-ASCII included, is kept.
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
    }
    // Only a leading dot is replaced, so ".x" becomes "_x" while "a.b" is kept.
    if (!name.empty() && name[0] == '.') name[0] = '_';
    return name;
}

}  // namespace

std::string RunResults::sessionFileName(const SessionRecord& session) {
    std::string name = usableFileName(session.sessionName);
    if (name.empty()) {
        // The session directory's own name: the last part of its path.
        std::string dir = session.sessionPath;
        while (!dir.empty() && dir.back() == platform::kPathSeparator) dir.pop_back();
        // Trailing separators are trimmed first. find_last_of returns npos, and npos + 1 is 0, so
        // a path with no separator is used whole.
        name = usableFileName(dir.substr(dir.find_last_of(platform::kPathSeparator) + 1));
        if (name.empty()) name.assign(1, '_');
    }
    // Any change is reported, including the fallback to the directory name for an empty session
    // name.
    if (name != session.sessionName) {
        out.print("ERR: Session name of %s cannot be used as a file name - using \"%s\"\r\n",
                  session.sessionPath.c_str(), name.c_str());
    }
    if (taken_.contains(name)) {
        std::string numbered;
        // numbered starts empty so the loop runs at least once. Numbering starts at 2: a second
        // session named X becomes X_2, then X_3 if X_2 is also taken.
        for (unsigned n = 2; numbered.empty() || taken_.contains(numbered); ++n) {
            numbered.assign(name).append(1, '_').append(std::to_string(n));
        }
        out.print(
            "ERR: Session name \"%s\" already used in this run - results of %s named "
            "\"%s\"\r\n",
            name.c_str(), session.sessionPath.c_str(), numbered.c_str());
        name = std::move(numbered);
    }
    // The chosen name is claimed, numbered or not, so no later session of the run can reuse it.
    taken_.insert(name);
    record.beginSession(name, session);
    return name;
}

bool ResultFile::create(const std::string& path, RunResults& run) {
    close();
    run_ = &run;
    path_ = path;
    reported_ = false;
    int error = 0;
    // Paths over the length limit fail with the platform's name-too-long code without touching the
    // disk.
    if (path.size() > ResultNaming::kMaxPathLength) {
        error = platform::nameTooLongError();
    } else {
        file_ = platform::createResultFile(path, &error);
    }
    if (file_.valid()) {
        run.record.addFile(path);
        return true;
    }
    run.out.print("Unable to open %s : %u\r\n", path.c_str(), static_cast<unsigned>(error));
    run.markLost();
    return false;
}

ResultFile& ResultFile::operator=(ResultFile&& other) {
    if (this != &other) {
        close();  // reports a failed close of the file it held
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        run_ = other.run_;
        reported_ = other.reported_;
    }
    return *this;
}

bool ResultFile::write(std::string_view text) {
    // A file that is not open fails without any message.
    if (!file_.valid()) return false;
    int error = 0;
    if (file_.write(text.data(), text.size(), &error) == text.size()) return true;
    reportWriteFailure(error);
    return false;
}

void ResultFile::close() {
    if (!file_.valid()) return;
    const int error = file_.close();
    if (error != 0) reportWriteFailure(error);
}

// Every failure marks the run lost; reported_ keeps the message to one per file.
void ResultFile::reportWriteFailure(int error) {
    run_->markLost();
    if (reported_) return;
    reported_ = true;
    run_->out.print("ERR: Unable to write %s : %s\r\n", path_.c_str(),
                    platform::errorText(error).c_str());
}

std::string ResultNaming::directory() const {
    // With binMode 0, files go into outputDir itself; otherwise they go into outputDir followed by
    // the session name and a separator, the directory that prepareSessionDirectory creates.
    if (settings_.binMode == 0) return settings_.outputDir;
    return settings_.outputDir + name_ + platform::kPathSeparator;
}

std::string ResultNaming::prepareSessionDirectory() const {
    // Flat mode needs no directory, so an empty string is returned.
    if (settings_.binMode == 0) return {};
    const std::string dir = directory();
    platform::makeDirectory(dir);
    return dir;
}

std::string ResultNaming::general() const {
    TextBuffer b;
    if (settings_.binMode == 0) {
        b.append("%s%s.csv", settings_.outputDir.c_str(), name_.c_str());
    } else {
        // In the session directory this gives GEN_<w>_<interval>_<t>.csv, using the general
        // frequency weighting and the session's time weighting.
        b.append("%sGEN_%s_%u_%s.csv", directory().c_str(),
                 SlmLibrary::FWeight::shortName(settings_.generalWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(generalTimeWeighting_));
    }
    return b.str();
}

std::string ResultNaming::leq(LeqFileKind kind, std::uint32_t octaveBandCount) const {
    // The all-pass file has no label, while the octave file adds 3OCT or 1OCT, for example
    // <session>_LEQ3OCT.csv in flat mode.
    const char* suffix = kind == LeqFileKind::AllPass ? "" : octaveLabel(octaveBandCount);
    TextBuffer b;
    if (settings_.binMode == 0) {
        b.append("%s%s_LEQ%s.csv", settings_.outputDir.c_str(), name_.c_str(), suffix);
    } else if (kind == LeqFileKind::AllPass) {
        b.append("%sLEQ%s_%s_%u_%s.csv", directory().c_str(), suffix,
                 SlmLibrary::FWeight::shortName(settings_.generalWeighting),
                 displayInterval(settings_.leqInterval),
                 SlmLibrary::TWeight::shortName(generalTimeWeighting_));
    } else {
        // The octave file's name uses the octave weightings rather than the general ones.
        b.append("%sLEQ%s_%s_%u_%s.csv", directory().c_str(), suffix,
                 SlmLibrary::FWeight::shortName(settings_.octaveFreqWeighting),
                 displayInterval(settings_.leqInterval),
                 SlmLibrary::TWeight::shortName(settings_.octaveTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::octaveBand(std::uint32_t band, std::uint32_t bandCount) const {
    TextBuffer b;
    if (settings_.binMode == 0) {
        b.append("%s%s_%s.csv", settings_.outputDir.c_str(), name_.c_str(),
                 bandName(band, bandCount));
    } else {
        // The label is followed directly by the band name, then the octave weightings and the
        // statistics interval.
        b.append("%s%s%s_%s_%u_%s.csv", directory().c_str(), octaveLabel(bandCount),
                 bandName(band, bandCount),
                 SlmLibrary::FWeight::shortName(settings_.octaveFreqWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(settings_.octaveTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::filtered() const {
    TextBuffer b;
    if (settings_.binMode == 0) {
        b.append("%s%s_%s.csv", settings_.outputDir.c_str(), name_.c_str(),
                 filterName(settings_.auxFilterType));
    } else {
        // Both filter frequencies are cast to unsigned, which drops any fraction, for example
        // BPF-100-200_ followed by the weighting, interval and time weighting.
        b.append("%s%s-%u-%u_%s_%u_%s.csv", directory().c_str(),
                 filterName(settings_.auxFilterType), static_cast<unsigned>(settings_.auxFreq1),
                 static_cast<unsigned>(settings_.auxFreq2),
                 SlmLibrary::FWeight::shortName(settings_.auxFreqWeighting),
                 displayInterval(settings_.statsIntervalMin),
                 SlmLibrary::TWeight::shortName(settings_.auxTimeWeighting));
    }
    return b.str();
}

std::string ResultNaming::leqPart(const std::string& name, std::uint32_t part) {
    // Drops the last four characters, taken to be ".csv", and appends _<part>.csv, so a.csv with
    // part 2 becomes a_2.csv. A name shorter than four characters is kept whole.
    const std::string base = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
    TextBuffer b;
    b.append("%s_%u.csv", base.c_str(), part);
    return b.str();
}

}  // namespace orv
