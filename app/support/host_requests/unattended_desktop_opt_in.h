#pragma once
// Whether this computer accepts unattended desktop sessions at all. The
// server may ask for one, but only the computer's own configuration allows
// it: the environment variable KARISTO_REMOTE_DESKTOP_UNATTENDED set to
// "1", "true", "yes" or "on" (any case, trimmed). Off unless set; nothing
// the server sends can change it.

#include <map>
#include <string>

namespace nurv {

inline constexpr const char* kUnattendedDesktopVariable = "KARISTO_REMOTE_DESKTOP_UNATTENDED";

// The opt-in read from environment variables by name.
bool unattendedDesktopOptedIn(const std::map<std::string, std::string>& environment);

// The same for the running process.
bool unattendedDesktopOptedInForProcess();

}  // namespace nurv
