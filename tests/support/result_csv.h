// Readers of the tool's CSV result files for tests.
#pragma once

#include <string>
#include <vector>

#include "input/level_data.h"

namespace testing_support {

// The data rows of a result file (after the 21 header lines), as fields. Every line must
// end in CR LF.
std::vector<std::vector<std::string>> resultRows(const std::string& path);
// The 21 header lines (the header block and the column line), each still ending in CR.
std::vector<std::string> headerLines(const std::string& path);

// An hourly raw level file (or a logger's level file) read back with the level data decoder.
struct LevelFileContent {
    orv::DataFileHeader header;
    std::vector<orv::LevelRecord> records;
};
LevelFileContent readLevelFile(const std::string& path);
// Slot of the hour (0 .. 35999) of a record.
inline unsigned slotOf(const orv::LevelRecord& r) {
    return r.minute * 600U + r.second * 10U + r.tenth;
}

}  // namespace testing_support
