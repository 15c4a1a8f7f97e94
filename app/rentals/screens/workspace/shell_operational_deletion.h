#pragma once
// The shell side of the server's deletion of a rental or a repair, and of a
// rental's annulment, over the
// runtime of the shell's view: the login, backend and connection, the main
// API with the shared token, the busy action and error report, the
// confirmation dialog over the given window and the refresh after it; an
// annulment's register refund goes through the register operations handed
// in (none: no refund is offered).

#include "rentals/changes/screens/annulment/rental_annulment_flow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace nurv {

class AppShellRuntime;

class ShellOperationalDeletion final : public RentalAnnulmentShell {
public:
    // `dialogWindow` gives the window the dialog opens over.
    ShellOperationalDeletion(AppShellRuntime& runtime, std::function<QPointer<QWidget>()> dialogWindow);
    void setRegisterHooks(RentalRegisterHooks hooks) { register_ = std::move(hooks); }

    const LoginRecord* loginRecord() override;
    bool usesNextBackend() override;
    bool isOffline() override;
    EntityCacheStore& deletionEntityCache() override;
    QCoro::Task<std::string> accessToken() override;
    QCoro::Task<Json> postApiJson(std::string path, Json body, std::string token,
                                  std::chrono::seconds timeout) override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;
    QCoro::Task<std::optional<std::string>> showOperationalDeletionDialog(std::string title,
                                                                          OperationalDeletionPreview preview) override;
    void bumpWorkspaceRefreshGeneration() override;
    QCoro::Task<void> syncThenRefreshCashDrawer() override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void postStatus(std::string text) override;
    void appendDebugLog(const std::string& line) override;
    bool annulmentViewShown() override;
    QCoro::Task<std::optional<Json>> askRentalAnnulment(std::string label, Json preview,
                                                        RentalAnnulmentExecute execute) override;
    std::vector<RentalPoint> annulmentPoints() override;
    const RentalRegisterHooks& annulmentRegister() override { return register_; }

private:
    AppShellRuntime& runtime_;
    std::function<QPointer<QWidget>()> dialogWindow_;
    RentalRegisterHooks register_;
};

}  // namespace nurv
