#pragma once
// The launch-at-startup preference of the stable and cloud editions and the
// entry that starts the program hidden in the tray ("--background") at
// logon. The demo edition keeps nothing: it reads off and ignores writes.

#include "host_edition.h"
#include "platform/startup_registry.h"

#include <QString>

#include <optional>

namespace nurv::host {

struct LaunchAtStartupRead {
    bool ok = false;
    bool on = false;
};

// With nothing stored: on in the stable edition, off in the cloud edition.
LaunchAtStartupRead ReadLaunchAtStartup(HostEdition edition, StartupRegistry* registry);
// Stores the preference, then writes (on) or removes (off) the entry; a
// failed preference write leaves the entry alone.
bool WriteLaunchAtStartup(HostEdition edition, StartupRegistry* registry, bool on, const QString& executablePath);
// Reads the preference and writes it back, which renews the entry.
bool ConfigureLaunchAtStartup(HostEdition edition, StartupRegistry* registry, const QString& executablePath);

// The autostart command: the running executable, quoted for a desktop
// entry's Exec line, then " --background"; none for an empty or relative
// path or one that holds a line break.
std::optional<QString> BuildRunCommand(const QString& executablePath);

// The registry of `edition` on this desktop (none for the demo edition).
std::unique_ptr<StartupRegistry> editionStartupRegistry(HostEdition edition);

}  // namespace nurv::host
