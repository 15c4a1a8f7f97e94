#pragma once
// What the shell starts once its start-up bootstrap has ended, whether it
// succeeded or failed: the local release notes for the login view, then
// the mandatory update check with the source "startup". Neither is awaited.

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellState;
class AppUpdateService;

// The notes the login view shows, or none.
using LocalReleaseNotesSource = std::function<QCoro::Task<std::optional<std::string>>()>;

// This system's local release-notes source: it has no notes.
QCoro::Task<std::optional<std::string>> loadLocalReleaseNotes();

struct StartupFollowUpSteps {
    LocalReleaseNotesSource releaseNotes = loadLocalReleaseNotes;
    AppUpdateService* updates = nullptr;  // none: no update check
};

// Nothing once the shell is unmounted. The notes are asked for only while
// nobody is signed in and the shell holds none; notes that come back while
// the shell is mounted are stored with a rebuild, and a failure is logged as
// "release_notes_local:error " with the error and a line break.
void runStartupFollowUp(AppShellState* shell, StartupFollowUpSteps steps);

}  // namespace nurv
