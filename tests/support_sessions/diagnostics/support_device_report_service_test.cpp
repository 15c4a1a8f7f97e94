// The device report's service: the remote desktop tool detector keeps the
// environment it was made with and reads only small files; the service's
// report carries the platform description it was given.

#include "support/diagnostics/support_device_report_service.h"

#include "core/database/main_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fstream>
#include <map>
#include <string>

#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv::testing {
namespace {

class SupportDeviceReportServiceTest : public TempDirTest {
protected:
    std::string writeConfig(const std::string& folder, const std::string& text) {
        const std::string path = tempDir().string() + "/" + folder + "/RuDesktop/config/RuDesktop.toml";
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        std::ofstream(path, std::ios::binary) << text;
        return tempDir().string() + "/" + folder;
    }
};

TEST_F(SupportDeviceReportServiceTest, TheDetectorKeepsTheEnvironmentItWasMadeWith) {
    const std::string first = writeConfig("first", "id = 111111\n");
    const std::string second = writeConfig("second", "id = 222222\n");
    const QByteArray saved = qgetenv("APPDATA");
    qputenv("APPDATA", QByteArray::fromStdString(first));
    const RemoteDesktopToolDetector detector;
    qputenv("APPDATA", QByteArray::fromStdString(second));
    const std::optional<RemoteDesktopToolId> found = detector.detectRemoteDesktopTool();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "111111");
    EXPECT_EQ(detector.environmentValue("APPDATA"), first);
    EXPECT_EQ(detector.environmentValue("NURV_SURELY_UNSET_VARIABLE"), std::nullopt);
    // A detector made now sees the new value.
    EXPECT_EQ(RemoteDesktopToolDetector().detectRemoteDesktopTool()->id, "222222");
    if (saved.isNull())
        qunsetenv("APPDATA");
    else
        qputenv("APPDATA", saved);
}

TEST_F(SupportDeviceReportServiceTest, OnlyFilesOfOneTo262144BytesAreRead) {
    const struct {
        const char* name;
        std::size_t padding;
        bool found;
    } cases[] = {{"small", 0, true}, {"at the limit", 262144 - 12, true}, {"past the limit", 262144 - 11, false}};
    for (const auto& c : cases) {
        const std::string text = "id = 333333\n" + std::string(c.padding, '#');
        const std::string folder = writeConfig(c.name, text);
        const RemoteDesktopToolDetector detector({{"LOCALAPPDATA", folder}},
                                                 [](const std::string& path) { return readBoundedTextFile(path); });
        EXPECT_EQ(detector.detectRemoteDesktopTool().has_value(), c.found) << c.name << " " << text.size();
    }
    const std::string empty = writeConfig("empty", "");
    const RemoteDesktopToolDetector detector({{"APPDATA", empty}},
                                             [](const std::string& path) { return readBoundedTextFile(path); });
    EXPECT_FALSE(detector.detectRemoteDesktopTool());
}

TEST_F(SupportDeviceReportServiceTest, TheReportCarriesTheServicesPlatformDescription) {
    MainDatabase database(dataLocationIn(tempDir()));
    const std::string folder = writeConfig("tool", "id = 444444\n");
    const SupportDeviceReportService service(
        database,
        RemoteDesktopToolDetector({{"APPDATA", folder}},
                                  [](const std::string& path) { return readBoundedTextFile(path); }),
        [] {
            return PlatformDescription{"desk-7", "windows", "10.0.19045", "windows_x64"};
        });
    EXPECT_EQ(&service.database(), &database);
    EXPECT_EQ(service.probe().database, &database);
    SupportReportContext context;
    context.installId = "install-1";
    const SupportDeviceReport report = service.collectDeviceReport(context);
    EXPECT_EQ(report.hostName, "desk-7");
    EXPECT_EQ(report.osVersion, "10.0.19045");
    EXPECT_EQ(report.architecture, "windows_x64");
    EXPECT_EQ(report.installId, "install-1");
    EXPECT_EQ(report.remoteDesktopToolId, "444444");
}

TEST_F(SupportDeviceReportServiceTest, TheDefaultProviderDescribesThisComputer) {
    MainDatabase database(dataLocationIn(tempDir()));
    const SupportDeviceReportService service(database);
    const PlatformDescription described = service.platformDescription();
    const PlatformDescription current = currentPlatformDescription();
    EXPECT_EQ(described.platform, current.platform);
    EXPECT_EQ(described.architecture, current.architecture);
    EXPECT_FALSE(described.platform.empty());
}

}  // namespace
}  // namespace nurv::testing
