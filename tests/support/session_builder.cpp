/*
 * Writes logger sessions to disk for tests. makeRows builds the 100 ms rows of an hour from their
 * slot numbers, and levelFileText formats those rows under the six-line header. writeSession lays
 * out one SessionLayout as an information file, level files under their data directories, empty
 * wave files and extra directories.
 */
#include "support/session_builder.h"

#include <filesystem>

#include "results/text_buffer.h"
#include "support/test_support.h"

namespace testing_support {
namespace {

void addLine(std::string& text, const char* key, const std::string& value) {
    // An empty value writes no line at all, which lets a test leave a key out of the information
    // file.
    if (!value.empty()) text += std::string(key) + ": " + value + "\r\n";
}

std::string infoFileText(const InfoFields& f) {
    std::string text;
    addLine(text, "SESSION NAME", f.sessionName);
    addLine(text, "SESSION START", f.sessionStart);
    addLine(text, "SESSION END", f.sessionEnd);
    addLine(text, "TWEIGHT", f.timeWeighting);
    addLine(text, "CALIBRATION", f.calibration);
    addLine(text, "RANGE MULTIPLIER", f.rangeMultiplier);
    addLine(text, "TRIG SETTING", f.trigSetting);
    addLine(text, "TRIG PRE REC LENGTH", f.trigPreRecLength);
    return text;
}

}  // namespace

std::vector<LevelRow> makeRows(std::size_t count, std::size_t firstSlot,
                               const std::function<void(std::size_t slot, LevelRow&)>& fill) {
    std::vector<LevelRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t slot = firstSlot + i;
        LevelRow& row = rows[i];
        // Slot 35999 gives 35999/600 % 60 = 59, 3599 % 60 = 59 and tenth 9, so 59:59.9; the % 60
        // wraps slot 36000 back to 0:0.0.
        row.minute = static_cast<unsigned>(slot / 600 % 60);
        row.second = static_cast<unsigned>(slot / 10 % 60);
        row.tenth = static_cast<unsigned>(slot % 10);
        // The time fields are set before fill runs, so fill may still overwrite them.
        if (fill) fill(slot, row);
    }
    return rows;
}

std::string levelFileText(const LevelFileHeader& h, const std::vector<LevelRow>& rows) {
    orv::TextBuffer text;
    text.append(
        "Session Name,,%s\r\nLogger Serial Number,,%s\r\nDate,,%02u/%02u/%04u\r\nHour,,%02u\r\n"
        "Temperature,,%5.1f\r\nTime,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n",
        h.sessionTitle.c_str(), h.serialNumber.c_str(), h.day, h.month, h.year, h.hour,
        static_cast<double>(h.temperature));
    for (const LevelRow& r : rows) {
        // Times are unpadded, so minute 1, second 5, tenth 3 becomes 1:5.3.
        text.append("%u:%u.%u,%.1f,%.1f,%.1f,%.1f,%u,%.1f\r\n", r.minute, r.second, r.tenth,
                    static_cast<double>(r.splA), static_cast<double>(r.splC),
                    static_cast<double>(r.leqA), static_cast<double>(r.leqC), r.condition,
                    static_cast<double>(r.battery));
    }
    return text.str();
}

SessionLayout namedSession(const std::string& name) {
    SessionLayout layout;
    layout.info.sessionName = name;
    for (LevelFileLayout& file : layout.levelFiles) file.header.sessionTitle = name;
    return layout;
}

std::string writeSession(const std::string& dir, const SessionLayout& layout) {
    makeDirs(dir);
    if (layout.writeInfo) {
        std::string infName = layout.infName;
        // A session directory ending in Session1 gets Session1.inf.
        if (infName.empty()) infName = std::filesystem::path(dir).filename().string() + ".inf";
        writeFile(dir + "/" + infName, infoFileText(layout.info));
    }
    for (const LevelFileLayout& file : layout.levelFiles) {
        const LevelFileHeader& h = file.header;
        orv::TextBuffer name;
        // The default header gives 20200917_08.csv; writeFile creates the data directory it goes
        // into.
        name.append("%04u%02u%02u_%02u.csv", h.year, h.month, h.day, h.hour);
        writeFile(dir + "/" + file.dataDir + "/" + (file.name.empty() ? name.str() : file.name),
                  levelFileText(h, file.rows));
    }
    for (const std::string& wave : layout.waveFiles) writeFile(dir + "/" + wave, "");
    for (const std::string& extra : layout.extraDirs) makeDirs(dir + "/" + extra);
    return dir;
}

}  // namespace testing_support
