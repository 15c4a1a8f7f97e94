#include "core/platform/platform_description.h"

#include <QSysInfo>

#include <cstdlib>

namespace nurv {
namespace {

std::string platformWord() {
    std::string system = QSysInfo::kernelType().toLower().toStdString();
    if (system == "winnt") system = "windows";
    return system;
}

// The system and the processor of the running build joined by "_"
// ("windows_x64" for the Windows target), of which the part after the last
// "." when it holds one; else PROCESSOR_ARCHITECTURE.
std::string buildArchitecture() {
    const std::string system = platformWord();
    std::string processor = QSysInfo::buildCpuArchitecture().toStdString();
    if (processor == "x86_64") processor = "x64";
    std::string name = system.empty() || processor.empty() ? std::string() : system + "_" + processor;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    if (!name.empty()) return name;
    const char* fromEnvironment = std::getenv("PROCESSOR_ARCHITECTURE");
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

}  // namespace

PlatformDescription currentPlatformDescription() {
    PlatformDescription description;
    description.hostName = QSysInfo::machineHostName().toStdString();
    const std::string system = platformWord();
    if (!system.empty()) description.platform = system;
    description.osVersion = QSysInfo::prettyProductName().toStdString();
    description.architecture = buildArchitecture();
    return description;
}

}  // namespace nurv
