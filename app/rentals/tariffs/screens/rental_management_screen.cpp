/*
 * Wires the shell's services, state and category registry into callback structs from which the
 * rental pages are built. controlCentreCataloguePagesOf is the entry: it checks backend, login and
 * role once, then either hands page factories to the hook installed on the shell or builds a
 * catalogue page itself. Widgets are created when a factory runs, not when the page list is made.
 * The factories share ownership of the registry, while the unit and fleet loaders hold it weakly
 * and answer an empty list once it is gone. The shell is captured as a raw pointer throughout, so
 * it has to outlive the factories and the pages.
 */
#include "rentals/tariffs/screens/rental_management_screen.h"

#include "core/database/main_database.h"
#include "navigation/frame/workspace_page.h"
#include "navigation/settings/catalogs_workspace.h"
#include "navigation/settings/control_centre_page.h"
#include "rentals/tariffs/documents/contract_rule_profiles.h"
#include "rentals/tariffs/documents/rental_documents_request.h"
#include "rentals/tariffs/editor/tariff_editor_form.h"
#include "rentals/tariffs/screens/rental_categories_catalogue_page.h"
#include "rentals/tariffs/screens/rental_document_rules_screen.h"
#include "rentals/tariffs/screens/rental_management_page.h"
#include "rentals/tariffs/screens/tariff_catalogue_draft.h"
#include "session/records/role_words.h"
#include "shell/categories/inventory_category_save.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"

#include <QVBoxLayout>

