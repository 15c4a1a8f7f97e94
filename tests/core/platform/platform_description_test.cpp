// The platform description names this computer's system and processor in
// the form the device report carries ("<system>_<processor>").

#include "core/platform/platform_description.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(PlatformDescriptionTest, TheRunningSystemsOwnValues) {
    const PlatformDescription description = currentPlatformDescription();
    EXPECT_EQ(description.hostName, QSysInfo::machineHostName().toStdString());
    EXPECT_EQ(description.osVersion, QSysInfo::prettyProductName().toStdString());
    const std::string system = QSysInfo::kernelType().toLower().toStdString();
    EXPECT_EQ(description.platform, system == "winnt" ? "windows" : system);
    EXPECT_EQ(description.architecture.rfind(description.platform + "_", 0), 0u) << description.architecture;
    EXPECT_EQ(description.architecture.find('.'), std::string::npos);
}

}  // namespace
}  // namespace nurv
