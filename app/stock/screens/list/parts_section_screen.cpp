/*
 * Connects the parts list view to the running shell. The registered builder creates a
 * PartsListView and fills it through partsListScreenOf(), which gathers data, rights and callbacks
 * into one PartsListScreen. The same function runs again on each section refresh, so the view gets
 * a whole new screen instead of single changes. The callbacks hold the stock actions by shared
 * pointer and the widget by QPointer, but the runtime by plain pointer, so the runtime must
 * outlive the view.
 */
#include "stock/screens/list/parts_section_screen.h"

#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/section_rights.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/history/stock_movement_history_window.h"

#include <QTimer>

namespace nurv {

// Opening from a row and writing off share one right. Receipt, transfer and import also depend on
// the backend, so the same login can get different rights on another one. A null login is passed
// on to the checks as it is.
PartsListRights partsListRightsOf(const LoginRecord* login, BackendKind backend) {
    PartsListRights rights;
    rights.canCreate = canCreateParts(login);
    rights.canOpenFromRow = canEditParts(login);
    rights.canDelete = canDeleteInSection(login, "parts");
    rights.canWriteOff = canEditParts(login);
    rights.canReceive = canEditPartsSectionOnNext(login, backend);
    rights.canTransfer = canEditPartsOnNext(login, backend);
    rights.canImport = canManageStockOnNext(login, backend);
    return rights;
}

PartsListScreen partsListScreenOf(AppShellRuntime& runtime, QPointer<QWidget> context,
                                  std::shared_ptr<const GaleonImportHooks> importHooks) {
    AppShellRuntime* owner = &runtime;
    AppShellState* shell = &runtime.state;
    std::shared_ptr<ShellStockActions> actions = stockActionsOf(runtime);
    const std::optional<LoginRecord>& loginRecord = shell->loginRecord();
    const LoginRecord* login = loginRecord ? &*loginRecord : nullptr;
    const PartsListRights rights = partsListRightsOf(login, shell->backend);
    PartsListScreen screen;
    // Copies the parts, so the view keeps an unchanging list while the workspace moves on. Each
    // call makes a new pointer, which makes the view rebuild its search index.
    screen.parts = std::make_shared<const std::vector<PartStockRecord>>(shell->lists.workspace.parts);
    screen.positionCount = screen.parts->size();
    screen.lowStockCount = shell->lists.workspace.lowStockPartCount;
    screen.selectedPart = actions->partEditor().selectedPart;
    screen.busy = shell->busy;
    screen.categoryChoices = partCategoryChoices(runtime);
    screen.onSelect = [actions, context](const PartStockRecord& part) {
        selectPartForEditing(*actions, part);
        // The refresh waits for the next pass of the event loop, because it replaces the rows
        // while the tap handler of one of them is still running. With the widget as its context,
        // the timer's call is dropped if the widget is destroyed first.
        QTimer::singleShot(0, context.data(), [context] {
            if (!context.isNull()) refreshSectionScreen(context.data());
        });
    };
    screen.onOpen = [actions, context](const PartStockRecord& part) {
        static_cast<void>(editPartCard(actions, context, part));
    };
    screen.onNew = [actions, context] { static_cast<void>(openNewPartCard(actions, context)); };
    screen.canCreate = rights.canCreate;
    screen.canOpenFromRow = rights.canOpenFromRow;
    screen.onDelete = [actions, context](const PartStockRecord& part) {
        static_cast<void>(deletePartWithConfirmation(actions, context, part));
    };
    screen.canDelete = rights.canDelete;
    screen.onWriteOff = [actions, context](const PartStockRecord& part) {
        static_cast<void>(startPartWriteOff(actions, context, part));
    };
    screen.canWriteOff = rights.canWriteOff;
    screen.onReceive = [actions, context](const std::optional<PartStockRecord>& part) {
        static_cast<void>(startStockReceipt(actions, context, part));
    };
    screen.canReceive = rights.canReceive;
    screen.onTransfer = [actions, context](const std::optional<PartStockRecord>& part) {
        static_cast<void>(startPartTransfer(actions, context, part));
    };
    screen.canTransfer = rights.canTransfer;
    screen.onHistory = [owner, context] { static_cast<void>(openStockMovementHistory(owner, context)); };
    // Without the right the callback stays unset, and the view then hides the import button.
    if (rights.canImport) {
        screen.onImport = [actions, context, importHooks] {
            static_cast<void>(importGaleonDocument(actions, context, importHooks));
        };
    }
    screen.onRefresh = [shell] { static_cast<void>(reloadLocalWorkspaceData(shell)); };
    return screen;
}

void registerPartsSectionScreen(SectionScreenRegistry& registry, PartsSectionHooks hooks) {
    std::shared_ptr<const GaleonImportHooks> importHooks = hooks.import;
    registry.add(AppSection::parts, [importHooks](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* owner = &runtime;
        return [owner, importHooks](const WindowsSectionFrame&) -> QWidget* {
            UiPreferenceStore* preferences = owner->session.preferences;
            // Without a preference store or a sync transport no view is built, and the caller gets
            // null.
            if (preferences == nullptr || !owner->services.syncTransport.isSet()) return nullptr;
            auto* view = new PartsListView(*preferences, owner->state.clock());
            QPointer<QWidget> context(view);
            const auto screenOf = [owner, context, importHooks] {
                return partsListScreenOf(*owner, context, importHooks);
            };
            view->setScreen(screenOf());
            QPointer<PartsListView> shown(view);
            // The closure is tied to the view but holds it weakly, so it does nothing once the
            // view is gone.
            setSectionScreenRefresh(view, [shown, screenOf] {
                if (!shown.isNull()) shown->setScreen(screenOf());
            });
            return view;
        };
    });
}

}  // namespace nurv
