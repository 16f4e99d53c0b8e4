// Processor and memory facts.
#pragma once

#include <cstdint>

namespace platform {

// Physical cores of the processor; the logical count when it cannot be read.
unsigned physicalCoreCount();
unsigned logicalProcessorCount();

// Bytes of the process currently resident in memory (0 when unknown).
std::uint64_t residentBytes();

}  // namespace platform
