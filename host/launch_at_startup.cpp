#include "launch_at_startup.h"

#include <QDir>

namespace nurv::host {

LaunchAtStartupRead ReadLaunchAtStartup(HostEdition edition, StartupRegistry* registry) {
    if (edition == HostEdition::demo) return {true, false};
    if (registry == nullptr) return {false, false};
    const StoredStartupPreference stored = registry->readPreference();
    switch (stored.state) {
        case StoredStartupPreference::State::absent:
            return {true, edition == HostEdition::stable};
        case StoredStartupPreference::State::stored:
            return {true, stored.on};
        case StoredStartupPreference::State::unreadable:
            break;
    }
    return {false, false};
}

bool WriteLaunchAtStartup(HostEdition edition, StartupRegistry* registry, bool on, const QString& executablePath) {
    if (edition == HostEdition::demo) return true;
    if (registry == nullptr || !registry->writePreference(on)) return false;
    if (!on) return registry->removeRunEntry();
    const std::optional<QString> command = BuildRunCommand(executablePath);
    if (!command) return false;
    return registry->writeRunEntry(*command);
}

bool ConfigureLaunchAtStartup(HostEdition edition, StartupRegistry* registry, const QString& executablePath) {
    const LaunchAtStartupRead read = ReadLaunchAtStartup(edition, registry);
    return read.ok && WriteLaunchAtStartup(edition, registry, read.on, executablePath);
}

std::optional<QString> BuildRunCommand(const QString& executablePath) {
    if (executablePath.isEmpty() || !QDir::isAbsolutePath(executablePath) ||
        executablePath.contains(QLatin1Char('\n')) || executablePath.contains(QLatin1Char('\r')))
        return std::nullopt;
    // Inside the quotes of an Exec argument '"', '`', '$' and '\' take a
    // backslash; the entry's own string escaping then doubles every
    // backslash, and '%' is written "%%".
    QString quoted;
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QStringLiteral("\\\\");
            quoted += c;
        } else if (c == QLatin1Char('\\')) {
            quoted += QStringLiteral("\\\\\\\\");
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QStringLiteral("\" --background");
}

std::unique_ptr<StartupRegistry> editionStartupRegistry(HostEdition edition) {
    switch (edition) {
        case HostEdition::stable:
            return settingsStartupRegistry(QStringLiteral("Stable"), QStringLiteral("NURV Stable"));
        case HostEdition::cloud:
            return settingsStartupRegistry(QStringLiteral("Cloud"), QStringLiteral("NURV"));
        case HostEdition::demo:
            break;
    }
    return nullptr;
}

}  // namespace nurv::host
