/*
 * Puts the services section on screen: a list widget fed with a snapshot of the workspace, and a
 * card dialog that edits one shared set of fields. Selecting, opening or creating a service writes
 * those fields; saving checks them, then stores, empties the card and reloads the workspace as the
 * shell's busy action. The list, the dialogs and the opener for search hits hold the same card and
 * the same editor holder through shared pointers, so a choice made in one is seen by the others.
 * The list holds copies, so a change reaches it when its config is built again.
 */
#include "repairs/screens/workspace/service_section_screen.h"

#include "cache/legacy/legacy_services_cache.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "core/base/errors.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/catalog_update.h"
#include "navigation/workspace/workspace_state.h"
#include "repairs/screens/services/service_card_dialog.h"
#include "repairs/screens/services/services_list_rules.h"
#include "repairs/screens/workspace/catalog_card_deletion.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_reload.h"

#include <QApplication>
#include <QTimer>

namespace nurv {

namespace {

// Nothing is awaited here, yet it is a coroutine, so an exception from either save reaches
// saveAndReload at its co_await and stops the steps that follow the store.
QCoro::Task<void> storeServiceCard(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                   ServiceCardFields fields) {
    ShellRepairEditor& road = holder->road();
    if (runtime->state.backend == BackendKind::next) {
        static_cast<void>(saveServiceOnNext(road.operationStore(), fields));
    } else {
        saveServiceLegacy(road.mainDatabase(), runtime->state.clock(), road.legacyDeviceId(), fields);
    }
    co_return;
}

// The order matters: the card is emptied after the store has succeeded, so a failed save leaves
// the typed fields in place. The fields and the edited flag come by value because the reset wipes
// the originals, including the selected service from which the flag was read.
QCoro::Task<void> saveAndReload(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                std::shared_ptr<ServiceCardState> card, ServiceCardFields fields, bool edited) {
    co_await storeServiceCard(runtime, holder, fields);
    resetServiceEditor(*card);
    co_await reloadWorkspaceData(&runtime->state);
    runtime->state.postStatus(edited ? "Услуга сохранена локально и поставлена в очередь"
                                     : "Услуга создана локально и поставлена в очередь");
}

// The fields are overwritten through the pointer, not replaced by a new object: cardInputs hands
// the same pointer to the dialog, which would otherwise keep editing the old one.
void selectServiceForEditing(AppShellRuntime* runtime, const std::shared_ptr<ServiceCardState>& card,
                             const ServiceRecord& service) {
    AppShellState* shell = &runtime->state;
    shell->applyChange([&] {
        *card->fields = serviceCardFieldsOf(service);
        shell->postStatus("Выбрана услуга: " + service.name);
    });
}

// Busy state, category names and the right to edit categories are passed as functions, so the
// dialog can ask for the current answer instead of one frozen at opening. The lambdas hold the
// card and the holder by shared pointer and the runtime by raw pointer, so the runtime must
// outlive the dialog.
ServiceCardDialogInputs cardInputs(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                   std::shared_ptr<ServiceCardState> card) {
    ServiceCardDialogInputs inputs;
    inputs.categoryNames = [runtime] { return workspaceServiceCategoryNames(*runtime); };
    inputs.busy = [runtime] { return runtime->state.busy; };
    inputs.fields = card->fields;
    inputs.clear = [card] { resetServiceEditor(*card); };
    inputs.save = [runtime, holder, card] { return saveServiceCardEdit(runtime, holder, card); };
    AppShellState* shell = &runtime->state;
    inputs.categoryListEditable = [shell] {
        const std::optional<LoginRecord>& login = shell->loginRecord();
        const CatalogGlobals& globals = catalogGlobals();
        return catalogEngineEditingAvailable(login ? &*login : nullptr, globals.serviceCategoriesFromCatalog,
                                             globals.partCategoriesFromCatalog);
    };
    inputs.editCategories = [shell](QPointer<QWidget> form) { return editServiceCategories(shell, std::move(form)); };
    return inputs;
}

// The services view on screen, for the card of a search hit.
struct ShownServicesView {
    // Becomes null when the widget is destroyed; openFoundService then uses the active window as
    // the dialog's parent.
    QPointer<QWidget> view;
};

// A search hit's service, looked up in the workspace's list by its
// reference and opened in the card editor over the section.
QCoro::Task<void> openFoundService(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                   std::shared_ptr<ServiceCardState> card, std::shared_ptr<ShownServicesView> shown,
                                   FoundRecord record) {
    const std::optional<ServiceRecord> service = findFoundService(*runtime, record);
    // The hit may name a service that has since left the local data; the exception passes to
    // whoever awaits this task, and the card's fields stay untouched.
    if (!service) throw StateError("Услуга больше не найдена в локальных данных.");
    selectServiceForEditing(runtime, card, *service);
    QPointer<QWidget> context = shown->view ? shown->view : QPointer<QWidget>(QApplication::activeWindow());
    co_await showServiceCardDialog(context, cardInputs(runtime, std::move(holder), std::move(card)),
                                   QStringLiteral("Редактирование услуги"));
}

}  // namespace

// Assigns into the existing fields object, since the dialog and the list callbacks share that
// object by pointer.
void resetServiceEditor(ServiceCardState& card) { *card.fields = ServiceCardFields{}; }

// The hit's source goes into the lookups together with its id, to tell the two engines' records
// apart. For a hit with source "next" while the shell runs on the legacy backend, the workspace's
// list is searched, the entity cache is skipped because of the backend, and the result is empty
// because the legacy cache is not asked about such hits.
std::optional<ServiceRecord> findFoundService(AppShellRuntime& runtime, const FoundRecord& record) {
    const bool fromNextEngine = record.source == "next";
    if (std::optional<ServiceRecord> found =
            findServiceForSearchHit(runtime.state.lists.workspace.services, record.id, fromNextEngine))
        return found;
    if (runtime.state.backend == BackendKind::next && runtime.services.listReader.isSet()) {
        try {
            if (std::optional<ServiceRecord> found = findServiceForSearchHit(
                    runtime.services.listReader.get().listCachedServices(), record.id, fromNextEngine))
                return found;
        } catch (const std::exception&) {
            // A failed read of the entity cache leaves the legacy cache.
        }
    }
    if (fromNextEngine || !runtime.services.legacyServices.isSet()) return std::nullopt;
    // A failed legacy read counts as not found, which openFoundService reports in its own words.
    try {
        return findServiceForSearchHit(runtime.services.legacyServices.get().listLegacyServices(10000), record.id,
                                       false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Any kind other than "part_category" gets the services prefix and title, while the kind itself
// goes on to the catalogue operations as given. Without a client or a form it ends quietly.
QCoro::Task<void> editServiceCategoryCatalog(AppShellState* shell, QPointer<QWidget> form, std::string kind) {
    CatalogEngineClientPtr client = shell->catalogEngineClient ? shell->catalogEngineClient() : nullptr;
    if (!client || form.isNull()) co_return;
    const bool parts = kind == "part_category";
    CatalogRevisionOperations operations = catalogRevisionOperations(client, kind);
    const std::string prefix = parts ? "prt" : "svc";
    const std::string dialogTitle = parts ? "Категории запчастей" : "Категории услуг";
    const std::optional<CatalogDocument> published = co_await openCatalogPickerDialog(
        form, prefix, std::move(operations), dialogTitle, &shell->clock(), shellDebugLog(*shell));
    // Both facts are checked after the wait: the dialog may have closed without a published list,
    // and the shell may have gone away while it was open.
    if (!published || !shell->mounted()) co_return;
    applyCatalogUpdate(shell->workspace, shell->workspaceHooks, *published);
}

QCoro::Task<void> editServiceCategories(AppShellState* shell, QPointer<QWidget> form) {
    co_await editServiceCategoryCatalog(shell, std::move(form), "service_category");
}

QCoro::Task<void> editPartCategories(AppShellState* shell, QPointer<QWidget> form) {
    co_await editServiceCategoryCatalog(shell, std::move(form), "part_category");
}

// Worked out anew at each call from the workspace's services and the global category list, so the
// card's check and the list use the names as they stand then.
std::vector<std::string> workspaceServiceCategoryNames(AppShellRuntime& runtime) {
    const CatalogGlobals& globals = catalogGlobals();
    return serviceCategoryNames(runtime.state.lists.workspace.services, globals.serviceCategories,
                                globals.serviceCategoriesFromCatalog);
}

QCoro::Task<void> saveServiceCardEdit(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                      std::shared_ptr<ServiceCardState> card) {
    // One copy serves the check, the notice and the save, so edits made to the shared fields while
    // the save runs do not change what is stored.
    const ServiceCardFields fields = *card->fields;
    if (const std::optional<std::string> refusal =
            serviceCardRefusal(fields, workspaceServiceCategoryNames(*runtime))) {
        runtime->state.postStatus(*refusal);
        co_return;
    }
    // Read before the save, because resetServiceEditor clears the selected service and the notice
    // still has to tell an edit from a creation.
    const bool edited = fields.selected.has_value();
    std::function<QCoro::Task<void>()> action = [runtime, holder, card, fields, edited] {
        return saveAndReload(runtime, holder, card, fields, edited);
    };
    const std::optional<std::string> failureTitle = std::string(edited ? "Услуга не сохранена" : "Услуга не создана");
    co_await runtime->state.runExclusiveBusyAction(std::move(action), failureTitle);
}

// The shared card is emptied before the dialog opens, so a service selected earlier in the list
// does not turn the new card into an edit.
QCoro::Task<void> openNewServiceCard(AppShellRuntime* runtime, std::shared_ptr<RepairEditorRoadHolder> holder,
                                     std::shared_ptr<ServiceCardState> card, QPointer<QWidget> context) {
    runtime->state.applyChange([&] { resetServiceEditor(*card); });
    co_await showServiceCardDialog(context, cardInputs(runtime, std::move(holder), std::move(card)),
                                   QStringLiteral("Новая услуга"));
}

QCoro::Task<void> deleteServiceWithConfirmation(AppShellRuntime* runtime,
                                                std::shared_ptr<RepairEditorRoadHolder> holder,
                                                std::shared_ptr<ServiceCardState> card, QPointer<QWidget> context,
                                                ServiceRecord service) {
    CatalogCardDeletion deletion;
    deletion.sectionKey = "services";
    deletion.refusalTitle = "Услуга не удалена";
    deletion.refusalText = "У пользователя нет права «Удаление» в разделе «Услуги».";
    deletion.question = "Удалить услугу?";
    deletion.name = service.name;
    deletion.localId = service.id;
    deletion.localRef = service.local_ref;
    deletion.entityType = "services";
    deletion.cacheTable = "services_cache";
    // Compares at the moment it is called, not when the deletion was asked for: if the card has
    // moved on to another service by then, its fields stay.
    deletion.resetEditorShowingIt = [card, service] {
        if (card->fields->selected && isSameService(*card->fields->selected, service)) resetServiceEditor(*card);
    };
    deletion.doneText = "Услуга удалена локально, синхронизация поставлена в очередь";
    // The holder parameter lives in this coroutine's frame, which keeps the holder alive while the
    // deletion waits for the user's answer and works with the two stores.
    ShellRepairEditor& road = holder->road();
    co_await deleteCatalogCardWithConfirmation(runtime, std::move(context), &road.operationStore(),
                                               &road.mainDatabase(), std::move(deletion));
}

// Services, selection, category names and busy flag are read once here, so the result is a
// snapshot and has to be built again after a change. The callbacks start their coroutines without
// awaiting them.
ServicesListConfig servicesListConfigOf(AppShellRuntime& runtime, const std::shared_ptr<RepairEditorRoadHolder>& holder,
                                        const std::shared_ptr<ServiceCardState>& card, QPointer<QWidget> context) {
    AppShellRuntime* owner = &runtime;
    AppShellState* shell = &runtime.state;
    ServicesListConfig config;
    config.services = std::make_shared<const std::vector<ServiceRecord>>(shell->lists.workspace.services);
    config.selectedService = card->fields->selected;
    config.categoryNames = workspaceServiceCategoryNames(runtime);
    config.busy = shell->busy;
    config.select = [owner, card, context](const ServiceRecord& service) {
        selectServiceForEditing(owner, card, service);
        // The refresh replaces the config of the widget that is still inside this callback, so it
        // waits for the next turn of the event loop. With the view as the timer's context, the
        // call is dropped if the view is destroyed first.
        QTimer::singleShot(0, context.data(), [context] {
            if (!context.isNull()) refreshSectionScreen(context.data());
        });
    };
    config.open = [owner, holder, card, context](const ServiceRecord& service) {
        selectServiceForEditing(owner, card, service);
        static_cast<void>(
            showServiceCardDialog(context, cardInputs(owner, holder, card), QStringLiteral("Редактирование услуги")));
    };
    config.newService = [owner, holder, card, context] {
        static_cast<void>(openNewServiceCard(owner, holder, card, context));
    };
    config.deleteService = [owner, holder, card, context](const ServiceRecord& service) {
        static_cast<void>(deleteServiceWithConfirmation(owner, holder, card, context, service));
    };
    config.refresh = [shell] { static_cast<void>(reloadLocalWorkspaceData(shell)); };
    config.history = [holder, shell, context] {
        // The unsent local changes of services, in the section's own dialog.
        static_cast<void>(showRecordLocalChanges(context, holder->road().mainDatabase().location(), shell->backend,
                                                 "услуги", std::string(), std::string(), shell->clock().now()));
    };
    return config;
}

// The card, the holder and the view pointer are made once, outside the returned builder, so a
// screen built again continues with the same card fields. The opener for search hits is installed
// right away and works before any screen has been built.
SectionScreenBuilder serviceSectionScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* owner = &runtime;
    std::shared_ptr<RepairEditorRoadHolder> holder = repairEditorHolderOf(runtime);
    auto card = std::make_shared<ServiceCardState>();
    auto shownView = std::make_shared<ShownServicesView>();
    runtime.foundServiceEditor = [owner, holder, card, shownView](FoundRecord record) {
        return openFoundService(owner, holder, card, shownView, std::move(record));
    };
    return [owner, holder, card, shownView](const WindowsSectionFrame&) -> QWidget* {
        UiPreferenceStore* preferences = owner->session.preferences;
        // No screen is built while a needed service is absent. The transport is among them because
        // the editor's main database, used by deletion and history, is reached through it.
        if (preferences == nullptr || !owner->services.listReader.isSet() || !owner->services.syncTransport.isSet())
            return nullptr;
        auto* view = new ServiceCatalogScreen(*preferences, owner->state.clock());
        QPointer<QWidget> context(view);
        shownView->view = context;
        const auto configOf = [owner, holder, card, context] {
            return servicesListConfigOf(*owner, holder, card, context);
        };
        view->setConfig(configOf());
        QPointer<ServiceCatalogScreen> shown(view);
        // The first config is set directly; later refreshes call configOf again, which takes a new
        // snapshot. The guarded pointer turns a refresh after the view's destruction into nothing.
        setSectionScreenRefresh(view, [shown, configOf] {
            if (!shown.isNull()) shown->setConfig(configOf());
        });
        return view;
    };
}

}  // namespace nurv
