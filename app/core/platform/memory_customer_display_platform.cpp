/*
 * Plays the customer display's services from public flags and records what was asked. Starts go to
 * launches and ends to ended, and the running processes are worked out from those two lists.
 */
#include "core/platform/memory_customer_display_platform.h"

#include <algorithm>
#include <stdexcept>

namespace nurv {

CustomerDisplayScreens MemoryCustomerDisplayPlatform::screens() {
    if (screensFail) throw std::runtime_error("screen service failed");
    return displays;
}

std::optional<StartedProcess> MemoryCustomerDisplayPlatform::startBrowser(const std::string& program,
                                                                          const std::vector<std::string>& arguments) {
    if (startFails) return std::nullopt;
    // Ids count up from 1000 and the start time is ten times the id: the first start gives 1000
    // and 10000, the second 1001 and 10010. A failed start uses up no id.
    const StartedProcess process{nextPid_, static_cast<std::uint64_t>(nextPid_) * 10};
    ++nextPid_;
    launches.push_back(Launch{program, arguments, process});
    return process;
}

void MemoryCustomerDisplayPlatform::endBrowserProcessTree(const StartedProcess& process) { ended.push_back(process); }

bool MemoryCustomerDisplayPlatform::openUrlExternally(const std::string& uri) {
    // Recorded even when the answer is false.
    openedUrls.push_back(uri);
    return urlHandlerAnswers;
}

std::vector<StartedProcess> MemoryCustomerDisplayPlatform::runningProcesses() const {
    std::vector<StartedProcess> running;
    for (const Launch& launch : launches) {
        if (std::find(ended.begin(), ended.end(), launch.process) == ended.end()) running.push_back(launch.process);
    }
    return running;
}

}  // namespace nurv
