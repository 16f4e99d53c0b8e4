/*
 * Reads the structure of wave files and hands out positions of their audio. parseWaveHeader walks
 * RIFF chunks in a buffer and reports through `needed` how many leading bytes it still lacks.
 * readWaveAudio drives it against an open file by growing its buffer, then checks the data chunk's
 * stated size against the file length. parseWaveName takes a start time from a file name.
 * AudioSpans collects runs of samples by source and reads them back, keeping one file open at a
 * time. waveHeader writes the fixed 44-byte header for the analysable format.
 */
#include "input/wave_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sessions/decimal_number.h"

namespace orv {
namespace {

std::uint16_t u16At(const unsigned char* p) {
    // Little-endian, as RIFF stores all its numbers.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Compares exactly four bytes, so chunk ids need no terminator.
bool hasId(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A run of decimal digits from `pos`; false when there is none. Values beyond 32 bits are
// kept at 2^32 - 1, which no valid date or time reaches.
bool readDigits(std::string_view s, std::size_t& pos, std::uint32_t& value, std::size_t& digits) {
    const std::size_t start = pos;
    std::uint64_t v = 0;
    while (pos < s.size() && isDecimalDigit(s[pos])) {
        // Clamping keeps later digits from overflowing; any run past 4294967295 stays there,
        // however long it is.
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(s[pos] - '0'), 0xFFFFFFFF);
        ++pos;
    }
    digits = pos - start;
    value = static_cast<std::uint32_t>(v);
    return digits > 0;
}

}  // namespace

WaveHeaderParse parseWaveHeader(const unsigned char* data, std::size_t length, WaveHeader& out,
                                std::size_t& needed) {
    // The sub-format of WAVE_FORMAT_EXTENSIBLE PCM, KSDATAFORMAT_SUBTYPE_PCM.
    static constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                        0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                                                        0x00, 0x38, 0x9B, 0x71};
    constexpr std::uint16_t kExtensible = 0xFFFE;
    // The first 12 bytes hold the RIFF id, its size and the form type.
    needed = 12;
    if (length < 12) return WaveHeaderParse::NeedMore;
    if (!hasId(data, "RIFF")) return WaveHeaderParse::Invalid;
    bool haveFormat = false;
    // Chunks start right after the 12-byte RIFF header; pos is 64-bit so chunk sizes near 2^32
    // cannot wrap it.
    for (std::uint64_t pos = 12;;) {
        // Checked before `length`, so a header too long for the limit is Invalid rather than a
        // request for more bytes.
        if (pos + 8 > kMaxWaveHeaderLength) return WaveHeaderParse::Invalid;
        if (pos + 8 > length) {
            needed = static_cast<std::size_t>(pos + 8);
            return WaveHeaderParse::NeedMore;
        }
        const unsigned char* chunk = data + pos;
        const std::uint32_t size = u32At(chunk + 4);
        if (hasId(chunk, "data")) {
            if (!haveFormat) return WaveHeaderParse::Invalid;
            // The audio starts right after the data chunk's 8-byte id and size.
            out.headerLength = pos + 8;
            out.dataSize = size;
            return WaveHeaderParse::Valid;
        }
        if (hasId(chunk, "fmt ")) {
            if (size < 16) return WaveHeaderParse::Invalid;
            // At most 40 bytes of the format body are read, enough for the extensible form; larger
            // bodies are skipped by their size.
            const std::uint64_t body = std::min<std::uint64_t>(size, 40);
            if (pos + 8 + body > length) {
                needed = static_cast<std::size_t>(pos + 8 + body);
                return WaveHeaderParse::NeedMore;
            }
            const unsigned char* f = chunk + 8;
            WaveFormat& w = out.format;
            w.formatTag = u16At(f);
            w.channels = u16At(f + 2);
            w.sampleRate = u32At(f + 4);
            w.byteRate = u32At(f + 8);
            w.blockAlign = u16At(f + 12);
            w.bitsPerSample = u16At(f + 14);
            // An extensible format needs the full 40 bytes, an extension size of at least 22 at
            // byte 16 and the sub-format at byte 24 to become PCM.
            if (w.formatTag == kExtensible) {
                // The sub-format's first two bytes are the format tag it stands for; any
                // other sub-format stays EXTENSIBLE, which is not analysed.
                if (body == 40 && u16At(f + 16) >= 22 &&
                    std::memcmp(f + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0) {
                    w.formatTag = 1;
                }
            }
            haveFormat = true;
        }
        // Odd-sized chunks carry one pad byte: a chunk of size 25 advances pos by 8 + 25 + 1 = 34.
        pos += 8 + std::uint64_t{size} + (size & 1U);
    }
}

bool readWaveAudio(const platform::File& file, WaveAudio& out) {
    const std::uint64_t fileSize = file.size();
    std::vector<unsigned char> bytes(4096);
    WaveHeader header;
    for (;;) {
        // Each pass rereads from the start of the file into the enlarged buffer and parses again
        // from scratch.
        const std::size_t got = file.readAt(0, bytes.data(), bytes.size());
        std::size_t needed = 0;
        const WaveHeaderParse result = parseWaveHeader(bytes.data(), got, header, needed);
        if (result == WaveHeaderParse::Valid) break;
        // A file that ends before its header does cannot give more.
        if (result == WaveHeaderParse::Invalid || got < bytes.size() || needed > fileSize) {
            return false;
        }
        // The buffer at least doubles, or grows to `needed` if that is larger, but never beyond
        // the file size.
        bytes.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(needed, bytes.size() * 2), fileSize)));
    }
    out.format = header.format;
    out.dataOffset = header.headerLength;
    const std::uint64_t available =
        fileSize > header.headerLength ? fileSize - header.headerLength : 0;
    const std::uint64_t stated = header.dataSize;
    out.dataBytes = stated;
    out.sizeMismatch = false;
    // The stated audio runs past the end of the file.
    if (stated > available) {
        out.sizeMismatch = true;
    } else if (available > stated + (stated & 1U)) {
        // More follows the audio: a chunk (a LIST after the data), or audio that the stated
        // size leaves out (a recording whose header was never completed).
        const std::uint64_t next = header.headerLength + stated + (stated & 1U);
        unsigned char chunk[8];
        // What follows counts as a chunk only when its 8-byte header is in the file, its size fits
        // in the file and its id is four printable ASCII characters.
        bool isChunk = next + 8 <= fileSize && file.readAt(next, chunk, 8) == 8 &&
                       next + 8 + u32At(chunk + 4) <= fileSize;
        for (int i = 0; isChunk && i < 4; ++i) isChunk = chunk[i] >= 0x20 && chunk[i] < 0x7F;
        out.sizeMismatch = !isChunk;
    }
    // With a mismatch, the audio is taken to run from the data offset to the end of the file.
    if (out.sizeMismatch) out.dataBytes = available;
    return true;
}

