#pragma once
// The customer display on this machine: displays from the Qt screens, the
// browser from PATH (chromium, else google-chrome, else microsoft-edge),
// started with posix_spawn as a new process group, watched for its end (a
// process descriptor, else a poll), and ended by its group after its start
// time in /proc was compared, QDesktopServices for the URL
// handler.

#include "core/platform/customer_display_platform.h"

#include <QObject>

#include <map>
#include <memory>

namespace nurv {

class LinuxCustomerDisplayPlatform final : public CustomerDisplayPlatform {
public:
    // `extraArguments` go before the page's arguments (a test run as root
    // adds "--no-sandbox").
    explicit LinuxCustomerDisplayPlatform(std::vector<std::string> extraArguments = {});

    CustomerDisplayScreens screens() override;
    std::optional<std::string> findAppModeBrowser() override;
    std::optional<StartedProcess> startBrowser(const std::string& program,
                                               const std::vector<std::string>& arguments) override;
    void endBrowserProcessTree(const StartedProcess& process) override;
    void watchBrowser(const StartedProcess& process, std::function<void(std::string)> ended) override;
    std::string lastStartFailure() override { return lastStartFailure_; }
    bool openUrlExternally(const std::string& uri) override;
    std::filesystem::path temporaryFolder() override;
    std::int64_t currentProcessId() override;

private:
    std::vector<std::string> extraArguments_;
    std::string lastStartFailure_;
    // The watch of each started process, by its id, until it ends.
    std::map<std::int64_t, std::unique_ptr<QObject>> watches_;
};

// The start time (field 22 of /proc/<pid>/stat); none when there is no such
// process.
std::optional<std::uint64_t> linuxProcessStartTime(std::int64_t pid);

}  // namespace nurv
