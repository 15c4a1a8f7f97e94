#pragma once
// What a device report says of the computer it runs on: host name, platform,
// operating system version and processor architecture. The Windows build
// reports "windows" and "windows_x64"; elsewhere the running system's own.

#include <string>

namespace nurv {

struct PlatformDescription {
    std::string hostName;  // "" when it cannot be read
    std::string platform = "windows";
    std::string osVersion;
    std::string architecture;  // the system and processor joined by "_", or PROCESSOR_ARCHITECTURE
};

// A new record at each call.
PlatformDescription currentPlatformDescription();

}  // namespace nurv
