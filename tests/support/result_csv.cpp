/*
 * Reads the tool's CSV result files and hourly level files back for tests, checking their framing
 * with gtest expectations as it goes. Result files are split into the 21 header lines and the
 * quoted data rows after them, while level files go through the tool's own header parser and
 * record decoder.
 */
#include "support/result_csv.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace testing_support {
namespace {

// The quoted fields of one CSV line.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '"') break;
        const std::size_t end = line.find('"', i + 1);
        out.push_back(line.substr(i + 1, end - i - 1));
        // Each field must be followed by exactly one comma, so "a","b" gives a and then b.
        i = end + 2;  // past the quote and the comma
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::string>> resultRows(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    std::vector<std::vector<std::string>> out;
    for (int n = 0; std::getline(in, line); ++n) {
        // getline drops the '\n', so a CR LF line still ends in '\r' here; an empty line fails the
        // check too.
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "line " << n << " of " << path;
        if (n >= 21) out.push_back(csvFields(line));
    }
    return out;
}

LevelFileContent readLevelFile(const std::string& path) {
    const std::string text = readFile(path);
    LevelFileContent f;
    std::size_t first = 0;
    EXPECT_TRUE(orv::parseDataFileHeader(text.data(), text.size(), f.header, first)) << path;
    orv::LevelRecordQueue queue;
    const orv::DecodeReport report =
        orv::decodeLevelRecords(text.data() + first, text.size() - first, queue);
    EXPECT_EQ(report.badLines, 0U) << path;
    f.records = queue.records;
    return f;
}

std::vector<std::string> headerLines(const std::string& path) {
    std::istringstream in(readFile(path));
    std::vector<std::string> out;
    std::string line;
    while (out.size() < 21 && std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace testing_support
