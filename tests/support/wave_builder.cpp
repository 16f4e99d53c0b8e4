/*
 * Assembles RIFF/WAVE byte images in memory for tests and writes them to disk. waveFileBytes
 * builds the format chunk from a WaveLayout and wraps it and the samples in chunk headers. The
 * layout can splice in extra chunks or trailing bytes, or state a wrong data size. markedSamples
 * and toneSamples supply the samples.
 */
#include "support/wave_builder.h"

#include <cmath>
#include <numbers>

#include "support/test_support.h"

namespace testing_support {
namespace {

void put16(std::string& s, std::uint32_t v) {
    // Only the low 16 bits are written, low byte first.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

}  // namespace

std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    put32(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    // The pad byte is not counted in the stated size, which stays odd.
    if (body.size() % 2 != 0) s += '\0';
    return s;
}

std::string waveFileBytes(const std::vector<std::int16_t>& samples, const WaveLayout& layout) {
    // Mono 16-bit audio gives a block of 2 bytes and, at 48000 Hz, a byte rate of 96000.
    const std::uint32_t blockAlign = layout.channels * layout.bitsPerSample / 8U;
    std::string format;
    put16(format, layout.formatBodyBytes == 40 ? 0xFFFE : layout.formatTag);
    put16(format, layout.channels);
    put32(format, layout.sampleRate);
    put32(format, layout.sampleRate * blockAlign);
    put16(format, blockAlign);
    put16(format, layout.bitsPerSample);
    // A body shorter than 16 bytes cuts the standard fields short.
    if (layout.formatBodyBytes < 16) format.resize(layout.formatBodyBytes);
    // cbSize counts the bytes after the first 18: it is 0 for an 18-byte body and 22 for a 40-byte
    // body.
    if (layout.formatBodyBytes >= 18) put16(format, layout.formatBodyBytes - 18);
    if (layout.formatBodyBytes == 40) {
        put16(format, layout.bitsPerSample);
        put32(format, 4);  // front centre
        put16(format, layout.formatTag);
        format += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string data;
    for (std::int16_t v : samples) put16(data, static_cast<std::uint16_t>(v));
    std::string body = "WAVE" + layout.before + chunk("fmt ", format) + layout.between + "data";
    // The delta changes only the stated size; the samples written stay the same.
    put32(body, static_cast<std::uint32_t>(static_cast<std::int64_t>(data.size()) +
                                           layout.dataSizeDelta));
    body += data + layout.after;
    std::string s = "RIFF";
    // The RIFF size counts everything after its own field, starting with "WAVE".
    put32(s, static_cast<std::uint32_t>(body.size()));
    return s + body;
}

void writeWaveFile(const std::string& path, const std::vector<std::int16_t>& samples,
                   const WaveLayout& layout) {
    writeFile(path, waveFileBytes(samples, layout));
}

std::vector<std::int16_t> markedSamples(std::uint32_t seed, std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t h = (std::uint64_t{seed} << 32 | i) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
        // The top 16 bits of the mixed value are kept; seed 0, sample 0 hashes to 0.
        out[i] = static_cast<std::int16_t>(h >> 48);
    }
    return out;
}

std::vector<std::int16_t> toneSamples(double frequency, double amplitude, std::size_t count,
                                      double phase) {
    std::vector<std::int16_t> out(count);
    // This is the angle step in radians per sample; 1000 Hz gives 48 samples per cycle.
    const double w = 2.0 * std::numbers::pi * frequency / 48000.0;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(w * static_cast<double>(i) + phase)));
    }
    return out;
}

}  // namespace testing_support
