#pragma once
// The shell's implementations of the cash commands' seams over the shell
// runtime and its window: the settlement's dialogs and status line, the
// sync steps of one command, the command confirmation's view, the register
// shift's snack bar and the register binding of a point from the register
// catalogue.

#include "cash/shifts/drawer/cash_drawer_fetch.h"
#include "cash/shifts/intents/cash_command_run.h"
#include "cash/shifts/intents/cash_command_settlement.h"
#include "cash/shifts/register/kassa_shift_sync.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace nurv {

class AppShellRuntime;
class FloatingSnackBar;

// None without a register catalogue, for a point without a server id, or
// when the point's catalogue entry is disabled, has no device or no tax
// system; a failing lookup is logged "kassa binding unavailable: " + error.
class ShellKassaBindingLookup final : public KassaBindingLookup {
public:
    explicit ShellKassaBindingLookup(AppShellRuntime& runtime);
    std::optional<KassaRegisterBinding> findKassaBindingForPoint(const RentalPoint& point) override;

private:
    AppShellRuntime& runtime_;
};

class ShellCashSettlementView final : public CashSettlementShell {
public:
    ShellCashSettlementView(AppShellRuntime& runtime, std::function<QWidget*()> window);
    ~ShellCashSettlementView() override;
    bool isMounted() override;
    void postStatus(const std::string& text) override;
    QCoro::Task<bool> askToSettle(std::vector<CashCommandIntent> intents) override;
    void showRestoreProgress() override;
    void closeRestoreProgress() override;
    void showErrorDialog(const std::string& title, const std::string& message) override;
    void rebuild() override;
    QCoro::Task<void> nextFrame() override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void setCashCommandInFlight(bool value) override;

    bool cashCommandInFlight() const { return inFlight_; }

private:
    AppShellRuntime& runtime_;
    std::function<QWidget*()> window_;
    QPointer<QDialog> progress_;
    bool inFlight_ = false;
};

class ShellCashCommandSteps final : public CashCommandSyncSteps {
public:
    ShellCashCommandSteps(AppShellRuntime& runtime, std::function<CashDrawerFetcher&()> fetcher);
    QCoro::Task<void> ensureSyncDeviceRegistration() override;
    QCoro::Task<void> deliverOneOperation(std::string operationId) override;
    QCoro::Task<void> fetchCashDrawer(RentalPoint point, Duration timeout) override;
    QCoro::Task<void> pushOutboxEvents() override;
    QCoro::Task<void> pullChanges(Duration timeout) override;

private:
    AppShellRuntime& runtime_;
    std::function<CashDrawerFetcher&()> fetcher_;
};

class ShellCashCommandView final : public CashCommandShell {
public:
    ShellCashCommandView(AppShellRuntime& runtime, std::function<CashDrawerFetcher&()> fetcher);
    bool isMounted() override;
    void postStatus(const std::string& text) override;
    void showErrorDialog(const std::string& title, const std::string& message) override;
    QCoro::Task<void> nextFrame() override;
    bool isOffline() override;
    bool usesNextBackend() override;
    void startBusinessAutoConfirmation(const std::string& operationId) override;
    QCoro::Task<void> ensureSyncDeviceRegistration() override;
    QCoro::Task<void> fetchCashDrawer(RentalPoint point, Duration timeout) override;
    // Called after the background confirmation read a point's drawer again.
    void setDrawerReread(std::function<void()> reread) { drawerReread_ = std::move(reread); }

private:
    // The background confirmation; once the server answered a command that
    // changes the drawer, that point's drawer is read at once (not at the
    // next sync run) and the section is told.
    QCoro::Task<void> confirmInBackground(std::string operationId);

    AppShellRuntime& runtime_;
    std::function<CashDrawerFetcher&()> fetcher_;
    std::function<void()> drawerReread_;
};

// The register shift's notices go to the shell's floating snack bar.
class ShellRegisterShiftView final : public RegisterShiftShell {
public:
    ShellRegisterShiftView(AppShellRuntime& runtime, std::function<FloatingSnackBar*()> snackBar);
    bool isMounted() override;
    void appendDebugLog(const std::string& line) override;
    void showSnackBar(const RegisterShiftNotice& notice) override;

private:
    AppShellRuntime& runtime_;
    std::function<FloatingSnackBar*()> snackBar_;
};

// Resumes on a later turn of the event loop, once the pending paint has run.
QCoro::Task<void> waitForNextFrame();

}  // namespace nurv
