/*
 * Reads a session's information file into a SessionRecord. readSessionInfoFile takes the first
 * non-directory *.inf entry, reads it whole under the input size limit and hands the text to
 * parseSessionInfoText. That function cuts the text into lines, and long lines into pieces, and
 * passes each one to handleLine. handleLine picks the key by prefix match and stores the value in
 * the record, keeping in InfoReadState whether a key was too long and whether the trigger is
 * time-based. A too-long key does not stop the parse, but it makes the whole file fail.
 */
#include "sessions/session_info.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "sessions/decimal_number.h"
#include "sessions/refused_file.h"

namespace orv {
namespace {

// ASCII-only upper-casing, independent of the C locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `text` begins with `prefix`, ignoring ASCII case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (upper(text[i]) != upper(prefix[i])) return false;
    }
    return true;
}

// One value per recognised key. None stands for a line whose key matches no entry of kKeys, and
// handleLine ignores such lines.
enum class InfoKey {
    SessionStart,
    SessionEnd,
    TimeWeighting,
    SessionName,
    Calibration,
    RangeMultiplier,
    TrigSetting,
    TrigPreRecordLength,
    TrigType,
    None,
};

struct KeyName {
    std::string_view text;
    InfoKey key;
};

// Tested in this order; a key matches when the line's key begins with it.
// clang-format off
constexpr KeyName kKeys[] = {
    {"SESSION START", InfoKey::SessionStart},
    {"SESSION END", InfoKey::SessionEnd},
    {"TWEIGHT", InfoKey::TimeWeighting},
    {"SESSION NAME", InfoKey::SessionName},
    {"CALIBRATION", InfoKey::Calibration},
    {"RANGE MULTIPLIER", InfoKey::RangeMultiplier},
    {"TRIG SETTING", InfoKey::TrigSetting},
    {"TRIG PRE REC LENGTH", InfoKey::TrigPreRecordLength},
    {"TRIG TYPE", InfoKey::TrigType},
};
// clang-format on

InfoKey matchKey(std::string_view key) {
    // The match is by prefix, so a line key "Session Name 2" still gives SessionName. An empty key
    // matches nothing, because every entry is longer than it.
    for (const KeyName& k : kKeys) {
        if (startsWithNoCase(key, k.text)) return k.key;
    }
    return InfoKey::None;
}

// Numbers of a line are found from its second character on, so that a sign or point in
// front of them is passed over.
const char* firstDigitAfterFirstChar(std::string_view line) {
    const char* const limit = line.data() + line.size();
    // An empty line yields its end, so no digits are found. Otherwise the line's first character
    // is never taken as a digit.
    const char* p = line.empty() ? limit : line.data() + 1;
    while (p < limit && !isDecimalDigit(*p)) ++p;
    return p;
}

// Takes the first digit run after the line's first character. None of the keys hold digits, so
// "TWEIGHT: 125" gives 125.
std::uint32_t lineWholeNumber(std::string_view line) {
    std::uint32_t value = 0;
    parseDigitRun(firstDigitAfterFirstChar(line), line.data() + line.size(), value);
    return value;
}

// Works as lineWholeNumber does but reads a decimal fraction, for example 94.0 from "CALIBRATION:
// 94.0". Where the number ends is not used.
float lineDecimalNumber(std::string_view line) {
    const char* end = nullptr;
    return parseDecimalFloat(firstDigitAfterFirstChar(line), line.data() + line.size(), &end);
}

// Carried from line to line of one file by parseSessionInfoText.
struct InfoReadState {
    bool keyTooLong = false;
    bool trigTypeIsTime = false;  // later TRIG PRE REC LENGTH lines are ignored
};

void handleLine(std::string_view line, SessionRecord& record, InfoReadState& state) {
    // The key runs to the first ':', CR or LF, or to the end of the piece when none of these is in
    // it. A continuation piece of a long line is judged the same way.
    const std::size_t keyLength = std::min(line.find_first_of(":\r\n"), line.size());
    // This only flags the line. The caller goes on with later lines and reports the file as failed
    // at the end.
    if (keyLength > kMaxInfoKeyLength) {
        state.keyTooLong = true;
        return;
    }
    switch (matchKey(line.substr(0, keyLength))) {
        case InfoKey::SessionStart:
            parseDateTime(line, record.sessionStart);
            break;
        case InfoKey::SessionEnd:
            parseDateTime(line, record.sessionEnd);
            break;
        case InfoKey::TimeWeighting: {
            const std::uint32_t n = lineWholeNumber(line);
            // Any number other than 125 counts in seconds: "TWEIGHT: 1" gives 1000 ms, while
            // "TWEIGHT: 125" gives 125 ms.
            record.timeWeightingMs = n == 125 ? 125 : n * 1000U;
            break;
        }
        case InfoKey::SessionName: {
            std::string name = copyLineValue(line);
            // copyLineValue keeps the line ending, so everything from the first LF on is removed.
            // The name then keeps at most kMaxNameLength characters.
            name.erase(std::min(name.find('\n'), name.size()));
            if (name.size() > SessionRecord::kMaxNameLength) {
                name.resize(SessionRecord::kMaxNameLength);
            }
            record.sessionName = std::move(name);
            break;
        }
        case InfoKey::Calibration:
            record.calibration = lineDecimalNumber(line);
            break;
        case InfoKey::RangeMultiplier:
            record.rangeMultiplier = lineDecimalNumber(line);
            break;
        case InfoKey::TrigSetting:
            // The test is a case-insensitive prefix test: "on", "ON" and "On" give 1, while "OFF"
            // or an empty value gives 0.
            record.triggerOn = startsWithNoCase(copyLineValue(line), "ON") ? 1 : 0;
            break;
        case InfoKey::TrigPreRecordLength:
            // Whatever order the two lines come in, a Time trigger type leaves the length at 0. An
            // earlier value is overwritten in the TrigType case, and a later one is skipped here.
            if (!state.trigTypeIsTime) record.triggerPreRecordLength = lineWholeNumber(line);
            break;
        case InfoKey::TrigType:
            // Time-triggered sessions record no lead-in before the trigger.
            if (startsWithNoCase(copyLineValue(line), "Time")) {
                record.triggerPreRecordLength = 0;
                state.trigTypeIsTime = true;
            }
            break;
        case InfoKey::None:
            break;
    }
}

}  // namespace

