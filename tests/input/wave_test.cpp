// Wave files: header and name rules, and the cursor that gates each record's audio.
#include <gtest/gtest.h>

#include "input/wave_cursor.h"
#include "input/wave_timeline.h"
#include "support/test_support.h"
#include "support/wave_builder.h"

namespace {

using namespace testing_support;
using orv::AudioSpans;
using orv::WaveCursor;

TEST(WaveHeader, ChunksAreWalkedToTheAudio) {
    // 10 samples of audio after each header; `offset` is where they start (0: refused).
    const std::vector<std::int16_t> audio(10, 7);
    const std::string list = chunk("LIST", "INFOISFT" + std::string(13, 'x'));  // odd: padded
    const std::string bext = chunk("bext", std::string(5000, 'b'));  // past the first read
    struct Case {
        const char* what;
        WaveLayout layout;
        std::uint64_t offset;
        bool analysable, mismatch;
        std::uint64_t dataBytes = 20;
    };
    const Case cases[] = {
        {"logger", {}, 44, true, false},
        {"LIST before fmt", {.before = chunk("LIST", std::string(20, 'i'))}, 72, true, false},
        {"LIST between fmt and data", {.between = list}, 74, true, false},
        {"bext and JUNK", {.before = bext + chunk("JUNK", "jj")}, 5062, true, false},
        {"18-byte fmt", {.formatBodyBytes = 18}, 46, true, false},
        {"EXTENSIBLE PCM", {.formatBodyBytes = 40}, 68, true, false},
        {"EXTENSIBLE float", {.formatTag = 3, .formatBodyBytes = 40}, 68, false, false},
        {"44.1 kHz", {.sampleRate = 44100}, 44, false, false},
        {"stereo", {.channels = 2}, 44, false, false},
        {"a chunk after the audio", {.after = chunk("LIST", "INFO")}, 44, true, false},
        {"odd data size", {.after = "z", .dataSizeDelta = 1}, 44, true, false, 21},
        {"size beyond the file", {.dataSizeDelta = 4000}, 44, true, true},
        {"audio beyond the size", {.dataSizeDelta = -6}, 44, true, true},
        {"data before fmt", {.before = chunk("data", "")}, 0, false, false},
        {"short fmt", {.formatBodyBytes = 14}, 0, false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string bytes = waveFileBytes(audio, c.layout);
        writeFile(dir / "a.wav", bytes);
        orv::WaveAudio w;
        const platform::File file = platform::openForRead(dir / "a.wav");
        ASSERT_EQ(orv::readWaveAudio(file, w), c.offset != 0) << c.what;
        if (c.offset == 0) continue;
        EXPECT_EQ(w.dataOffset, c.offset) << c.what;
        EXPECT_EQ(orv::isAnalysableFormat(w.format), c.analysable) << c.what;
        EXPECT_EQ(w.sizeMismatch, c.mismatch) << c.what;
        EXPECT_EQ(w.dataBytes, c.dataBytes) << c.what;
    }
    // Too short, or not RIFF.
    orv::WaveHeader h;
    std::size_t needed = 0;
    const std::string logger = waveFileBytes(audio);
    const auto* data = reinterpret_cast<const unsigned char*>(logger.data());
    EXPECT_EQ(orv::parseWaveHeader(data, 40, h, needed), orv::WaveHeaderParse::NeedMore);
    EXPECT_EQ(needed, 44U);
    EXPECT_EQ(orv::parseWaveHeader(data + 1, 43, h, needed), orv::WaveHeaderParse::Invalid);
}

TEST(WaveName, DateAndTimeFromTheName) {
    struct Case {
        const char* name;
        bool recording;
        const char* time;  // yyyy-mm-dd hh:mm:ss
        bool startsRecording;
    };
    const Case cases[] = {
        {"20200917_083000.wav", true, "2020-09-17 08:30:00", true},
        {"20240305_000030.wav", true, "2024-03-05 00:00:30", true},  // six digits: HHMMSS
        {"20240305_000059.WAV", true, "2024-03-05 00:00:59", true},
        {"20240305_07.wav", true, "2024-03-05 07:00:00", true},  // one or two digits: an hour
        {"20240305_7.wav", true, "2024-03-05 07:00:00", true},
        {"20240305_1230.wav", true, "2024-03-05 00:12:30", true},
        {"20200917_083000_001.wav", true, "2020-09-17 08:30:00", false},  // continuation part
        {"20200917-083000b.wav", true, "2020-09-17 08:30:00", false},
        {"notes.wav", false, "", false},
        {"20200917.wav", false, "", false},
        {"20200917_.wav", false, "", false},
        {"20201317_083000.wav", false, "", false},  // month 13
        {"20200917_250000.wav", false, "", false},  // hour 25
        {"99999999999999999999_1.wav", false, "", false},
    };
    for (const Case& c : cases) {
        orv::WaveName n;
        ASSERT_EQ(orv::parseWaveName(c.name, n), c.recording) << c.name;
        if (!c.recording) continue;
        platform::SystemTime t;
        platform::fileTimeToSystemTime(n.time, t);
        char text[64];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        EXPECT_EQ(std::string(text), c.time) << c.name;
        EXPECT_EQ(n.startsRecording, c.startsRecording) << c.name;
    }
}

// Wave files of a session on disk.
class Waves : public ::testing::Test {
protected:
    void addWave(const std::string& path, double seconds, const WaveLayout& layout = {}) {
        const auto n = static_cast<std::size_t>(seconds * 48000);
        audio_.push_back(markedSamples(static_cast<std::uint32_t>(audio_.size() + 1), n));
        writeWaveFile(dir_ / path, audio_.back(), layout);
        session_.waveFiles.push_back(path);
    }
    orv::WaveTimeline timeline() {
        session_.sessionPath = dir_.path() + "/";
        return orv::WaveTimeline(session_, console_);
    }
    // Seconds after 08:00:00 of 17/09/2020 as a time, and back.
    static orv::SampleTime at(double seconds) {
        platform::FileTime eight = 0;
        platform::systemTimeToFileTime({2020, 9, 0, 17, 8, 0, 0, 0}, eight);
        return orv::toSampleTime(eight) + static_cast<orv::SampleTime>(seconds * 48000);
    }
    static std::string clock(orv::SampleTime s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(s - at(0)) / 48000);
        return text;
    }
    // Each file as "name start +samples -skipped #recording", in time order.
    static std::string describe(const orv::WaveTimeline& t) {
        std::string out;
        for (const orv::TimelineFile& f : t.files()) {
            out += f.name.substr(9) + ' ' + clock(f.start) + " +" + std::to_string(f.samples) +
                   " -" + std::to_string(f.skipped) + " #" + std::to_string(f.recording) + '\n';
        }
        return out;
    }
    // The pieces of [t0, t1) as "file@offset+samples" or "gap+samples".
    static std::string pieces(const orv::WaveTimeline& t, orv::SampleTime t0, orv::SampleTime t1) {
        std::vector<orv::TimelinePiece> p;
        t.cover(t0, t1, p);
        std::string out;
        for (const orv::TimelinePiece& x : p) {
            out += x.gap ? std::string("gap") : t.files()[x.file].name.substr(9);
            if (!x.gap) out += '@' + std::to_string(x.offset);
            out += '+' + std::to_string(x.samples) + ' ';
        }
        return out;
    }

    TempDir dir_;
    orv::SessionRecord session_;
    std::vector<std::vector<std::int16_t>> audio_;  // of each file added
    std::string printed_;
    platform::Console console_{&printed_};
};

TEST_F(Waves, ContinuousAudioIsPlacedByTheTimesInTheNames) {
    // The file of data.001 is the earliest; the second file repeats the last 0.5 s of the
    // first; a bad file costs only its own audio; the last starts after a gap.
    addWave("data.000/20200917_083000.wav", 4.5);
    addWave("data.000/20200917_083004.wav", 2);
    addWave("data.000/20200917_083008.wav", 1, {.channels = 2});
    addWave("data.000/20200917_083012.wav", 1);
    addWave("data.001/20200917_082958.wav", 1);
    const orv::WaveTimeline t = timeline();
    EXPECT_EQ(describe(t),
              "20200917_082958.wav 1798.000 +48000 -0 #0\n"
              "20200917_083000.wav 1800.000 +216000 -0 #0\n"
              "20200917_083004.wav 1804.000 +96000 -24000 #0\n"
              "20200917_083012.wav 1812.000 +48000 -0 #0\n");
    EXPECT_EQ(pieces(t, at(1798.5), at(1807)),
              "20200917_082958.wav@24000+24000 gap+48000 20200917_083000.wav@0+216000 "
              "20200917_083004.wav@24000+72000 gap+48000 ");
    EXPECT_EQ(pieces(t, at(1812.9), at(1813.1)), "20200917_083012.wav@43200+4800 gap+4800 ");
    EXPECT_EQ(printed_,
              "20200917_083000.wav - 2020-09-17 08:30:00.00 -> 2020-09-17 08:30:04.500\r\n"
              "20200917_083004.wav - 2020-09-17 08:30:04.00 -> 2020-09-17 08:30:06.00\r\n"
              "ERR: data.000/20200917_083008.wav is not 48 kHz 16-bit mono PCM audio\r\n"
              "ERR: data.000/20200917_083008.wav skipped - the records of its time take no "
              "audio\r\n"
              "20200917_083012.wav - 2020-09-17 08:30:12.00 -> 2020-09-17 08:30:13.00\r\n"
              "20200917_082958.wav - 2020-09-17 08:29:58.00 -> 2020-09-17 08:29:59.00\r\n");
}

TEST_F(Waves, RecordingsFollowTheirPartsSampleBySample) {
    // Pre-record 2 s. A first part of 10.5 s and its continuation; a recording whose first
    // part is bad, so its continuation cannot be placed; a recording of data.001 that is
    // earlier than those of data.000.
    session_.triggerOn = 1;
    session_.triggerPreRecordLength = 2;
    addWave("data.000/20200917_083002.wav", 10.5);
    addWave("data.000/20200917_083002_001.wav", 1);
    addWave("data.000/20200917_083020.wav", 1, {.sampleRate = 44100});
    addWave("data.000/20200917_083020_001.wav", 1);
    addWave("data.001/20200917_082950.wav", 3);
    const orv::WaveTimeline t = timeline();
    EXPECT_EQ(describe(t),
              "20200917_082950.wav 1788.000 +144000 -0 #2\n"
              "20200917_083002.wav 1800.000 +504000 -0 #0\n"
              "20200917_083002_001.wav 1810.500 +48000 -0 #0\n");
    EXPECT_EQ(clock(t.recordingEnd(0)), "1811.500");
    EXPECT_EQ(pieces(t, at(1810.4), at(1810.6)),
              "20200917_083002.wav@499200+4800 20200917_083002_001.wav@0+4800 ");
    EXPECT_NE(printed_.find("20200917_083002_001.wav - 2020-09-17 08:30:10.500 -> "
                            "2020-09-17 08:30:11.500\r\n"),
              std::string::npos);
    // The bad file is named, and so is the part after it.
    EXPECT_NE(printed_.find("ERR: data.000/20200917_083020.wav skipped - the records of its time "
                            "take no audio\r\n"
                            "ERR: data.000/20200917_083020_001.wav follows an unusable part of "
                            "its recording - skipped\r\n"),
              std::string::npos);
    EXPECT_EQ(printed_.find("Raw Data Disabled"), std::string::npos);
    // Every file unusable: the session's audio is off, as the logger's message says.
    session_.waveFiles = {"data.000/20200917_083020.wav"};
    printed_.clear();
    EXPECT_TRUE(timeline().empty());
    EXPECT_EQ(printed_.substr(printed_.size() - 49),
              "Raw Data Disabled - Error Opening PCM Data file\r\n");
}

// Records of 17/09/2020 fed to a cursor over the session's wave files.
class Cursor : public Waves {
protected:
    WaveCursor& cursor() {
        if (!cursor_) {
            session_.sessionPath = dir_.path() + "/";
            cursor_ = std::make_unique<WaveCursor>(session_, 30, console_);
        }
        return *cursor_;
    }
    // Gates the records ending at the given tenths of the day (a negative one is given the
    // range mark 1). Per record: '.' no audio, '*' audio that starts a run, '+' audio that
    // continues the last; '|' after a record that ends the block before it.
    std::string gate(const std::vector<int>& tenths, std::vector<std::int16_t>* audio = nullptr) {
        std::string out;
        for (const int signedTenth : tenths) {
            const auto slot = static_cast<std::uint32_t>(std::abs(signedTenth));
            orv::DataFileHeader h;
            h.day = 17;
            h.month = 9;
            h.year = 2020;
            h.hour = static_cast<std::uint16_t>(slot / 36000);
            orv::LevelRecord r;
            r.minute = static_cast<std::uint16_t>(slot / 600 % 60);
            r.second = static_cast<std::uint16_t>(slot / 10 % 60);
            r.tenth = static_cast<std::uint16_t>(slot % 10);
            r.cond2Mark = signedTenth < 0 ? 1 : 0;
            AudioSpans period;
            const WaveCursor::Decision d = cursor().gate(r, h, period);
            out += !d.accepted ? '.' : (d.continuesAudio ? '+' : '*');
            if (d.endsBlock) out += '|';
            if (d.accepted && audio != nullptr) {
                std::vector<std::int16_t> samples(orv::kPeriodSamples);
                EXPECT_TRUE(period.read(0, samples.size(), samples.data()));
                audio->insert(audio->end(), samples.begin(), samples.end());
            }
        }
        return out;
    }
    // `count` tenths from hh:mm:ss.t on.
    static std::vector<int> tenths(unsigned hh, unsigned mm, unsigned ss, unsigned t,
                                   std::size_t count) {
        std::vector<int> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<int>(((hh * 60 + mm) * 60 + ss) * 10 + t + i);
        }
        return out;
    }
    // Samples [from, to) of the i-th wave file added.
    std::vector<std::int16_t> part(std::size_t i, double from, double to) const {
        const auto& a = audio_[i];
        return {a.begin() + static_cast<std::ptrdiff_t>(from * 48000),
                a.begin() + static_cast<std::ptrdiff_t>(to * 48000)};
    }

