#include "rentals/tariffs/screens/rental_management_screen.h"

#include "core/database/main_database.h"
#include "navigation/frame/workspace_page.h"
#include "rentals/tariffs/documents/rental_documents_request.h"
#include "rentals/tariffs/editor/tariff_editor_form.h"
#include "rentals/tariffs/screens/rental_management_page.h"
#include "rentals/tariffs/screens/tariff_catalogue_draft.h"
#include "session/records/role_words.h"
#include "shell/categories/inventory_category_save.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

namespace {

RentalDocumentsRequestInputs documentsRequestInputs(AppShellRuntime* shell) {
    RentalDocumentsRequestInputs inputs;
    inputs.registrar = &shell->services.deviceRegistrar.get();
    inputs.nextMode = [shell] { return shell->state.backend == BackendKind::next; };
    inputs.actorUserId = [shell] { return shell->state.actorUserId; };
    inputs.signedInRole = [shell]() -> std::optional<std::string> {
        if (!shell->state.loginRecord()) return std::nullopt;
        return shell->state.loginRecord()->role;
    };
    return inputs;
}

// The shell's panel: its key, the two requests and the category options of
// the registry and the inventory it holds now.
RentalDocumentsPanel buildRentalDocumentsPanel(AppShellRuntime* shell,
                                               const std::shared_ptr<StoredInventoryCategoryRegistry>& store) {
    RentalDocumentsPanel panel;
    panel.key = rentalDocumentsPanelKey(shell->state.actorUserId, shell->state.loginGeneration());
    panel.load = [shell]() { return requestRentalDocuments(documentsRequestInputs(shell), "GET", std::nullopt); };
    panel.save = [shell](Json body) {
        return requestRentalDocuments(documentsRequestInputs(shell), "PUT", std::move(body));
    };
    panel.categoryOptions = rentalDocumentCategoryOptions(store->currentCatalog(), shell->state.lists.workspace.bikes);
    return panel;
}

SectionScreenBuilder rentalManagementScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* shell = &runtime;
    return [shell](const WindowsSectionFrame&) -> QWidget* {
        const std::shared_ptr<StoredInventoryCategoryRegistry> store = shell->sharedCategoryRegistry();
        const std::optional<LoginRecord>& login = shell->state.loginRecord();
        if (!store || shell->state.backend != BackendKind::next || !login || !isSuperAdminRole(login->role))
            return nullptr;
        RentalManagementInputs inputs;
        inputs.store = store;
        inputs.save = [shell](InventoryCategory category) { return shell->saveInventoryCategory(std::move(category)); };
        inputs.refresh = [shell] { return shell->refreshCategoryRegistryNow(); };
        std::weak_ptr<StoredInventoryCategoryRegistry> held = store;
        inputs.retryPendingSave = [shell, held] {
            return checkPendingInventoryCategorySave(held, shell->inventoryCategoryServer());
        };
        inputs.loadFleetOptions = [held]() -> std::vector<IdTitleOption> {
            const std::shared_ptr<StoredInventoryCategoryRegistry> registry = held.lock();
            if (!registry) return {};
            try {
                return loadFleetCategoryOptions(*registry->database().open());
            } catch (const std::exception&) {
                return {};
            }
        };
        inputs.notice = [shell](const std::string& text) { shell->state.postStatus(text); };
        inputs.now = [shell] { return shell->state.clock().now(); };
        if (shell->services.deviceRegistrar.isSet()) inputs.documents = buildRentalDocumentsPanel(shell, store);
        if (UiPreferenceStore* preferences = shell->session.preferences) {
            inputs.readTariffDraft = [preferences] { return readDraftTariffCatalogue(*preferences); };
            inputs.writeTariffDraft = [shell, preferences](TariffCatalogue catalogue) {
                try {
                    storeDraftTariffCatalogue(*preferences, catalogue, shell->state.clock().now());
                } catch (const std::exception& error) {
                    shell->state.postStatus(error.what());
                }
            };
            inputs.catalogueTariffId = [shell] {
                return catalogueTariffIdFor(shell->state.clock().now().microsSinceEpoch());
            };
        }
        return new RentalManagementWorkspace(std::move(inputs));
    };
}

}  // namespace

void registerRentalManagementScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::superAdminCenter, rentalManagementScreenOver);
}

}  // namespace nurv
