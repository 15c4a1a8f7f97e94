#include "support/diagnostics/support_device_report_service.h"

#include "core/database/main_database.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

namespace nurv {

namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> values;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys())
        values.emplace(name.toStdString(), environment.value(name).toStdString());
    return values;
}

}  // namespace

RemoteDesktopToolDetector::RemoteDesktopToolDetector()
    : RemoteDesktopToolDetector(processEnvironment(),
                                [](const std::string& path) { return readBoundedTextFile(path); }) {}

RemoteDesktopToolDetector::RemoteDesktopToolDetector(std::map<std::string, std::string> environment,
                                                     BoundedTextFileReader readFile)
    : environment_(std::make_shared<const std::map<std::string, std::string>>(std::move(environment))),
      readFile_(std::move(readFile)) {}

std::optional<std::string> RemoteDesktopToolDetector::environmentValue(const std::string& name) const {
    const auto found = environment_->find(name);
    if (found == environment_->end()) return std::nullopt;
    return found->second;
}

SupportEnvironment RemoteDesktopToolDetector::environmentLookup() const {
    std::shared_ptr<const std::map<std::string, std::string>> values = environment_;
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values->find(name);
        if (found == values->end()) return std::nullopt;
        return found->second;
    };
}

std::optional<RemoteDesktopToolId> RemoteDesktopToolDetector::detectRemoteDesktopTool() const {
    return nurv::detectRemoteDesktopTool(environmentLookup(), readFile_);
}

SupportDeviceReportService::SupportDeviceReportService(MainDatabase& database,
                                                       PlatformDescriptionProvider platformDescription)
    : SupportDeviceReportService(database, RemoteDesktopToolDetector(), std::move(platformDescription)) {}

SupportDeviceReportService::SupportDeviceReportService(MainDatabase& database, RemoteDesktopToolDetector detector,
                                                       PlatformDescriptionProvider platformDescription)
    : database_(database), detector_(std::move(detector)), platformDescription_(std::move(platformDescription)) {}

PlatformDescription SupportDeviceReportService::platformDescription() const {
    return platformDescription_ ? platformDescription_() : PlatformDescription{};
}

SupportDiagnosticsProbe SupportDeviceReportService::probe() const {
    SupportDiagnosticsProbe probe;
    probe.database = &database_;
    probe.environment = detector_.environmentLookup();
    probe.readBoundedTextFile = detector_.fileReader();
    probe.systemIdentity = platformDescription_;
    return probe;
}

SupportDeviceReport SupportDeviceReportService::collectDeviceReport(const SupportReportContext& context) const {
    return collectSupportDeviceReport(probe(), context);
}

}  // namespace nurv
