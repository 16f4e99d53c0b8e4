#include "input/level_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using orv::DataFileHeader;
using orv::LevelRecordQueue;

const std::string kHeader =
    "Session Name,,  Park Road\r\nLogger Serial Number,,SN123\r\nDate,,17/09/2020\r\n"
    "Hour,,08\r\nTemperature,, 21.5\r\nTime,SPL-A,SPL-C,LEQ-A,LEQ-C,Signal Condition,Battery\r\n";
const std::string kRecord = "1:2.3,50.0,60.0,50.0,60.0,0,12.0\r\n";

// The text is copied into a heap block of exactly its size, so that the address sanitizer
// catches any read past its end.
bool parseHeader(const std::string& text, DataFileHeader& h, std::size_t& first) {
    const auto data = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), data.get());
    return orv::parseDataFileHeader(data.get(), text.size(), h, first);
}

LevelRecordQueue decode(const std::string& records, LevelRecordQueue q = {},
                        orv::DecodeReport* report = nullptr) {
    const auto data = std::make_unique<char[]>(records.size());
    std::copy(records.begin(), records.end(), data.get());
    const orv::DecodeReport r = orv::decodeLevelRecords(data.get(), records.size(), q);
    if (report != nullptr) *report = r;
    return q;
}

TEST(LevelFileHeader, ReadsTheSixLines) {
    DataFileHeader h;
    std::size_t first = 0;
    ASSERT_TRUE(parseHeader(kHeader + kRecord, h, first));
    EXPECT_EQ(h.sessionTitle + "|" + h.serialNumber, "Park Road|SN123");
    EXPECT_EQ(std::vector<int>({h.day, h.month, h.year, h.hour}),
              std::vector<int>({17, 9, 2020, 8}));
    EXPECT_EQ(h.temperature, 21.5F);
    EXPECT_EQ(first, kHeader.size());
    // Bare line feeds keep the last character; a comma ends a text.
    ASSERT_TRUE(
        parseHeader("Session Name,,Title,x\nLogger Serial Number,,,SN\nDate,,1/2/2003\n"
                    "Hour,,4\nTemperature,,-5.5\ncols\n\n",
                    h, first));
    EXPECT_EQ(h.sessionTitle + "|" + h.serialNumber, "Title|SN");
    EXPECT_EQ(h.temperature, -5.5F);
    // Texts longer than their buffers keep 99 and 25 characters.
    std::string text = kHeader;
    text.replace(text.find("  Park Road"), 11, std::string(150, 't'));
    text.replace(text.find("SN123"), 5, std::string(30, 's'));
    ASSERT_TRUE(parseHeader(text + "x", h, first));
    EXPECT_EQ(h.sessionTitle + "|" + h.serialNumber,
              std::string(99, 't') + "|" + std::string(25, 's'));
}

TEST(LevelFileHeader, MalformedHeadersFail) {
    const auto with = [](const char* from, const char* to) {
        std::string text = kHeader + kRecord;
        return text.replace(text.find(from), std::string(from).size(), to);
    };
    const std::string cases[] = {
        kHeader,  // nothing after the column titles
        kHeader.substr(0, kHeader.size() - 1),
        "",
        with("Session Name,,", "Session Name "),
        with("17/09/2020", "17-09-2020"),
        with("17/09/2020", "-17/09/2020"),
        with("17/09/2020", "17"),  // the date ends at the line end
        with("Hour,,08", "Hour,,-8"),
        with(" 21.5", " 21-5"),
        with("Temperature,, 21.5\r\nTime", "Temperature,"),
    };
    for (const std::string& text : cases) {
        DataFileHeader h;
        std::size_t first = 0;
        EXPECT_FALSE(parseHeader(text, h, first)) << text;
    }
}

TEST(LevelRecords, FieldsAndConditions) {
    const LevelRecordQueue q = decode(
        "\n12:30.5,65.3,-1.5,-0.0,70.1,3,-12.6\r\n12:30.6,65.3,71.0,64.0,70.1,2,12.6\n\r\n\r\n"
        ":.,,,,,,\r\n");
    ASSERT_EQ(q.size(), 3U);
    const orv::LevelRecord& a = q.records[0];
    EXPECT_EQ(std::vector<int>({a.minute, a.second, a.tenth}), std::vector<int>({12, 30, 5}));
    EXPECT_EQ(a.splA, 65.3F);
    EXPECT_EQ(a.splC, 0.0F);  // negative levels are stored as 0.0
    EXPECT_FALSE(std::signbit(a.leqA));
    EXPECT_EQ(a.battery, -12.6F);  // the battery is stored as written
    EXPECT_EQ(a.status * 10 + a.cond2Mark, 10U);
    EXPECT_EQ(q.records[1].status * 10 + q.records[1].cond2Mark, 1U);
    const orv::LevelRecord& e = q.records[2];  // empty fields read as 0
    EXPECT_EQ(e.minute + e.second + e.tenth + e.status + e.cond2Mark, 0U);
    EXPECT_EQ(e.splA + e.splC + e.leqA + e.leqC + e.battery, 0.0F);
}

// A malformed line is left out on its own; the report names the first and counts them all.
TEST(LevelRecords, MalformedLinesAreLeftOutOneByOne) {
    const std::string cases[] = {
        "1:2.3,50.0;60.0,50.0,60.0,0,12.0",
        "1:2.3,50.0,60.0,50.0,60.0,0,12.0;",
        "-1:2.3,50.0,60.0,50.0,60.0,0,12.0",
        "1-:2.3,50.0,60.0,50.0,60.0,0,12.0",
        "1:2.-3,50.0,60.0,50.0,60.0,0,12.0",
        "1:2.3,50-,60.0,50.0,60.0,0,12.0",
        "1:2.3,50.0,60.0,50.0,60.0,-2,12.0",
        "1:2.3,50.0,60.0,50.0,60.0,0,12-",
        "1:2,3,50.0,60.0,50.0,60.0,0,12.0",
        "1:2.3,50.0,60.0,250.1,60.0,0,12.0",
        "65536:2.3,50.0,60.0,50.0,60.0,0,12.0",
        "60:0.0,50.0,60.0,50.0,60.0,0,12.0",  // times no clock shows
        "1:60.0,50.0,60.0,50.0,60.0,0,12.0",
        "1:2.10,50.0,60.0,50.0,60.0,0,12.0",
        "1:2.3,50.0,60.0,50.0,60.0,4294967299,12.0",
        "1:2.3,50.0,60.0,50.0,60.0,0," + std::string(40, '9'),
        std::string("1:2.3,50.0\0,60.0,50.0,60.0,0,12.0", 34),
    };
    for (const std::string& bad : cases) {
        for (const char* end : {"\r\n", "\n", "\r"}) {
            orv::DecodeReport report;
            EXPECT_EQ(
                decode(kRecord + bad + end + "\r\n" + bad + end + kRecord, {}, &report).size(), 2U)
                << bad;
            EXPECT_EQ(report.firstBadLine * 10 + report.badLines, 22U) << bad;  // lines 2 and 4
        }
    }
    // A last line without its line end is cut short; a lone line end is an empty line.
    orv::DecodeReport cut;
    decode(kRecord.substr(0, kRecord.size() - 2), {}, &cut);
    EXPECT_EQ(cut.badLines, 1U);
    EXPECT_EQ(decode(kRecord + "\r").size(), 1U);
    EXPECT_EQ(decode("\n").size(), 0U);
}

}  // namespace
