#pragma once
// The device report's service of the shell: the main database it counts,
// the detector of an installed remote desktop tool and the description of
// the computer. Built once with the shell's services.

#include "core/platform/platform_description.h"
#include "support/diagnostics/support_diagnostics_probe.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

// Finds the remote desktop tool's id in its configuration file. The process
// environment is taken once, when the detector is made; a file is read only
// when it exists and holds 1 to 262144 bytes.
class RemoteDesktopToolDetector {
public:
    // The process environment as it is now and readBoundedTextFile.
    RemoteDesktopToolDetector();
    RemoteDesktopToolDetector(std::map<std::string, std::string> environment, BoundedTextFileReader readFile);

    std::optional<RemoteDesktopToolId> detectRemoteDesktopTool() const;
    // The taken environment's value; none when it was unset.
    std::optional<std::string> environmentValue(const std::string& name) const;
    SupportEnvironment environmentLookup() const;
    const BoundedTextFileReader& fileReader() const { return readFile_; }
    std::size_t environmentSize() const { return environment_->size(); }

private:
    std::shared_ptr<const std::map<std::string, std::string>> environment_;
    BoundedTextFileReader readFile_;
};

class SupportDeviceReportService {
public:
    using PlatformDescriptionProvider = std::function<PlatformDescription()>;

    explicit SupportDeviceReportService(MainDatabase& database,
                                        PlatformDescriptionProvider platformDescription = currentPlatformDescription);
    SupportDeviceReportService(MainDatabase& database, RemoteDesktopToolDetector detector,
                               PlatformDescriptionProvider platformDescription);
    SupportDeviceReportService(const SupportDeviceReportService&) = delete;
    SupportDeviceReportService& operator=(const SupportDeviceReportService&) = delete;

    MainDatabase& database() const { return database_; }
    const RemoteDesktopToolDetector& remoteDesktopTools() const { return detector_; }
    PlatformDescription platformDescription() const;

    // The measurements of one report over these parts.
    SupportDiagnosticsProbe probe() const;
    // Never fails.
    SupportDeviceReport collectDeviceReport(const SupportReportContext& context) const;

private:
    MainDatabase& database_;
    RemoteDesktopToolDetector detector_;
    PlatformDescriptionProvider platformDescription_;
};

}  // namespace nurv
