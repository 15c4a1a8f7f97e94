/*
 * Builds the repairs list for the workspace sections and turns its row actions into runs on the
 * shared repair editor. A section builder creates the view and gives it a config from
 * repairsListConfigOf; a later refresh builds a new config for the same view. Most changes to a
 * repair pass through runAuditedRepairAction, which pairs a guard request with a body, and
 * markedRepairRun then reports whether that body applied anything. Selection takes the audited
 * view path, while starting a draft and the register operations call the editor directly.
 * Callbacks copy the repair they act on, because they may finish long after the row is gone.
 */
#include "repairs/screens/workspace/repair_section_screen.h"

#include "cache/records/repair_order_open.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "navigation/workspace/section_rights.h"
#include "navigation/workspace/workspace_state.h"
#include "rentals/screens/workspace/shell_operational_deletion.h"
#include "repairs/screens/actions/audited_repair_shell.h"
#include "repairs/screens/actions/repair_issue_actions.h"
#include "repairs/screens/actions/repair_money_actions.h"
#include "repairs/screens/actions/repair_payment_actions.h"
#include "repairs/screens/actions/repair_status_actions.h"
#include "repairs/screens/actions/repair_warranty_actions.h"
#include "repairs/screens/list/bike_issue_dialog.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_status_audit.h"
#include "repairs/screens/workspace/service_section_screen.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/frame/protected_action_requests.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QTimer>

#include <memory>
#include <set>
#include <string>

