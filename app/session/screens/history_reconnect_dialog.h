#pragma once
// The dialog shown while a protected history is re-checked after the
// connection came back: what is happening and one "Отмена". Cancelling, or
// the dialog closing in any other way before the restore has finished,
// cancels the restore's token, so a restore never goes on without it.

#include "session/scope/history_restore.h"
#include "ui/dialogs/branded_dialog.h"

#include <functional>
#include <memory>

namespace nurv {

inline constexpr const char* kHistoryReconnectKey = "nurv-v3-history-reconnect";
inline constexpr const char* kHistoryReconnectCancelKey = "nurv-v3-history-reconnect-cancel";

class HistoryReconnectDialog : public BrandedDialog {
public:
    // `restoreFinished` tells whether the re-check has confirmed access; it
    // is asked up to the dialog's destruction.
    HistoryReconnectDialog(std::shared_ptr<HistoryRestoreToken> token, std::function<bool()> restoreFinished,
                           QWidget* parent = nullptr);
    // Dropped while open counts as a route ending too.
    ~HistoryReconnectDialog() override;
    // Shown and no other modal dialog above it.
    bool isCurrentRoute() const;

private:
    void cancelUnlessFinished();

    std::shared_ptr<HistoryRestoreToken> token_;
    std::function<bool()> restoreFinished_;
};

// The restore is current and its dialog is still the topmost route.
bool isHistoryRestoreStillWaiting(const HistoryRestore& restore, const HistoryRestoreShell& shell,
                                  const HistoryReconnectDialog* dialog);

}  // namespace nurv
