#pragma once
// The operating-system services of the customer display: the list of
// displays, finding and starting the app-mode browser in a process group of
// its own, ending that group, handing a URI to the system's URL handler and
// the system temporary folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CustomerDisplayInfo {
    std::string id;
    int width = 0;
    int height = 0;
    // The work area (without task bars), when the service knows it.
    std::optional<int> visibleLeft;
    std::optional<int> visibleTop;
    std::optional<int> visibleWidth;
    std::optional<int> visibleHeight;
};

struct CustomerDisplayScreens {
    std::vector<CustomerDisplayInfo> displays;  // in the service's order
    std::string primaryId;
};

// A started process as recorded at its start: its id and its start time in
// the system's own units, so that a later end can tell it from a process
// that got the same id afterwards.
struct StartedProcess {
    std::int64_t pid = 0;
    std::uint64_t startTime = 0;
    bool operator==(const StartedProcess&) const = default;
};

class CustomerDisplayPlatform {
public:
    virtual ~CustomerDisplayPlatform() = default;

    // Raises when the screen service cannot answer.
    virtual CustomerDisplayScreens screens() = 0;
    // The browser executable; none when no candidate is installed.
    virtual std::optional<std::string> findAppModeBrowser() = 0;
    // Starts the program detached from our standard streams, as the leader
    // of a new process group; none when it cannot be started.
    virtual std::optional<StartedProcess> startBrowser(const std::string& program,
                                                       const std::vector<std::string>& arguments) = 0;
    // Ends the process and every process of its group, only while the
    // process is still the recorded one; never fails.
    virtual void endBrowserProcessTree(const StartedProcess& process) = 0;
    // Calls `ended` once, with how it ended (its exit code or signal, for
    // the log), when the started process ends on its own; one ended by
    // endBrowserProcessTree is not reported. By default nothing is watched.
    virtual void watchBrowser(const StartedProcess& process, std::function<void(std::string)> ended) {
        static_cast<void>(process);
        static_cast<void>(ended);
    }
    // Why the last startBrowser gave none, for the log; empty when unknown.
    virtual std::string lastStartFailure() { return {}; }
    virtual bool openUrlExternally(const std::string& uri) = 0;
    virtual std::filesystem::path temporaryFolder() = 0;
    virtual std::int64_t currentProcessId() = 0;
};

// The first candidate that exists, in order.
std::optional<std::string> firstExistingCandidate(const std::vector<std::string>& candidates,
                                                  bool (*exists)(const std::string&));

}  // namespace nurv
