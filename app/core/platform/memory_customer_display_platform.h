#pragma once
// The customer display's services for tests: a scripted display list, a
// browser path or none, started "processes" that are only recorded, a URL
// handler that answers as told, and a temporary folder chosen by the test.

#include "core/platform/customer_display_platform.h"

namespace nurv {

class MemoryCustomerDisplayPlatform final : public CustomerDisplayPlatform {
public:
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        StartedProcess process;
    };

    CustomerDisplayScreens screens() override;
    std::optional<std::string> findAppModeBrowser() override { return browser; }
    std::optional<StartedProcess> startBrowser(const std::string& program,
                                               const std::vector<std::string>& arguments) override;
    void endBrowserProcessTree(const StartedProcess& process) override;
    bool openUrlExternally(const std::string& uri) override;
    std::filesystem::path temporaryFolder() override { return temporary; }
    std::int64_t currentProcessId() override { return processId; }

    // The processes started and not ended.
    std::vector<StartedProcess> runningProcesses() const;

    CustomerDisplayScreens displays;
    bool screensFail = false;
    std::optional<std::string> browser = std::string("/usr/bin/chromium");
    bool startFails = false;
    bool urlHandlerAnswers = true;
    std::filesystem::path temporary = "/tmp";
    std::int64_t processId = 4242;

    std::vector<Launch> launches;
    std::vector<StartedProcess> ended;
    std::vector<std::string> openedUrls;

private:
    std::int64_t nextPid_ = 1000;
};

}  // namespace nurv
