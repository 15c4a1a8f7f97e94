#pragma once
// What the update service needs of the application shell: its update flags,
// whether its view is still mounted, the status notice, the debug log and
// the two update views. The shell implements it; tests use a fake.

#include "core/update/update_manifest.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// Plain flags of the shell state, tested and set without a wait between.
struct UpdateShellFlags {
    bool mandatoryCheckRunning = false;
    bool updateInstalling = false;
    bool mandatoryDialogShown = false;
};

class UpdateShell {
public:
    virtual ~UpdateShell() = default;

    virtual UpdateShellFlags& updateFlags() = 0;
    // The shell's busy flag of exclusive actions.
    virtual bool& busyFlag() = 0;
    virtual bool viewMounted() const = 0;
    // Sets the status notice text and increases its change counter.
    virtual void showStatusText(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // The shell's count of unsent operations, after the queue flush.
    virtual void setUnsentOperationCount(int count) = 0;

    // The update offer dialog: true for "Установить", false or nothing for
    // "Позже" or a tap outside.
    virtual QCoro::Task<std::optional<bool>> presentUpdateOffer(const UpdateManifest& manifest) = 0;
    // The mandatory update screen as a modal dialog; returns when it closes.
    virtual QCoro::Task<void> presentMandatoryUpdateScreen(const UpdateManifest& manifest) = 0;
};

}  // namespace nurv
