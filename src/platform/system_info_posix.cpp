/*
 * Processor and memory facts from sysconf and /proc: the online processor count, the physical
 * cores as distinct (physical id, core id) pairs in /proc/cpuinfo, and the resident size from
 * /proc/self/statm.
 */
#include "platform/system_info.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace platform {

unsigned logicalProcessorCount() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (n > 0) return static_cast<unsigned>(n);
    const unsigned h = std::thread::hardware_concurrency();
    return h > 0 ? h : 1;
}

unsigned physicalCoreCount() {
    // Distinct (physical id, core id) pairs of /proc/cpuinfo.
    std::ifstream in("/proc/cpuinfo");
    std::set<std::pair<std::string, std::string>> cores;
    std::string line;
    // "0" lets core id lines still count, under one package, when no physical id line comes first.
    std::string physical = "0";
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // "core id\t: 3" gives key "core id" and value "3".
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (key == "physical id") physical = value;
        if (key == "core id") cores.emplace(physical, value);
    }
    // Without core id lines, for example when cpuinfo cannot be read, the logical count is used.
    return cores.empty() ? logicalProcessorCount() : static_cast<unsigned>(cores.size());
}

std::uint64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (f == nullptr) return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int n = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (n != 2) return 0;
    // statm counts pages: 2000 resident pages of 4096 bytes give 8192000 bytes.
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace platform
