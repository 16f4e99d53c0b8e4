/*
 * Answers hardware and memory queries on Windows: logical-processor and physical-core counts from
 * the processor-core records, each with a fallback when no records come back, and the process's
 * working-set size.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <bit>
#include <thread>
#include <vector>

#include "platform/system_info.h"

namespace platform {
namespace {

// The processor-core records of GetLogicalProcessorInformation (empty when it fails).
std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> processorCores() {
    DWORD bytes = 0;
    ::GetLogicalProcessorInformation(nullptr, &bytes);
    // The sizing call with a null buffer must fail with ERROR_INSUFFICIENT_BUFFER and report the
    // bytes it needs; any other result gives no records.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (::GetLogicalProcessorInformation(info.data(), &bytes) == 0) return {};
    // The second call reports the bytes it actually wrote, which may be fewer than the buffer
    // holds.
    info.resize(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    std::erase_if(info, [](const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& i) {
        return i.Relationship != RelationProcessorCore;
    });
    return info;
}

}  // namespace

unsigned logicalProcessorCount() {
    // Each core's mask has one bit per logical processor it runs.
    unsigned n = 0;
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& core : processorCores()) {
        // For example, a core whose mask is 0b1100 adds 2.
        n += static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(core.ProcessorMask)));
    }
    if (n > 0) return n;
    const unsigned h = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it cannot tell, so at least 1 is reported.
    return h > 0 ? h : 1;
}

unsigned physicalCoreCount() {
    const auto cores = processorCores().size();
    return cores > 0 ? static_cast<unsigned>(cores) : logicalProcessorCount();
}

std::uint64_t residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) == 0) return 0;
    return counters.WorkingSetSize;
}

}  // namespace platform
