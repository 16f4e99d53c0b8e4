// The octave band files (one per band) and the filtered channel file: one row of statistics
// per analysed audio block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/band_interval_result.h"
#include "results/result_file.h"
#include "results/result_header.h"
#include "results/result_naming.h"

namespace orv {

class BandResultsWriter {
public:
    explicit BandResultsWriter(RunResults& run) : run_(run) {}

    // Creates one file per band, in band order; a file that cannot be created (message
    // printed) costs only its band's rows. True when any of them was created.
    bool openBandFiles(const ResultNaming& naming, std::uint32_t bandCount);
    bool openFilteredFile(const std::string& path, AuxFilterType filterType);
    void close();

    // Header block and column line of every open band file. False when a file is not open or
    // a write fell short; the other bands get theirs all the same.
    bool writeBandHeaders(const ResultHeaderInfo& info, std::uint32_t freqWeighting,
                          std::uint32_t timeWeighting);
    bool writeFilteredHeader(const ResultHeaderInfo& info, std::uint32_t freqWeighting,
                             std::uint32_t timeWeighting);

    // The rows of one block: result i to band file i, the result after the bands to the
    // filtered channel file. False when a write fell short.
    bool writeBlock(const BlockResult& block);

    static std::string formatBandRow(const platform::SystemTime& t, const BandIntervalResult& r);
    static std::string formatFilteredRow(const platform::SystemTime& t,
                                         const BandIntervalResult& r);

private:
    RunResults& run_;
    std::uint32_t bandCount_ = 0;
    std::vector<ResultFile> bandFiles_;
    AuxFilterType filterType_ = AuxFilterType::None;
    ResultFile filteredFile_;
};

}  // namespace orv
