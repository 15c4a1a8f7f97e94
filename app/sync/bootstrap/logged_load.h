#pragma once
// The logging wrapper of each section load of the legacy initial load: a
// failed load becomes -1 and an entry of the load's error list, so one
// section cannot stop the others.

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

// What the running initial load hands to each of its loads.
struct LoggedLoadContext {
    std::vector<std::string>* errors = nullptr;  // name + ": " + error per failure
    std::function<void(const std::string&)> appendDebugLog;
};

// "load:<name> ok count=<n>" and the count, or "load:<name> error=<error>"
// and -1 (secrets redacted in the log line).
QCoro::Task<int> runLoggedLoad(LoggedLoadContext context, std::string name, std::function<QCoro::Task<int>()> loader);

}  // namespace nurv