namespace nurv {

namespace {

// A run's body: it works through the run's own view of the repair shell,
// whose commits mark this run's marker only.
using RepairRun = std::function<QCoro::Task<void>(AuditedRepairShell*)>;

// The result is what the marker says, not whether the body returned: a body that ends normally
// without a commit, for example after the user backs out of a dialog, gives false. The run lives
// in this coroutine's frame, so the pointer handed to the body is valid until the co_await ends
// and must not be kept longer.
QCoro::Task<bool> markedRepairRun(ShellRepairEditor* editor, RepairRun body, ProtectedActionAppliedMarker* marker) {
    AuditedRepairShell run(*editor, marker);
    co_await body(&run);
    co_return marker->applied();
}

// After the server confirmed a deletion: an editor holding that repair (by
// its server id, trimmed) is reset; another repair, or one without a server
// id, is left alone.
void clearDeletedRepairFromEditor(AppShellState* shell, ShellRepairEditor* road, const std::string& repairId) {
    const std::optional<RepairRecord>& shown = shell->selectedRepair;
    // Just the editor's side is trimmed, so the id passed in has to be trimmed already: a shown "
    // r7 " matches "r7", but a passed " r7 " would match nothing.
    if (!shown || trimText(shown->local_repair_id.value_or(std::string())) != repairId) return;
    shell->applyChange([road] { road->resetRepairEditor(); });
}

// The server's deletion of the repair; an editor showing it is reset.
QCoro::Task<void> deleteRepairReportingFailure(AppShellRuntime* owner, ShellRepairEditor* road, RepairRecord repair,
                                               ProtectedActionAppliedMarker* marker) {
    // Held by this frame until the co_await below has finished, as deleteRepairWithPreview
    // receives a bare pointer. The window is given as a callback, so it is looked up when a dialog
    // needs it and not fixed at the start.
    auto deletion = std::make_shared<ShellOperationalDeletion>(*owner, [road] { return road->dialogWindow(); });
    AppShellState* shell = &owner->state;
    std::function<void(const std::string&)> afterDeletion = [shell, road](const std::string& repairId) {
        clearDeletedRepairFromEditor(shell, road, repairId);
    };
    co_await deleteRepairWithPreview(deletion.get(), std::move(repair), marker, std::move(afterDeletion));
}

// One audited run of a row action over the repair.
QCoro::Task<void> runAuditedRepairAction(AppShellRuntime* owner, std::shared_ptr<RepairEditorRoadHolder> holder,
                                         ProtectedAction action, RepairRecord repair, RepairRun body) {
    AppShellState* shell = &owner->state;
    // An unset service is passed on as a null guard; get() is called only after isSet() has
    // confirmed it.
    ProtectedActionGuard* guard =
        owner->services.protectedActionGuard.isSet() ? &owner->services.protectedActionGuard.get() : nullptr;
    // The holder is a by-value parameter of this coroutine, so its frame keeps the editor behind
    // this bare pointer alive for the whole run, even if the list that started it is rebuilt.
    ShellRepairEditor* editor = &holder->road();
    // The request is built when this callback is invoked, so it reads the shell's state at that
    // moment, but the repair is the copy taken when the action started.
    ProtectedActionGuard::RequestBuilder request = [shell, repair, action] {
        return buildProtectedActionRequest(*shell, action, std::nullopt, std::nullopt, repair);
    };
    std::function<QCoro::Task<bool>(ProtectedActionAppliedMarker*)> marked =
        [editor, body](ProtectedActionAppliedMarker* marker) { return markedRepairRun(editor, body, marker); };
    static_cast<void>(co_await runAuditedAction<bool>(guard, action, std::move(request), std::move(marked)));
}

// «Выдать велосипед»: the dialog, then the audited issue with its answer
// while the list is still shown.
// The labels of the organisation's enabled payment methods in its order.
std::vector<std::string> enabledIssueMethods() {
    const PaymentMethodCatalog& catalog = currentPaymentMethodCatalog();
    std::vector<std::string> labels;
    // An organisation without its own list falls back to these four codes. With codes cash, card,
    // online and card disabled, the result holds the labels of cash and online in that order; with
    // all of them disabled it is empty.
    const std::vector<std::string> codes = catalog.methodCodes.empty()
                                               ? std::vector<std::string>{"cash", "card", "transfer", "online"}
                                               : catalog.methodCodes;
    for (const std::string& code : codes) {
        if (catalog.disabledCodes.count(code) != 0) continue;
        // The issue knows the methods by their default labels.
        const std::string label = catalogLabelForCode(defaultPaymentMethodCatalog(), code);
        labels.push_back(label);
    }
    return labels;
}

QCoro::Task<void> issueBikeFromRepairsList(AppShellRuntime* owner, std::shared_ptr<RepairEditorRoadHolder> holder,
                                           QPointer<QWidget> context, RepairRecord repair) {
    // The editor's dialog window comes first, so the issue dialog opens where the other actions'
    // dialogs do; the list view serves when there is none.
    QPointer<QWidget> window = holder->road().dialogWindow();
    if (window.isNull()) window = context;
    BikeIssueInputs inputs = bikeIssueInputs(repair, enabledIssueMethods(), owner->state.clock());
    const std::optional<BikeIssueResult> result = co_await showBikeIssueAfterRepairDialog(window, std::move(inputs));
    // The dialog may stay open for long, so everything is checked again after it: no result means
    // the user cancelled, and the window or the shell may have gone meanwhile. The audited run
    // starts after this point, so a cancelled dialog leaves no run behind.
    if (!result || window.isNull() || !owner->state.mounted()) co_return;
    const BikeIssueResult chosen = *result;
    RepairRun body = [repair, chosen](AuditedRepairShell* run) {
        return issueRepair(run, repair, chosen.issueDate, chosen.paymentMethod, chosen.split);
    };
    co_await runAuditedRepairAction(owner, holder, ProtectedAction::repairIssue, repair, std::move(body));
}

// Drops the result of cancelRepair so that the function fits the Task<void> signature that the
// audited wrapper takes.
QCoro::Task<void> cancelRepairRun(RepairShell* shell, RepairRecord repair) {
    static_cast<void>(co_await cancelRepair(shell, std::move(repair)));
}

// Has nothing to wait for; the co_return makes it a coroutine, the form in which runAuditedView
// takes its opening step.
QCoro::Task<void> selectRepairRun(AppShellState* shell, RepairRecord repair) {
    shell->applyChange([shell, &repair] { shell->selectedRepair = repair; });
    co_return;
}

void selectRepairFromList(AppShellRuntime* owner, const RepairRecord& repair, QPointer<QWidget> context) {
    AppShellState* shell = &owner->state;
    ProtectedActionGuard* guard =
        owner->services.protectedActionGuard.isSet() ? &owner->services.protectedActionGuard.get() : nullptr;
    ProtectedViewChecks checks = repairViewChecks(*shell, repair);
    std::function<QCoro::Task<void>()> open = [shell, repair] { return selectRepairRun(shell, repair); };
    // The request and the opening step are moved out, while the two view checks are passed from
    // the same struct. The selection itself changes inside the opening step, so it is left to
    // runAuditedView whether the repair becomes selected.
    static_cast<void>(runAuditedView(guard, ProtectedAction::repairView, std::move(checks.request), std::move(open),
                                     checks.mayView, checks.pointInScope));
    // The list takes the new selection after the tap that chose it.
    QTimer::singleShot(0, context.data(), [context] {
        // The view is also the timer's context object, so Qt drops the call if the view is
        // destroyed before the event loop gets to it.
        if (!context.isNull()) refreshSectionScreen(context.data());
    });
}

}  // namespace

RepairsListConfig repairsListConfigOf(AppShellRuntime& runtime, const std::shared_ptr<RepairEditorRoadHolder>& holder,
                                      QPointer<QWidget> context) {
    AppShellState* shell = &runtime.state;
    AppShellRuntime* owner = &runtime;
    const WorkspaceLists& lists = shell->lists.workspace;
    RepairsListConfig config;
    config.repairs = lists.repairs.shared();
    config.repairsStamp = lists.repairs.stamp();
    // Services and parts are copied into new vectors for each config, so the list keeps a steady
    // snapshot while the shell's own lists change. The repairs come as a shared pointer with a
    // stamp that identifies their state.
    config.services = std::make_shared<const std::vector<ServiceRecord>>(lists.services);
    config.parts = std::make_shared<const std::vector<PartStockRecord>>(lists.parts);
    config.selectedRepair = lists.selectedRepair;
    config.busy = shell->busy;
    config.hasMoreHistory = lists.hasMoreRepairHistory;
    config.historyLoading = lists.loadingMoreRepairHistory;
    config.loadMoreRepairHistory = [owner] { owner->lists.loadNextRepairHistoryPage(); };
    const std::optional<LoginRecord>& login = shell->loginRecord();
    // Null when nobody is signed in. The rights computed from it are fixed in this config and
    // change in the list when the next config is set.
    const LoginRecord* user = login ? &*login : nullptr;
    config.canEditRepairs = canEditInSection(user, "repair");
    config.administrator = isAdministratorLogin(user);
    config.canEditRepairsAsAdmin = canEditRepairsAsAdmin(user);
    const bool next = shell->backend == BackendKind::next;

    // The actions' dialogs open over the shell's window (the frame may
    // build the list again while one is open).
    const auto editor = [holder, context]() -> ShellRepairEditor* {
        ShellRepairEditor* road = &holder->road();
        // A window that is already set is kept, so rebuilding the list does not move the dialogs
        // of a running action. The view is used when the editor has no window or has lost it.
        if (road->dialogWindow().isNull() && !context.isNull()) road->setDialogContext(context.data());
        return road;
    };
    // Wraps an operation as a row action. Pressing the row copies the repair, makes sure the
    // editor has a window for its dialogs, and starts an audited run in which the operation sees
    // the run's AuditedRepairShell as its RepairShell.
    const auto audited = [owner, holder, editor](
                             ProtectedAction action,
                             std::function<QCoro::Task<void>(RepairShell*, RepairRecord)> operation) -> RepairAction {
        return [owner, holder, editor, action, operation](const RepairRecord& repair) {
            static_cast<void>(editor());
            RepairRun body = [repair, operation](AuditedRepairShell* run) { return operation(run, repair); };
            // The task is discarded on purpose: a QCoro task starts at once and runs to its end
            // without its Task object, so the click handler returns while the dialogs are still
            // open.
            static_cast<void>(runAuditedRepairAction(owner, holder, action, repair, std::move(body)));
        };
    };

    config.select = [owner, context](const RepairRecord& repair) { selectRepairFromList(owner, repair, context); };
    config.openNewRepairDraft = [editor](const RepairRecord& repair) { editor()->start(repair); };
    config.startNewRepair = [editor] { editor()->start(std::nullopt); };
    // On the other backend these callbacks stay empty, so the list must test them before calling.
    if (next) {
        config.openWarranty = audited(ProtectedAction::repairCreate, [](RepairShell* road, RepairRecord repair) {
            return openWarrantyRepair(road, std::move(repair));
        });
        // The open warranty repairs read once for each state of the rows,
        // not per row.
        std::shared_ptr<const RepairRowsSummary> summary = repairRowsSummary(*config.repairs, config.repairsStamp);
        // Each row's check shares the one summary through the captured pointer. The summary
        // matches the rows of this config, and a refresh replaces both together.
        config.canStartWarrantyReturn = [summary](const RepairRecord& repair) {
            return canStartWarrantyReturn(repair, summary->openWarrantySources, true);
        };
        config.takePrepayment = audited(ProtectedAction::repairEdit, [](RepairShell* road, RepairRecord repair) {
            return takeRepairPrepayment(road, std::move(repair));
        });
    }
    // Whether the point has a register is asked once, while the config is built, and this already
    // creates the editor if it did not exist.
    if (next) {
        // The register works with the next backend only: the refund and the
        // reprint go to its register API and change nothing stored here.
        config.registerAtPoint = repairPointHasRegister(editor());
        config.refundThroughRegister = [editor](const RepairRecord& repair) {
            static_cast<void>(refundRepairViaCashRegister(editor(), repair));
        };
        config.reprintReceipt = [editor](const RepairRecord& repair) {
            static_cast<void>(reprintRepairReceipt(editor(), repair));
        };
    }
    config.cancel = audited(ProtectedAction::repairStatusChange, cancelRepairRun);
    // Asked for the given repair at the time of the call, unlike the rights above, so the answer
    // follows the current state.
    config.cancellationBlockReason = [editor](const RepairRecord& repair) {
        return repairCancellationBlockReason(editor(), repair);
    };
    config.issue = [owner, holder, context](const RepairRecord& repair) {
        static_cast<void>(issueBikeFromRepairsList(owner, holder, context, repair));
    };
    // The audited action depends on both the repair and the target: an open order set to "issued"
    // runs as repairIssue, an open one given another working status as repairStatusChange, and one
    // no longer open as repairReopen.
    config.changeRepairStatusAudited = [owner, holder, editor](const RepairRecord& repair, const std::string& status) {
        static_cast<void>(editor());
        // The guard request is built for the same kind (runAuditedRepairAction).
        const ProtectedAction action = repairStatusChangeAction(repair, status);
        RepairRun body = [repair, status](AuditedRepairShell* run) { return changeRepairStatus(run, repair, status); };
        static_cast<void>(runAuditedRepairAction(owner, holder, action, repair, std::move(body)));
    };
    config.changePayment = [owner, holder, editor](const RepairRecord& repair, const std::string& label,
                                                   const std::string& status) {
        static_cast<void>(editor());
        RepairRun body = [repair, label, status](AuditedRepairShell* run) {
            return changeRepairPaymentState(run, repair, label, status);
        };
        static_cast<void>(runAuditedRepairAction(owner, holder, ProtectedAction::repairEdit, repair, std::move(body)));
    };
    if (next) {
        // Reads the login at each call, so a change of user is seen without a new config.
        config.deleteAccess = [shell](const RepairRecord& repair) {
            const std::optional<LoginRecord>& signedIn = shell->loginRecord();
            return repairDeleteAccess(signedIn ? &*signedIn : nullptr, repair);
        };
        config.deleteRepair = [owner, holder, editor](const RepairRecord& repair) {
            ShellRepairEditor* road = editor();
            RepairRun body = [owner, road, repair](AuditedRepairShell* run) {
                // The run's marker is handed to the deletion, which goes through its own shell
                // object and not through the run's commits. Without it the run would have no way
                // to learn that the deletion was applied.
                return deleteRepairReportingFailure(owner, road, repair, run->marker());
            };
            static_cast<void>(
                runAuditedRepairAction(owner, holder, ProtectedAction::repairDelete, repair, std::move(body)));
        };
    }
    config.refresh = [shell] { static_cast<void>(reloadLocalWorkspaceData(shell)); };
    return config;
}

namespace {

SectionScreenBuilder repairSectionScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    std::shared_ptr<RepairEditorRoadHolder> holder = repairEditorHolderOf(runtime);
    // The builder keeps the holder, so a view built again later works with the same editor and any
    // dialog context it already has.
    return [owner, holder](const WindowsSectionFrame&) -> QWidget* {
        UiPreferenceStore* preferences = owner->session.preferences;
        // Checked at each build and not at registration, because the preferences and services may
        // be set after the builder was made.
        if (preferences == nullptr || !owner->services.listReader.isSet() || !owner->services.syncTransport.isSet())
            return nullptr;
        auto* view = new RepairsListScreen(*preferences, owner->state.clock());
        QPointer<QWidget> context(view);
        // Captures the view through a QPointer, so the callbacks that end up inside the view's own
        // config neither own it nor outlive it with a dangling pointer.
        const auto configOf = [owner, holder, context] { return repairsListConfigOf(*owner, holder, context); };
        view->setConfig(configOf());
        // After a refresh of the workspace lists the same view takes the
        // fresh repairs, keeping its filters and scroll.
        QPointer<RepairsListScreen> shown(view);
        setSectionScreenRefresh(view, [shown, configOf] {
            if (!shown.isNull()) shown->setConfig(configOf());
        });
        return view;
    };
}

}  // namespace

void registerRepairSectionScreens(SectionScreenRegistry& registry) {
    // Both sections get a builder of their own, and so separate views with their own filters, but
    // the builders share one editor through repairEditorHolderOf.
    registry.add(AppSection::repair, [](AppShellRuntime& runtime) { return repairSectionScreenOver(runtime); });
    registry.add(AppSection::workshop, [](AppShellRuntime& runtime) { return repairSectionScreenOver(runtime); });
    registry.add(AppSection::services, [](AppShellRuntime& runtime) { return serviceSectionScreenOver(runtime); });
}

}  // namespace nurv