    std::unique_ptr<WaveCursor> cursor_;
};

TEST_F(Cursor, EachRecordTakesTheAudioOfItsOwnTime) {
    // A: 08:30:00 - 08:30:02; B: 08:30:03 - 08:30:04. The record of 08:30:00.5 is missing
    // and the one after it is in the other gain range.
    addWave("data.000/20200917_083000.wav", 2);
    addWave("data.000/20200917_083003.wav", 1);
    std::vector<int> records = tenths(8, 29, 59, 1, 50);
    records.erase(records.begin() + 14);
    records[14] = -records[14];
    records[11] = -records[11];
    std::vector<std::int16_t> audio;
    std::string before = gate({records.begin(), records.begin() + 15}, &audio);
    // The audio before 08:30:00.6: the 0.5 s since the file's start, the missing record's
    // period included, with its records' marks (the missing one's taken from 08:30:00.6).
    AudioSpans preRoll;
    std::vector<std::uint32_t> marks;
    cursor().precedingAudio(preRoll, marks);
    EXPECT_EQ(marks, (std::vector<std::uint32_t>{0, 1, 0, 0, 1}));
    std::vector<std::int16_t> samples(preRoll.samples());
    ASSERT_TRUE(preRoll.read(0, samples.size(), samples.data()));
    EXPECT_TRUE(samples == part(0, 0, 0.5));
    EXPECT_EQ(before + gate({records.begin() + 15, records.end()}, &audio),
              std::string(10, '.') + "*+++*" + std::string(14, '+') + std::string(10, '.') + "*" +
                  std::string(9, '+'));
    std::vector<std::int16_t> expected = part(0, 0, 0.4);
    for (const auto& p : {part(0, 0.5, 2), part(1, 0, 1)}) {
        expected.insert(expected.end(), p.begin(), p.end());
    }
    EXPECT_TRUE(audio == expected);
    // After the gap in the audio, only what B holds before 08:30:04.0.
    cursor().precedingAudio(preRoll, marks);
    EXPECT_EQ(preRoll.samples(), 9U * 4800);
}