// Reads six digit runs in the order day, month, year, hour, minute, second, starting at the first
// digit of the line. Each value is cut to 16 bits.
void parseDateTime(std::string_view line, platform::SystemTime& time) {
    const char* p = line.data();
    const char* const limit = p + line.size();
    while (p < limit && !isDecimalDigit(*p)) ++p;
    std::uint16_t* const fields[] = {&time.day,  &time.month,  &time.year,
                                     &time.hour, &time.minute, &time.second};
    for (std::uint16_t* field : fields) {
        std::uint32_t value = 0;
        p = parseDigitRun(p, limit, value);
        *field = static_cast<std::uint16_t>(value);
        // One separator of any kind ('/', ':', ' ', '-', ...) follows each number.
        if (p < limit) ++p;
    }
}

// The value starts two characters after the first ':' found from the second character on, which
// skips the colon and the one character after it. "NAME: x" gives "x". A line with no colon, or
// one that ends at or just after the colon, gives an empty string.
std::string copyLineValue(std::string_view line) {
    if (line.size() < 2) return {};
    const std::size_t colon = line.find(':', 1);
    if (colon == std::string_view::npos || colon + 2 > line.size()) return {};
    return std::string(line.substr(colon + 2));
}

bool parseSessionInfoText(std::string_view text, SessionRecord& record, std::size_t* firstBadLine) {
    InfoReadState state;
    std::size_t lineNumber = 1;
    std::size_t lf = text.find('\n');  // the end of the current line; searched once per line
    for (std::size_t pos = 0; pos < text.size();) {
        // lineEnd includes the LF. The last line, which has no LF, ends at the end of the text.
        const std::size_t lineEnd = lf == std::string_view::npos ? text.size() : lf + 1;
        // A line longer than kInfoLinePiece is handled as several pieces in turn, and each piece
        // is parsed as if it were a line of its own.
        const std::size_t length = std::min(kInfoLinePiece, lineEnd - pos);
        std::string_view line = text.substr(pos, length);
        pos += length;
        // A NUL byte ends the text of its line, as it ends a C string.
        line = line.substr(0, line.find('\0'));
        const bool wasTooLong = state.keyTooLong;
        handleLine(line, record, state);
        // Only the first too-long key sets the reported line number. lineNumber counts real lines,
        // not pieces.
        if (!wasTooLong && state.keyTooLong && firstBadLine != nullptr) *firstBadLine = lineNumber;
        // The line number advances, and the next LF is searched for, only after the last piece of
        // a line has been handled.
        if (pos == lineEnd && lf != std::string_view::npos) {
            ++lineNumber;
            lf = text.find('\n', pos);
        }
    }
    // The record is filled from every line either way. False only tells the caller that some key
    // was too long.
    return !state.keyTooLong;
}

bool readSessionInfoFile(SessionRecord& record, platform::Console& out) {
    std::vector<platform::DirEntry> entries;
    // If the listing fails or there is no *.inf file, the function returns false and prints
    // nothing.
    if (!platform::listDirectory(record.sessionPath, "*.inf", entries)) return false;
    // The first file in listing order is used, and any other *.inf files are ignored.
    const auto file = std::find_if(entries.begin(), entries.end(),
                                   [](const platform::DirEntry& e) { return !e.isDirectory; });
    if (file == entries.end()) return false;
    const std::string path = platform::joinPath(record.sessionPath, file->name);
    std::string text;
    int error = 0;
    const platform::ReadResult read = platform::readTextFile(path, text, kMaxInputFileSize, &error);
    if (read != platform::ReadResult::Ok) {
        // Refusals for type, size or memory get their own message. Any other failure prints the
        // system's error text.
        if (!reportRefusedFile(read, path, out)) {
            out.print("Error opening session INF file - %s\r\n",
                      platform::errorText(error).c_str());
        }
        return false;
    }
    std::size_t badLine = 0;
    // A too-long key refuses the whole session, and the message names the first line where it
    // happened.
    if (!parseSessionInfoText(text, record, &badLine)) {
        out.print("ERR: %s line %zu: key longer than %zu characters - session not added\r\n",
                  path.c_str(), badLine, kMaxInfoKeyLength);
        return false;
    }
    return true;
}

}  // namespace orv
