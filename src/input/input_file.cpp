/*
 * Reads one level data file into a reused byte buffer, checks its header, and decodes its records
 * into a queue. Each outcome is reported as a LevelFileLoad, with an "ERR: " message for a file
 * that could not be read, is empty, has a bad header or date, or has malformed lines.
 * loadLevelDataFile resets the header and queue, reads the file, and then calls
 * decodeLevelDataFile. A memory failure during decoding is turned into a skipped file.
 */
#include "input/input_file.h"

#include <new>

#include "platform/civil_time.h"
#include "platform/error_text.h"
#include "sessions/refused_file.h"

namespace orv {

LevelFileLoad decodeLevelDataFile(const std::string& path, const std::vector<char>& bytes,
                                  DataFileHeader& header, LevelRecordQueue& records,
                                  platform::Console& out) {
    if (bytes.empty()) {
        out.print("ERR: %s is empty - skipped\r\n", path.c_str());
        return LevelFileLoad::NoRecords;
    }
    std::size_t first = 0;
    if (!parseHeaderLines(bytes.data(), bytes.size(), header, first)) {
        out.print("ERR: %s has a cut or malformed header - skipped\r\n", path.c_str());
        return LevelFileLoad::NoRecords;
    }
    // hourStart is called only to check that the date and hour form a real calendar time; the time
    // it produces is discarded.
    platform::FileTime unused = 0;
    if (!hourStart(header, unused)) {
        out.print(
            "ERR: %s has an invalid date or hour in its header (%02u/%02u/%04u %02u) - "
            "skipped\r\n",
            path.c_str(), header.day, header.month, header.year, header.hour);
        return LevelFileLoad::NoRecords;
    }
    const DecodeReport report =
        decodeLevelRecords(bytes.data() + first, bytes.size() - first, records);
    if (report.badLines != 0) {
        // The six header lines come first.
        out.print("ERR: %s has malformed records - first at line %zu, %zu line(s) skipped\r\n",
                  path.c_str(), report.firstBadLine + 6, report.badLines);
    }
    return LevelFileLoad::Loaded;
}

LevelFileLoad loadLevelDataFile(const std::string& path, std::vector<char>& bytes,
                                DataFileHeader& header, LevelRecordQueue& records,
                                platform::Console& out) {
    // Resetting first means a Skipped result leaves an empty queue and a default header.
    records.clear();
    header = DataFileHeader{};
    int error = 0;
    const platform::ReadResult read =
        platform::readRegularFile(path, bytes, kMaxInputFileSize, &error);
    if (read != platform::ReadResult::Ok) {
        // When reportRefusedFile returns false, the generic read error with the system error text
        // is printed here.
        if (!reportRefusedFile(read, path, out)) {
            out.print("ERR: Unable to read %s : %s\r\n", path.c_str(),
                      platform::errorText(error).c_str());
        }
        return LevelFileLoad::Skipped;
    }
    LevelFileLoad load = LevelFileLoad::NoRecords;
    try {
        load = decodeLevelDataFile(path, bytes, header, records, out);
    } catch (const std::bad_alloc&) {
        // The records of a file too large for memory; the run goes on with the next file.
        records.clear();
        out.print("ERR: Not enough memory to read %s - skipped\r\n", path.c_str());
        return LevelFileLoad::Skipped;
    }
    // A failed header parse may have filled some header fields, so they are cleared again.
    if (load == LevelFileLoad::NoRecords) header = DataFileHeader{};
    return load;
}

}  // namespace orv