TEST_F(Cursor, TriggeredRecordingsTakeTheRecordsOfTheirRange) {
    // Pre-record 2 s. Recording 1: named 08:30:02, 2 s in two parts of 1 s, so its range is
    // (08:30:00, 08:30:02]. Recording 2: named 08:30:05, range (08:30:03, 08:30:04].
    // Recording 3 follows it directly: (08:30:04, 08:30:05]. A bad file between them.
    session_.triggerOn = 1;
    session_.triggerPreRecordLength = 2;
    addWave("data.000/20200917_083002.wav", 1);
    addWave("data.000/20200917_083002_001.wav", 1);
    addWave("data.000/20200917_083003.wav", 1, {.channels = 2});
    addWave("data.000/20200917_083005.wav", 1);
    addWave("data.000/20200917_083006.wav", 1);
    std::vector<std::int16_t> audio;
    // 08:30:00.0 (exactly at the start) is refused, 08:30:02.0 (exactly at the end) taken.
    const std::vector<int> records = tenths(8, 30, 0, 0, 56);
    std::string accepted = gate({records.begin(), records.begin() + 42}, &audio);
    // Recording 3 follows recording 2 in time, but the audio before it is not its own.
    AudioSpans preRoll;
    std::vector<std::uint32_t> marks;
    cursor().precedingAudio(preRoll, marks);
    EXPECT_TRUE(preRoll.empty());
    accepted += gate({records.begin() + 42, records.end()}, &audio);
    EXPECT_EQ(accepted, std::string(1, '.') + "*" + std::string(19, '+') + ".|" +
                            std::string(9, '.') + "*" + std::string(9, '+') + "*|" +
                            std::string(9, '+') + ".|" + std::string(4, '.'));
    std::vector<std::int16_t> expected;
    for (std::size_t i : {0, 1, 3, 4})
        expected.insert(expected.end(), audio_[i].begin(), audio_[i].end());
    EXPECT_TRUE(audio == expected);
    EXPECT_EQ(printed_.find("Raw Data Disabled"), std::string::npos);
}

}  // namespace
