#include "support/child_process.h"

#include <QEventLoop>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <string>

namespace nurv::testing {

bool spinUntilOrEnded(const std::function<bool()>& done, const std::function<bool()>& ended) {
    // Wakes the blocking wait now and then for a condition no event marks
    // (a line in a file, a process of /proc).
    QTimer wake;
    wake.start(25);
    QEventLoop loop;
    while (!done()) {
        if (ended()) return done();
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinUntilEnded(const std::function<bool()>& ended) { spinUntilOrEnded(ended, ended); }

bool processRuns(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The name in parentheses may hold spaces; the state follows it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    fields >> state;
    return !state.empty() && state != "Z" && state != "X";
}

}  // namespace nurv::testing
