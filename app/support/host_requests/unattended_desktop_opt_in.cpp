#include "support/host_requests/unattended_desktop_opt_in.h"

#include "core/base/text.h"

#include <QtGlobal>

namespace nurv {

bool unattendedDesktopOptedIn(const std::map<std::string, std::string>& environment) {
    const auto found = environment.find(kUnattendedDesktopVariable);
    if (found == environment.end()) return false;
    const std::string word = toLowerText(trimText(found->second));
    return word == "1" || word == "true" || word == "yes" || word == "on";
}

bool unattendedDesktopOptedInForProcess() {
    if (!qEnvironmentVariableIsSet(kUnattendedDesktopVariable)) return false;
    return unattendedDesktopOptedIn(
        {{kUnattendedDesktopVariable, qEnvironmentVariable(kUnattendedDesktopVariable).toStdString()}});
}

}  // namespace nurv
