#pragma once
// Plugs the cash shifts into the shell's runtime: the refresh of the
// drawers after sync runs (its drawer fetch keeps one request per point in
// flight), the cash data of the scoped and the full refresh, the rental
// incomes, the loaders of the cash screen's further history pages and the
// server save of the expense categories; and
// keeps the shell's side of the cash commands (settlement, confirmation,
// register shift with its snack bar over the shell's view). The services
// are taken from the runtime on first use, so this may run before the
// runtime is initialised.

#include "cash/shifts/drawer/cash_drawer_fetch.h"
#include "cash/shifts/drawer/cash_drawer_refresh.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/screens/shell_cash_commands.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace nurv {

class AppShellRuntime;
class CashRepository;
struct WorkspaceServiceCollaborators;
class FloatingSnackBar;
class ShellCashIncomeEntry;
class ShellCashShiftFlows;

// What the cash shifts keep for the runtime's life, each part made on first
// use.
class CashShiftShellServices {
public:
    CashShiftShellServices(AppShellRuntime& runtime, QWidget* view);
    ~CashShiftShellServices();
    CashShiftShellServices(const CashShiftShellServices&) = delete;
    CashShiftShellServices& operator=(const CashShiftShellServices&) = delete;

    AppShellRuntime& runtime;

    CashDrawerFetcher& fetcher();
    CashDrawerRefresh& refresh();
    CashDrawerStateReader& drawers();
    ScopedCashSources sources();
    // The settlement before a money action, over the shell's dialogs.
    CashCommandSettlement& settlement();
    ShellCashSettlementView& settlementView();
    // The confirmation of a staged command.
    CashCommandShell& commandView();
    KassaBindingLookup& kassaBindings();
    // The register shift after a confirmed shift command.
    RegisterShiftSync registerShiftSync();
    // The register client's shift request, filled by the shell with the
    // fiscal register client; while empty the register request fails (the
    // cashier is told the register shift was not changed).
    KassaShiftRequest kassaShiftRequest;
    // None without a view.
    FloatingSnackBar* snackBar();
    // The shift flows and what the shell shows of them.
    ShellCashShiftFlows& flows();
    // The deposit and income entries and the salary payout entry.
    ShellCashIncomeEntry& incomeEntry();

private:
    QPointer<QWidget> view_;
    QPointer<FloatingSnackBar> snackBar_;
    std::unique_ptr<CashDrawerFetcher> fetcher_;
    std::unique_ptr<CashDrawerRefresh> refresh_;
    std::unique_ptr<CashDrawerStateReader> drawers_;
    std::unique_ptr<ShellCashSettlementView> settlementView_;
    std::unique_ptr<ShellCashCommandSteps> steps_;
    std::unique_ptr<CashCommandSettlement> settlement_;
    std::unique_ptr<ShellCashCommandView> commandView_;
    std::unique_ptr<ShellKassaBindingLookup> kassaBindings_;
    std::unique_ptr<ShellRegisterShiftView> registerView_;
    std::unique_ptr<ShellCashShiftFlows> flows_;
    std::unique_ptr<ShellCashIncomeEntry> incomeEntry_;
};

// The service set's builder of the cash repository over this runtime (its
// clock, its scoped reconciliation of rejected events).
std::function<std::shared_ptr<CashRepository>(const WorkspaceServiceCollaborators&)> cashRepositoryBuilder(
    AppShellRuntime& runtime);

// `view` (may be null) is the shell's widget: the snack bar floats over it
// and the dialogs open over its window. Installs the cash repository's
// builder in the runtime unless one is there; once the service set has
// built it, the drawer fetch and states are the repository's.
std::shared_ptr<CashShiftShellServices> installCashShiftServices(AppShellRuntime& runtime, QWidget* view = nullptr);
// The services installed over the runtime while they live; none before.
std::shared_ptr<CashShiftShellServices> cashShiftServicesOf(const AppShellRuntime* runtime);

}  // namespace nurv