namespace nurv {

namespace {

// Mode, user and role are callbacks, so a request reads them when it asks and not when the struct
// was filled. The registrar is fetched right here instead, which is why the code that leads to
// this function tests deviceRegistrar.isSet() first.
RentalDocumentsRequestInputs documentsRequestInputs(AppShellRuntime* shell) {
    RentalDocumentsRequestInputs inputs;
    inputs.registrar = &shell->services.deviceRegistrar.get();
    inputs.nextMode = [shell] { return shell->state.backend == BackendKind::next; };
    inputs.actorUserId = [shell] { return shell->state.actorUserId; };
    // Signed out answers no role at all, which stays distinct from a role that is an empty string.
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
    // Computed once from the user and the login generation at build time; unlike the two request
    // callbacks, it does not follow a later sign-in.
    panel.key = rentalDocumentsPanelKey(shell->state.actorUserId, shell->state.loginGeneration());
    // The request inputs are made anew for each load and save, so neither works from inputs left
    // over from an earlier call.
    panel.load = [shell]() { return requestRentalDocuments(documentsRequestInputs(shell), "GET", std::nullopt); };
    panel.save = [shell](Json body) {
        return requestRentalDocuments(documentsRequestInputs(shell), "PUT", std::move(body));
    };
    // A snapshot: categories or bikes that arrive later do not show up in a panel already built.
    panel.categoryOptions = rentalDocumentCategoryOptions(store->currentCatalog(), shell->state.lists.workspace.bikes);
    return panel;
}

// The active units of a category from the entity cache the registry's
// database holds; none once the registry is gone or the read fails.
CategoryUnitsLoader categoryUnitsOver(std::weak_ptr<StoredInventoryCategoryRegistry> held) {
    return [held](const std::string& categoryId) -> std::vector<CategoryUnit> {
        // The locked pointer keeps the registry, and the database reached through it, alive until
        // the list is complete.
        const std::shared_ptr<StoredInventoryCategoryRegistry> registry = held.lock();
        if (!registry) return {};
        std::vector<CategoryUnit> units;
        try {
            for (const ActiveCategoryBike& bike : listActiveBikesInCategory(*registry->database().open(), categoryId))
                units.push_back(CategoryUnit{bike.id, bike.name, bike.inventoryNumber});
        } catch (const std::exception&) {
            // Units gathered before the failure are dropped, so the caller gets the whole list or
            // an empty one, never a part of it.
            return {};
        }
        return units;
    };
}

// The page is returned without a parent, so whoever runs the factory takes ownership of it.
QWidget* rentalCategoriesPageOver(AppShellRuntime* shell,
                                  const std::shared_ptr<StoredInventoryCategoryRegistry>& store) {
    RentalCategoriesPageInputs inputs;
    inputs.store = store;
    inputs.save = [shell](InventoryCategory category) { return shell->saveInventoryCategory(std::move(category)); };
    inputs.notice = [shell](const std::string& text) { shell->state.postStatus(text); };
    inputs.log = shellDebugLog(shell->state);
    inputs.openDetails = openRentalCategoryDialog(categoryUnitsOver(store), shellDebugLog(shell->state));
    return new RentalCategoriesCataloguePage(std::move(inputs));
}

// The rental management page; without documents it has no "Договоры и
// правила" tab.
QWidget* rentalManagementPageOver(AppShellRuntime* shell, const std::shared_ptr<StoredInventoryCategoryRegistry>& store,
                                  bool withDocuments = true) {
    RentalManagementInputs inputs;
    inputs.store = store;
    inputs.save = [shell](InventoryCategory category) { return shell->saveInventoryCategory(std::move(category)); };
    inputs.refresh = [shell] { return shell->refreshCategoryRegistryNow(); };
    // The retry and fleet callbacks take this weak pointer, so they do not by themselves keep the
    // registry alive.
    std::weak_ptr<StoredInventoryCategoryRegistry> held = store;
    inputs.retryPendingCategorySave = [shell, held] {
        // The pointer is passed on unlocked, so the check itself deals with a registry that has
        // gone. The server is asked of the shell at each retry, not stored when the page is built.
        return checkPendingInventoryCategorySave(held, shell->inventoryCategoryServer());
    };
    inputs.loadFleetOptions = [held]() -> std::vector<IdTitleOption> {
        const std::shared_ptr<StoredInventoryCategoryRegistry> registry = held.lock();
        if (!registry) return {};
        try {
            return loadFleetCategoryOptions(*registry->database().open());
        } catch (const std::exception&) {
            // To the page, a failed read looks the same as a fleet without category options.
            return {};
        }
    };
    inputs.notice = [shell](const std::string& text) { shell->state.postStatus(text); };
    inputs.log = shellDebugLog(shell->state);
    inputs.now = [shell] { return shell->state.clock().now(); };
    // The isSet() test has to stay in front of the panel: building it prepares requests that fetch
    // the registrar without testing again. When it fails, inputs.documents keeps its default.
    if (withDocuments && shell->services.deviceRegistrar.isSet())
        inputs.documents = buildRentalDocumentsPanel(shell, store);
    // Without a preference store the two draft callbacks and catalogueTariffId stay unset. The
    // store is captured as a raw pointer read once here, so it must live as long as the page can
    // call them.
    if (UiPreferenceStore* preferences = shell->session.preferences) {
        inputs.readTariffDraft = [preferences] { return readDraftTariffCatalogue(*preferences); };
        inputs.writeTariffDraft = [shell, preferences](TariffCatalogue catalogue) {
            try {
                storeDraftTariffCatalogue(*preferences, catalogue, shell->state.clock().now());
            } catch (const std::exception& error) {
                // The exception ends here: the user sees a status message, and the page carries on
                // as it does after a successful write.
                shell->state.postStatus(shellShownFailure(shell->state, error, "rental tariffs: draft not stored:"));
            }
        };
        inputs.catalogueTariffId = [shell] {
            return catalogueTariffIdFor(shell->state.clock().now().microsSinceEpoch());
        };
    }
    // The hook is tested now but called through the shell later, so the editor comes from whatever
    // hook is installed at that moment.
    if (shell->settingsControlPanel)
        inputs.tariffSettingsEditor = [shell] { return shell->settingsControlPanel("rental"); };
    return new RentalManagementWorkspace(std::move(inputs));
}

// The rental documents page of the catalogues: the rules screen over a
// panel of its own, loaded as it opens. The page owns the rules model;
// replies that come after it has gone leave the model alone.
QWidget* rentalDocumentsPageOver(AppShellRuntime* shell,
                                 const std::shared_ptr<StoredInventoryCategoryRegistry>& store) {
    // One copy of the catalogue serves both the category options and the rules screen. Without a
    // catalogue the page still opens, with just the options the panel brings.
    const std::optional<InventoryCategoryCatalog> catalog = store->currentCatalog();
    RentalDocumentsPanel panel = buildRentalDocumentsPanel(shell, store);
    std::vector<IdTitleOption> categories;
    if (catalog)
        for (const InventoryCategory& category : catalog->categories)
            categories.push_back({category.id, category.name});
    // Has to run before the panel is moved into the model below, because it reads the panel's
    // categoryOptions.
    const std::vector<IdTitleOption> options = mergeOptionSources({panel.categoryOptions, categories});
    std::shared_ptr<RentalDocumentRulesModel> model = makeRentalDocumentRulesModel(
        std::move(panel), [shell](const std::string& text) { shell->state.postStatus(text); },
        [shell] { return shell->state.clock().now(); });
    model->log = shellDebugLog(shell->state);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("rental-documents-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new RentalDocumentRulesScreen(model, options, catalog));
    // The connection's copy of the shared pointer keeps the model alive at least until the page is
    // destroyed. Another holder may keep it longer, so it is marked as not shown and its callbacks
    // are cleared, leaving nothing for it to call back into.
    QObject::connect(page, &QObject::destroyed, [model] {
        model->shown = false;
        model->changed = nullptr;
        model->askDiscard = nullptr;
    });
    // Started last, once the screen and the cleanup are in place. The result is discarded, so the
    // page is returned whatever becomes of the load.
    static_cast<void>(reloadContractRules(model));
    return page;
}

// A rental category record in the category's rental details dialog: its
// tariffs, special prices and equipment settings become the record's new
// properties, the other properties kept.
QCoro::Task<std::optional<Json>> editRentalCategoryRecord(RentalCategoryDetailsOpener open, QPointer<QWidget> context,
                                                          CatalogEntry record) {
    // The record arrives by value, so the coroutine owns its copy, but the widget belongs to
    // others and may be gone already. That ends like a cancelled dialog, with no new properties.
    if (context.isNull()) co_return std::nullopt;
    CategoryRentalDetailsInput input;
    input.id = record.id;
    input.name = record.title;
    input.parentCategoryId = record.parentId;
    Json settings = Json::object();
    // The dialog gets an array for both lists in every case: a missing "tariffs", or one that
    // holds a string, is passed as [].
    for (const char* key : {"tariffs", "price_variants"}) {
        const auto it = record.properties.find(key);
        settings[key] = it != record.properties.end() && it->is_array() ? *it : Json::array();
    }
    // These two are passed on only when the record has them, so the dialog can tell an unset value
    // from a stored one.
    for (const char* key : {"equipment_prompt_enabled", "included_quantity"})
        if (const auto it = record.properties.find(key); it != record.properties.end()) settings[key] = *it;
    input.settings = std::move(settings);
    const std::optional<Json> answer = open(context.data(), input);
    // No answer, or one that is not an object, yields none instead of an empty set of properties,
    // which would read as a real change.
    if (!answer || !answer->is_object()) co_return std::nullopt;
    Json properties = record.properties.is_object() ? record.properties : Json::object();
    // The answer is the full state of these four keys, so a key it leaves out is erased. A record
    // with included_quantity 2 and color "red", answered by {"tariffs": []}, becomes {"tariffs":
    // [], "color": "red"}.
    for (const char* key : {"tariffs", "price_variants", "equipment_prompt_enabled", "included_quantity"}) {
        if (const auto it = answer->find(key); it != answer->end()) {
            properties[key] = *it;
        } else {
            properties.erase(key);
        }
    }
    co_return properties;
}

ControlCentreRentalPages controlCentreRentalPages(AppShellRuntime* shell,
                                                  const std::shared_ptr<StoredInventoryCategoryRegistry>& store) {
    ControlCentreRentalPages pages;
    pages.management = [shell, store] { return rentalManagementPageOver(shell, store); };
    pages.managementWithoutDocuments = [shell, store] { return rentalManagementPageOver(shell, store, false); };
    // Left empty without a registrar, since the documents page builds its panel without testing
    // for one.
    if (shell->services.deviceRegistrar.isSet())
        pages.documents = [shell, store] { return rentalDocumentsPageOver(shell, store); };
    RentalCategoryDetailsOpener open =
        openRentalCategoryDetailsDialog(categoryUnitsOver(store), shellDebugLog(shell->state));
    pages.rentalCategoryDetails = [open](QPointer<QWidget> context, CatalogEntry record) {
        return editRentalCategoryRecord(open, std::move(context), std::move(record));
    };
    return pages;
}

}  // namespace

std::vector<ControlCentrePage> controlCentreCataloguePagesOf(AppShellRuntime& runtime) {
    AppShellRuntime* shell = &runtime;
    const std::shared_ptr<StoredInventoryCategoryRegistry> store = shell->sharedCategoryRegistry();
    const std::optional<LoginRecord>& login = shell->state.loginRecord();
    // The login is tested before its role is read; the order of these conditions matters because
    // the optional may be empty.
    const bool rental = store && shell->state.backend == BackendKind::next && login && isSuperAdminRole(login->role);
    // The installed hook is called even when the rental conditions fail; it then receives empty
    // factories and can still return its other pages.
    const ControlCentreRentalPages rentalPages =
        rental ? controlCentreRentalPages(shell, store) : ControlCentreRentalPages{};
    if (shell->controlCentreCataloguePages) return shell->controlCentreCataloguePages(rentalPages);
    if (!rental) return {};
    std::vector<ControlCentrePage> pages;
    pages.push_back({"catalogs", QStringLiteral("Справочники"), [shell, store]() -> QWidget* {
                         std::vector<SettingsSectionItem> items;
                         items.push_back({"rental_category", "Прокат", "Категории, подкатегории и тарифы", QString(),
                                          [shell, store] { return rentalCategoriesPageOver(shell, store); }, true});
                         items.push_back({"rental_management", "Прокат", "Тарифы и договоры", QString(),
                                          [shell, store] { return rentalManagementPageOver(shell, store); }, false});
                         auto* workspace = new CatalogsWorkspace(
                             std::move(items), QStringLiteral("Списков, доступных этой учётной записи, нет."));
                         // The layout makes the frame the workspace's parent, so deleting the
                         // returned frame deletes both.
                         auto* frame = new QWidget;
                         auto* column = new QVBoxLayout(frame);
                         column->setContentsMargins(16, 16, 16, 16);
                         column->addWidget(workspace);
                         return frame;
                     }});
    return pages;
}

}  // namespace nurv
