/*
 * Writes 16-bit samples to a WAV file. The constructor writes a 44-byte header sized for the
 * samples counted so far, write appends samples and counts them, and close seeks back to rewrite
 * the header with the final size. The destructor calls close if the file is still open but
 * swallows its errors, so a caller who needs failures reported must call close.
 */
#include "wave_writer.h"

#include <bit>
#include <stdexcept>

#include "input/wave_file.h"

namespace orv_demo {
namespace {

static_assert(std::endian::native == std::endian::little,
              "samples are written in memory order, which must be little-endian");

// The limit keeps samples_ * 2 small enough for the uint32_t data size written in the header.
constexpr std::uint64_t kHeaderBytes = 44;
// The RIFF size field must hold the file size less 8 bytes.
constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFULL - kHeaderBytes + 8) / 2;

}  // namespace

void WaveWriter::writeHeader() {
    const auto header = orv::waveHeader(static_cast<std::uint32_t>(samples_ * 2));
    file_.write(reinterpret_cast<const char*>(header.data()),
                static_cast<std::streamsize>(header.size()));
}

WaveWriter::WaveWriter(const std::string& path)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc) {
    writeHeader();
    if (!file_) throw std::runtime_error("cannot create " + path_);
}

WaveWriter::~WaveWriter() {
    if (file_.is_open()) {
        try {
            close();
        } catch (const std::exception&) {
            // Nothing to report to from a destructor; close() is the checked path.
        }
    }
}

void WaveWriter::write(const std::int16_t* samples, std::size_t count) {
    // The length is checked before anything is written, so a rejected block leaves the file and
    // the count unchanged.
    if (samples_ + count > kMaxSamples) throw std::runtime_error("recording too long for " + path_);
    file_.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(count * 2));
    samples_ += count;
}

void WaveWriter::close() {
    // The header is written again at offset 0 once the final sample count is known.
    file_.seekp(0);
    writeHeader();
    file_.close();
    if (!file_) throw std::runtime_error("cannot write " + path_);
}

}  // namespace orv_demo
