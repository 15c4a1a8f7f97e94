#pragma once
// Where the launch-at-startup preference and the entry that starts the
// program at logon are kept: for this desktop a settings file of the user
// (organisation "NURV", application "Stable" or "Cloud", value
// "LaunchAtStartupEnabled") and an XDG autostart entry named after the
// edition's run value ("NURV Stable", "NURV").

#include <QString>

#include <memory>
#include <optional>

namespace nurv::host {

struct StoredStartupPreference {
    enum class State { absent, stored, unreadable };
    State state = State::absent;
    bool on = false;  // when stored: any number but 0 is on
};

class StartupRegistry {
public:
    virtual ~StartupRegistry() = default;

    virtual StoredStartupPreference readPreference() = 0;
    // Stores 1 or 0; false when it could not be stored.
    virtual bool writePreference(bool on) = 0;
    // Writes the entry that runs `command` at logon; false on failure.
    virtual bool writeRunEntry(const QString& command) = 0;
    // Removes the entry; an entry that is not there counts as removed.
    virtual bool removeRunEntry() = 0;
};

// `application` is "Stable" or "Cloud"; `runValueName` names the entry.
std::unique_ptr<StartupRegistry> settingsStartupRegistry(const QString& application, const QString& runValueName);

// For tests: an in-memory registry that records every write.
class RecordingStartupRegistry final : public StartupRegistry {
public:
    StoredStartupPreference preference;
    std::optional<QString> runEntry;
    bool preferenceWriteSucceeds = true;
    bool runEntryWriteSucceeds = true;
    int reads = 0;
    int writes = 0;  // of the preference and of the entry

    StoredStartupPreference readPreference() override;
    bool writePreference(bool on) override;
    bool writeRunEntry(const QString& command) override;
    bool removeRunEntry() override;
};

}  // namespace nurv::host