bool isAnalysableFormat(const WaveFormat& f) {
    return f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 16 &&
           f.sampleRate == kWaveSampleRate && f.blockAlign == kBytesPerSample &&
           f.byteRate == kWaveSampleRate * kBytesPerSample;
}

bool parseWaveName(std::string_view name, WaveName& out) {
    std::size_t pos = 0;
    std::uint32_t date = 0;
    std::uint32_t time = 0;
    std::size_t dateDigits = 0;
    std::size_t timeDigits = 0;
    // The date must be followed by at least one character, the separator.
    if (!readDigits(name, pos, date, dateDigits) || pos == name.size()) return false;
    // Any single character is accepted as the separator.
    ++pos;  // the separator
    if (!readDigits(name, pos, time, timeDigits)) return false;

    platform::SystemTime t;
    t.year = static_cast<std::uint16_t>(std::min<std::uint32_t>(date / 10000, 0xFFFF));
    t.month = static_cast<std::uint16_t>(date % 10000 / 100);
    t.day = static_cast<std::uint16_t>(date % 100);
    // Example: a four-digit time 1430 is above 59, so it reads as 00:14:30; a time of 14 reads as
    // hour 14.
    if (timeDigits == 6 || (timeDigits > 2 && time > 59)) {
        t.hour = static_cast<std::uint16_t>(std::min<std::uint32_t>(time / 10000, 0xFFFF));
        t.minute = static_cast<std::uint16_t>(time % 10000 / 100);
        t.second = static_cast<std::uint16_t>(time % 100);
    } else {
        t.hour = static_cast<std::uint16_t>(std::min<std::uint32_t>(time, 0xFFFF));
    }
    // Out-of-range parts, such as month 13 or minute 75, fail here.
    if (!platform::systemTimeToFileTime(t, out.time)) return false;

    constexpr std::string_view kExtension = ".wav";
    // ".wav" must directly follow the time digits, compared case-insensitively; any other text
    // after the digits marks a continuation part.
    out.startsRecording = name.size() - pos >= kExtension.size();
    for (std::size_t i = 0; out.startsRecording && i < kExtension.size(); ++i) {
        out.startsRecording = lower(name[pos + i]) == kExtension[i];
    }
    return true;
}

