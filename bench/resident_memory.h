#pragma once
// The process's resident memory as /proc/self/status gives it, in MB, and
// the restart of its peak, for the benches that report a footprint.

#include <malloc.h>

#include <fstream>
#include <string>

namespace nurv::bench {

// "VmHWM:" the peak resident set, "VmRSS:" the present one, "RssFile:" its
// file-backed part, "RssAnon:" its anonymous part; 0 for a field not there.
inline double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

// Starts the peak resident set afresh from the present one.
inline void resetPeakResidentSet() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
}

// The heap the program holds allocated (every arena and the mapped
// blocks), in MB: what stays of the resident set once the free pages are
// given back.
inline double heapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace nurv::bench
