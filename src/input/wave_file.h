// Wave files of a session: the header, the start time carried in the name, and the audio
// of a run of periods as positions in one or more open files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/civil_time.h"
#include "platform/files.h"

namespace orv {

inline constexpr std::uint32_t kWaveSampleRate = 48000;
inline constexpr std::uint32_t kPeriodSamples = 4800;  // 100 ms, one level record
inline constexpr std::uint32_t kBytesPerSample = 2;

// The canonical 44-byte header of 48 kHz 16-bit mono PCM with `dataBytes` bytes of samples.
std::array<unsigned char, 44> waveHeader(std::uint32_t dataBytes);

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

struct WaveHeader {
    WaveFormat format;
    std::uint64_t headerLength = 0;  // where the data chunk's body (the audio) begins
    std::uint32_t dataSize = 0;      // as the data chunk states it
};

// How far into a file the chunks before the audio may reach.
inline constexpr std::size_t kMaxWaveHeaderLength = 1 << 20;

enum class WaveHeaderParse {
    Valid,
    Invalid,
    NeedMore,  // the walk goes on past `length`: hand it the file's first `needed` bytes
};
// Walks the RIFF chunks at the start of a wave file: "RIFF", then chunks of id, size and body
// (padded to an even length), the "fmt " chunk anywhere before the "data" chunk and every
// other chunk (LIST, bext, JUNK, ...) skipped by its size. A format body of 16, 18 or 40
// bytes is read; WAVE_FORMAT_EXTENSIBLE with the PCM sub-format reads as PCM. Invalid when
// there is no "RIFF", the format body is short, "data" comes before "fmt " or the audio would
// begin beyond kMaxWaveHeaderLength.
WaveHeaderParse parseWaveHeader(const unsigned char* data, std::size_t length, WaveHeader& out,
                                std::size_t& needed);

// Where the audio of a wave file lies, from its header and its length.
struct WaveAudio {
    WaveFormat format;
    std::uint64_t dataOffset = 0;  // byte offset of the first sample
    std::uint64_t dataBytes = 0;   // bytes of audio
    // The data chunk's size disagrees with the file's length (the file is shorter, or what
    // follows the stated audio is no chunk): the audio runs to the end of the file.
    bool sizeMismatch = false;
};
// Reads the header of an open wave file (as much of its start as parseWaveHeader asks for)
// and checks the data chunk's size against the file. False when it is no valid header.
bool readWaveAudio(const platform::File& file, WaveAudio& out);

// Audio we can analyse: PCM, one channel, 16 bits, 48000 Hz, with the byte rate and block
// alignment that go with them.
bool isAnalysableFormat(const WaveFormat& format);

// The start time in a wave file name (without its directory): a decimal date YYYYMMDD, one
// separator, a decimal time, then ".wav" for the first file of a recording or more text for
// a continuation part. A time of exactly six digits is HHMMSS; a time of one or two digits
// is an hour; other lengths are HHMMSS when above 59, else an hour.
struct WaveName {
    platform::FileTime time = 0;
    bool startsRecording = false;
};
// False when the name does not carry a valid date and time.
bool parseWaveName(std::string_view fileName, WaveName& out);

// A wave file from which the blocks that took its audio read by position. It is open only
// while its samples are read (AudioSpans::read), so blocks waiting for a worker hold no
// open files however many there are.
struct WaveSource {
    std::string name;  // as listed in the session, for messages
    std::string path;
};

// Samples of one file: `samples` 16-bit samples from byte `offset` on.
struct AudioSpan {
    std::shared_ptr<const WaveSource> source;
    std::uint64_t offset = 0;
    std::uint64_t samples = 0;
};

// A run of audio made of spans of one or more files, read as one sequence of samples.
class AudioSpans {
public:
    // Appends samples; a span that continues the last one in the same file extends it.
    void append(const std::shared_ptr<const WaveSource>& source, std::uint64_t offset,
                std::uint64_t samples);
    void append(const AudioSpans& other);
    void clear();
    bool empty() const { return spans_.empty(); }
    std::uint64_t samples() const { return samples_; }
    const std::vector<AudioSpan>& spans() const { return spans_; }

    // Reads samples [first, first + count) into `out`, opening each file for the read (without
    // blocking, regular files only) and closing it after. False when a file cannot be opened
    // or a read falls short; then `failed` names the file and `error` holds the system's error
    // code (0 at an early end, or for a file that is no longer a regular file).
    bool read(std::uint64_t first, std::size_t count, std::int16_t* out,
              std::string* failed = nullptr, int* error = nullptr) const;

private:
    std::vector<AudioSpan> spans_;
    std::uint64_t samples_ = 0;
};

}  // namespace orv