void AudioSpans::append(const std::shared_ptr<const WaveSource>& source, std::uint64_t offset,
                        std::uint64_t samples) {
    // Empty appends add no span, so spans_ never holds a zero-length entry.
    if (samples == 0) return;
    samples_ += samples;
    if (!spans_.empty()) {
        AudioSpan& last = spans_.back();
        // Merging needs the same source object, not just the same path, and the next byte after
        // the last span.
        if (last.source == source && last.offset + last.samples * kBytesPerSample == offset) {
            last.samples += samples;
            return;
        }
    }
    spans_.push_back(AudioSpan{source, offset, samples});
}

void AudioSpans::append(const AudioSpans& other) {
    // Goes through the single-span append, so spans of `other` that continue this run's last span
    // merge with it.
    for (const AudioSpan& s : other.spans_) append(s.source, s.offset, s.samples);
}

void AudioSpans::clear() {
    spans_.clear();
    samples_ = 0;
}

bool AudioSpans::read(std::uint64_t first, std::size_t count, std::int16_t* out,
                      std::string* failed, int* error) const {
    std::uint64_t skip = first;
    platform::File file;
    const WaveSource* open = nullptr;  // the source `file` holds
    for (const AudioSpan& s : spans_) {
        if (count == 0) break;
        // Whole spans before `first` are skipped; what is left of `skip` indexes into the first
        // span that is read.
        if (skip >= s.samples) {
            skip -= s.samples;
            continue;
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(s.samples - skip, count));
        const std::size_t bytes = n * kBytesPerSample;
        int code = 0;
        // A file is reopened only when the source changes, so consecutive spans of one source
        // share a single open.
        if (s.source.get() != open) {
            // Assigning a fresh File closes the one opened for the previous source.
            file = platform::File();  // one file open at a time
            std::uint64_t size = 0;
            // A failed open leaves `open` null, so the check below reports this source with the
            // open's error code.
            open = platform::openRegularFile(s.source->path, file, size, &code) ==
                           platform::ReadResult::Ok
                       ? s.source.get()
                       : nullptr;
        }
        if (open == nullptr ||
            file.readAt(s.offset + skip * kBytesPerSample, out, bytes, &code) != bytes) {
            if (failed != nullptr) *failed = s.source->name;
            if (error != nullptr) *error = code;
            return false;
        }
        out += n;
        count -= n;
        skip = 0;
    }
    // The spans ran out before `count` samples were read; the last source is named and the error
    // code is 0.
    if (count != 0) {
        if (failed != nullptr)
            *failed = spans_.empty() ? std::string() : spans_.back().source->name;
        if (error != nullptr) *error = 0;
        return false;
    }
    return true;
}

std::array<unsigned char, 44> waveHeader(std::uint32_t dataBytes) {
    std::array<unsigned char, 44> h{};
    unsigned char* p = h.data();
    // Writes `bytes` bytes of `v`, least significant first.
    auto put = [](unsigned char* at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
    };
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes: the 36 header bytes that follow,
    // plus the audio.
    put(p + 4, 36 + dataBytes, 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put(p + 16, 16, 4);
    put(p + 20, 1, 2);  // PCM
    put(p + 22, 1, 2);  // mono
    put(p + 24, kWaveSampleRate, 4);
    // 48000 samples a second at 2 bytes each gives 96000 bytes a second.
    put(p + 28, kWaveSampleRate * kBytesPerSample, 4);
    put(p + 32, kBytesPerSample, 2);
    put(p + 34, 16, 2);
    std::memcpy(p + 36, "data", 4);
    put(p + 40, dataBytes, 4);
    return h;
}

}  // namespace orv
