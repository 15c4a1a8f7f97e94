/*
 * Connects the clients section and the client card to the shell's state, services and dialogs, and
 * answers the shell calls that the client flows make while they create, edit, delete or photograph
 * a client. The section state holds the search, the selection, the editor inputs and the passport
 * capture. Actions change it first and then redraw the section through sectionRefresh_ and the
 * open card through its rebuild. Saves and debts run inside the runtime's exclusive busy action,
 * and the busy flag is followed so that both views are redrawn when it moves. After a co_await the
 * code checks that the shell is still mounted, or that a dialog's window still exists, before it
 * goes on to use them.
 */
#include "clients/screens/section/shell_client_cards.h"

#include "cache/legacy/legacy_clients_cache.h"
#include "cache/lists/cached_booking_lists.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "clients/blacklist/client_deletion.h"
#include "clients/debts/client_debt_creation.h"
#include "clients/flow/client_creation_flow.h"
#include "clients/flow/client_photo_flows.h"
#include "clients/identity/client_identity_service.h"
#include "clients/legacy/legacy_client_writer.h"
#include "clients/photos/client_photo_queue_reads.h"
#include "clients/records/client_duplicate_phone.h"
#include "clients/records/client_phone_rules.h"
#include "clients/records/found_client_lookup.h"
#include "clients/scanning/sane_passport_scanner.h"
#include "clients/screens/client_blacklist_reason_dialog.h"
#include "clients/screens/client_creation_failed_dialog.h"
#include "clients/screens/common/client_question_dialog.h"
#include "clients/screens/referral/referral_source_catalog.h"
#include "clients/screens/section/client_card_server_photos.h"
#include "clients/screens/section/client_history.h"
#include "clients/screens/section/client_section_views.h"
#include "clients/screens/section/passport_image_picker.h"
#include "clients/section/clients_missing_passport.h"
#include "commands/shellhooks/signed_in_administrator.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/errors/person_error_text.h"
#include "core/files/app_data_directory.h"
#include "core/photos/photo_store.h"
#include "core/update/run_taskkill.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "rentals/screens/submission/submit_new_rental.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/search/client_search_filter.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/shown_shell_window.h"
#include "shell/state/workspace_reload.h"
#include "ui/deferred_image.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/dialogs/system_open_file_dialog.h"
#include "ui/user_view_preference.h"

#include <QApplication>
#include <QTimer>

#include <exception>
#include <utility>

namespace nurv {

namespace {

// A card just asked for on a saved client has no access at the server yet:
// the activation issues the client's code at once instead of reading the
// status of a card the server has never seen.
Json clubCardNotYetIssued() { return Json{{"status", "missing"}}; }

// Keys under which the search text and the sort order are kept in the user's view preferences.
// Saving and restoring share them, so a renamed key makes the stored value unreachable.
constexpr char kSearchPreference[] = "clients.search";
constexpr char kSortKeyPreference[] = "clients.sort.key";
constexpr char kSortAscPreference[] = "clients.sort.asc";
// Sixty seconds in microseconds, the unit of microsSinceEpoch(), with which it is compared.
constexpr std::int64_t kPassportRefreshMicros = 60000000;

// One runner for the whole process, made at the first call and deliberately not deleted, so it
// outlives each scanner built over it, even during the destruction of static objects at exit.
QtProgramRunner& scannerRunner() {
    static QtProgramRunner* runner = new QtProgramRunner();
    return *runner;
}

}  // namespace

// The order of the steps matters: the operation store has to exist before the identity service
// that takes a reference to it, and the platform scanner before the decorator that wraps it. The
// hook on requestRebuild comes last, when the members it leads to are set up.
ShellClientCards::ShellClientCards(AppShellRuntime& runtime, PassportScannerDecorator decorateScanner)
    : runtime_(runtime) {
    AppShellState* state = &runtime_.state;
    MainDatabase& database = runtime_.services.syncTransport.get().database();
    store_ = shellBusinessOperationStore(runtime_);
    identity_ = std::make_unique<ClientIdentityService>(*store_);
    legacyWriter_ = std::make_unique<LegacyClientWriter>(database, state->clock());
    scanner_ = makePlatformPassportScanner(scannerRunner(), state->clock(), appDataDirectory(database.location()));
    // The decorator gets a reference to the platform scanner, not ownership. scanner_ therefore
    // stays a member beside the decorated one, and passportScanner() prefers the decorated one
    // when there is one.
    if (decorateScanner) decoratedScanner_ = decorateScanner(*scanner_);
    // The picker gets a function instead of a widget, so the window is looked up when it is
    // needed: the card opened later, or the form now on screen, and not whatever was there at
    // construction.
    picker_ = std::make_unique<QtPassportImagePicker>([this] { return dialogContext(); }, state->clock(),
                                                      appDataDirectory(database.location()));
    // The organisation's referral source catalogue of the signed-in user;
    // administrators edit it in the catalogue editor over the section.
    AppShellRuntime* shellRuntime = &runtime_;
    // The hooks look up the catalogue client and the administrator's right at each call, so a
    // change of server or user after construction is followed without building them again.
    referralCatalog = referralSourceCatalogHooks(
        [shellRuntime] { return shellRuntime->catalogEngine.catalogEngineClientForCurrentServer(); },
        [] { return isSignedInAdministrator(); },
        [this, state](std::string prefix, CatalogRevisionOperations operations, std::string title) {
            return openCatalogPickerDialog(dialogContext(), std::move(prefix), std::move(operations), std::move(title),
                                           &state->clock(), shellDebugLog(*state));
        });
    // The card and the list disable their controls while a guarded action
    // runs: both are redrawn after the change that moved the busy flag.
    std::function<void(const std::function<void()>&)> previous = state->requestRebuild;
    // Wraps the rebuild request that was there before instead of replacing it. The earlier handler
    // is copied into the lambda because the member it came from is overwritten by this very
    // assignment.
    state->requestRebuild = [this, previous](const std::function<void()>& change) {
        if (previous) {
            previous(change);
        } else if (change) {
            // With no earlier handler the change still has to be carried out here, or the state
            // update passed in would be lost.
            change();
        }
        // Runs after the change, since the change itself may set or clear the busy flag that is
        // compared here.
        followBusyFlag();
    };
}

// Redraws only when the flag differs from the one last shown. When an action starts, busy goes
// from false to true and both views are redrawn; further rebuild requests during the action find
// true equal to true and return at once.
void ShellClientCards::followBusyFlag() {
    const bool busy = runtime_.state.busy;
    if (busy == shownBusy_) return;
    // Stored before the redraw, so that a rebuild request raised by the redraw itself finds the
    // flags equal and does not come round again.
    shownBusy_ = busy;
    if (sectionRefresh_) sectionRefresh_();
    if (cardDialog_.isNull()) return;
    QPointer<ActionDialog> dialog = cardDialog_;
    // The card is rebuilt from the event loop, not in the middle of the change under way, which
    // may come from one of the card's own controls. With the dialog as the timer's context, Qt
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, dialog.data(), [dialog] {
        if (!dialog.isNull()) dialog->rebuild();
    });
}

// Defaulted here, where the includes give the full types of the services that it destroys.
ShellClientCards::~ShellClientCards() = default;

PhotoStore& ShellClientCards::photoStore() { return runtime_.services.photoStore.get(); }

// Made at the first request and then shared, so a rebuilt card gets the same cache and the images
// it already holds.
std::shared_ptr<DeferredImageCache> ShellClientCards::cardPhotoImages() {
    if (!cardPhotoImages_) cardPhotoImages_ = std::make_shared<DeferredImageCache>();
    return cardPhotoImages_;
}

// The window over which the next dialog opens, innermost first: the form that asked for a new
// client, then the open client card, then the section. The result may still be null, so callers
// that need a window test it.
QPointer<QWidget> ShellClientCards::dialogContext() const {
    if (!formContext_.isNull()) return formContext_;
    if (!cardDialog_.isNull()) return QPointer<QWidget>(cardDialog_.data());
    return context_;
}

void ShellClientCards::changed() {
    AppShellState* state = &runtime_.state;
    // The change is empty because the callers have already altered the state; what is wanted here
    // is the shell's reaction to a change. The section is then redrawn through its own callback.
    state->applyChange([] {});
    if (sectionRefresh_) sectionRefresh_();
}

// --- the section's operations ---

void ShellClientCards::applyClientListSearch() {
    if (!runtime_.state.busy) filterShownClients();
}

// Filters a shared snapshot of the loaded clients and copies the matches into the section. The
// snapshot is renewed here only when the number of clients differs: if one of 200 clients is
// renamed, the size is still 200 and the old snapshot stays. Code that replaces or edits the list
// must therefore call refreshShownClients() instead.
void ShellClientCards::filterShownClients() {
    const std::vector<ClientRecord>& all = loadedClients();
    if (!indexed_ || indexed_->size() != all.size()) indexed_ = std::make_shared<const std::vector<ClientRecord>>(all);
    const ClientListFilterResult result = filter_.filterShellClientList(section_.searchText, indexed_);
    section_.shown.clear();
    section_.shown.reserve(result.shown.size());
    for (const ClientRecord* client : result.shown) section_.shown.push_back(*client);
    lastSearchNotice_ = result.statusMessage;
    // The selection is a copy, so it is refreshed from the loaded list even when the search hides
    // that client. A selected client that is not in the list keeps the copy it had.
    if (section_.selected) {
        for (const ClientRecord& client : all)
            if (isSameClient(client, *section_.selected)) section_.selected = client;
    }
}

void ShellClientCards::refreshShownClients() {
    // Takes a new snapshot unconditionally, which also covers edits that leave the number of
    // clients the same.
    indexed_ = std::make_shared<const std::vector<ClientRecord>>(loadedClients());
    filterShownClients();
}

// While an action runs the new text is dropped before it is stored, so the saved preference, the
// search text and the list shown stay in step.
void ShellClientCards::setSearchText(const std::string& text, bool announce) {
    if (runtime_.state.busy) return;
    section_.searchText = text;
    saveClientsListPreferences();
    applyClientListSearch();
    // The notice was set by the filtering just done, so it describes the new text. It must not be
    // moved before the search.
    if (announce) showStatusNotice(lastSearchNotice_);
}

void ShellClientCards::setClientsPassportMissingFilter(bool on) {
    if (on) {
        // The filter counts as on before the answer has come. loadClientsMissingPassport()
        // switches it off again if the request fails and no earlier list exists.
        section_.passportFilterOn = true;
        showStatusNotice("Получаю список клиентов со сканом без паспорта…");
        // The task is started and not awaited: it runs up to its first suspension now and finishes
        // later from the event loop.
        static_cast<void>(loadClientsMissingPassport(false));
        return;
    }
    // Raising the generation makes a request still under way out of date, so its late answer
    // cannot change the section after the filter was switched off. The ids already received are
    // kept for the next time.
    ++section_.passportGeneration;
    section_.passportFilterOn = false;
    showStatusNotice("Показаны все клиенты");
}

// Each request takes the next generation and is valid only while that number is current. If
// request 4 is waiting and request 5 starts, the answer to 4 is dropped whatever the order of
// arrival. With quiet set, a success shows no notice and a failure goes only to the debug log.
QCoro::Task<void> ShellClientCards::loadClientsMissingPassport(bool quiet) {
    const std::int64_t generation = ++section_.passportGeneration;
    // Noted at the start and not on success, so a failed request also holds back the next
    // automatic one for the full interval.
    section_.passportRequestedAt = runtime_.state.clock().now();
    AppShellRuntime* runtime = &runtime_;
    std::optional<std::set<std::string>> ids;
    std::string failure;
    try {
        co_await runtime->sync.ensureSyncDeviceRegistration();
        const std::optional<DeviceSession> device = runtime->services.authSessions.get().loadDeviceSession();
        if (!device) throw StateError("Устройство не зарегистрировано.");
        ids =
            co_await fetchClientsMissingPassport(runtime->services.mainApi.get(), device->deviceId, device->deviceKey);
    } catch (const std::exception& error) {
        // Only the text is kept here; the failure is dealt with after the try block, where the
        // absent ids mark it.
        failure = personErrorText(error);
    }
    if (!ids) {
        appendDebugLog("clients:passport_missing_list_failed error=" + failure);
        if (!isShellMounted() || generation != section_.passportGeneration || quiet) co_return;
        const bool earlier = section_.passportIds.has_value();
        // The filter stays on only if an earlier list can still be shown. Without one there is
        // nothing to filter by, so it goes back to all clients.
        section_.passportFilterOn = earlier;
        showStatusNotice(earlier ? "Не удалось обновить список клиентов со сканом без паспорта, показан прежний. "
                                   "Проверьте связь с сервером."
                                 : "Не удалось получить список клиентов со сканом без паспорта. Проверьте связь с "
                                   "сервером.");
        changed();
        co_return;
    }
    // Checked again after the awaits: meanwhile the shell may have closed, the filter may have
    // been switched off or a newer request started.
    if (!isShellMounted() || generation != section_.passportGeneration) co_return;
    section_.passportIds = std::move(ids);
    // The list shown follows the answer, asked for quietly or not.
    changed();
    if (quiet) co_return;
    showStatusNotice("Скан есть, паспорт не заполнен: " +
                     std::to_string(filterClientsMissingPassport(loadedClients(), section_.passportIds).size()));
}

// Asks again quietly once the last request is at least a minute old. After 45 seconds the
// difference is 45000000, below the limit, and nothing happens; at exactly 60 seconds it is no
// longer below and a new request starts. With no request time noted it asks at once.
void ShellClientCards::refreshClientsMissingPassportIfStale() {
    if (!section_.passportFilterOn) return;
    const Instant now = runtime_.state.clock().now();
    if (section_.passportRequestedAt &&
        now.microsSinceEpoch() - section_.passportRequestedAt->microsSinceEpoch() < kPassportRefreshMicros)
        return;
    static_cast<void>(loadClientsMissingPassport(true));
}

void ShellClientCards::saveClientsListPreferences() {
    UiPreferenceStore* preferences = runtime_.session.preferences;
    if (preferences == nullptr) return;
    saveUserViewPreference(*preferences, kSearchPreference, section_.searchText);
    saveUserViewPreference(*preferences, kSortKeyPreference, section_.sort.key);
    saveUserViewPreference(*preferences, kSortAscPreference, section_.sort.ascending ? "true" : "false");
}

// Works once for each object. The flag is set first, so later calls cannot overwrite a search or a
// sort order that the user has changed since.
void ShellClientCards::restoreClientsListPreferences() {
    if (section_.preferencesRestored) return;
    section_.preferencesRestored = true;
    UiPreferenceStore* preferences = runtime_.session.preferences;
    if (preferences != nullptr) {
        section_.searchText = preferences->readUserViewPreference(kSearchPreference).value_or(std::string());
        if (std::optional<std::string> key = preferences->readUserViewPreference(kSortKeyPreference))
            section_.sort.key = *key;
        // Only the stored word "false" gives a descending sort. A missing preference compares as
        // different from it and so means ascending.
        section_.sort.ascending =
            preferences->readUserViewPreference(kSortAscPreference) != std::optional<std::string>("false");
    }
    refreshShownClients();
}

// Selection and editor inputs are both set before anything is redrawn, so the section and the card
// show the same client. The server photos are fetched by a task that is not awaited, and the card
// does not wait for them.
void ShellClientCards::selectClientAndLoadPhotos(const ClientRecord& client) {
    section_.selected = client;
    section_.editor = clientEditorInputsOf(client);
    showStatusNotice("Выбран клиент: " + clientDisplayName(client));
    if (sectionRefresh_) sectionRefresh_();
    refreshOpenClientDialog();
    static_cast<void>(mirrorClientServerPhotos(this, client));
}

// The client is taken by value because a coroutine goes on after its caller's full expression has
// ended; a reference into the client list could dangle once the list is replaced.
QCoro::Task<void> ShellClientCards::openClientEditor(ClientRecord client) {
    selectClientAndLoadPhotos(client);
    co_await openClientDialog("Редактирование клиента");
}

QCoro::Task<void> ShellClientCards::startNewClientInOpenCard() {
    // The source is asked for before the editor is emptied, so cancelling the question leaves the
    // client now in the card untouched.
    const std::optional<std::string> source = co_await pickReferralSource();
    if (!source || !isShellMounted()) co_return;
    prepareNewClientEditor(*source);
    refreshOpenClientDialog();
}

// Saves under the busy guard, then activates the club card outside it. needsCard lives in this
// coroutine's frame and is filled through a pointer; that holds because the guarded action is
// awaited here before the value is read.
QCoro::Task<void> ShellClientCards::startClientEditorSave() {
    std::optional<ClientRecord> needsCard;
    ShellClientCards* self = this;
    std::optional<ClientRecord>* out = &needsCard;
    std::function<QCoro::Task<void>()> save = [self, out] { return saveInto(self, out); };
    co_await runtime_.state.runExclusiveBusyAction(std::move(save));
    refreshOpenClientDialog();
    // Ends here when the save asked for no card, which includes a save that did not get as far as
    // filling needsCard, or when no activation hook is installed.
    if (!needsCard || !isShellMounted() || !runtime_.clubCardActivation) co_return;
    try {
        std::optional<ClientRecord> updated = co_await runtime_.clubCardActivation(*needsCard, clubCardNotYetIssued());
        if (updated) selectClientAndLoadPhotos(*updated);
    } catch (const std::exception& error) {
        appendDebugLog("club_card:profile_setup_deferred client_id=" +
                       needsCard->local_client_id.value_or(std::to_string(needsCard->id)) + " " + error.what());
        // The client is already saved at this point, so a failed activation does not undo it: the
        // saved record is selected again and the notice says what is still outstanding.
        selectClientAndLoadPhotos(*needsCard);
        showStatusNotice("Клубная карта сохранена локально. QR и соглашение ещё не выданы сервером.");
    }
}

QCoro::Task<void> ShellClientCards::openAddClientDebt(ClientRecord client) {
    // Asked before any data is read or any dialog opened, so other users get the refusal at once.
    if (!isAdministrator()) {
        co_await showOperationError(kClientDebtNotAddedTitle, kClientDebtAdministratorsOnly);
        co_return;
    }
    std::vector<RentalRecord> rentals = runtime_.state.lists.workspace.rentalList;
    std::vector<InventoryItemRecord> bikes = runtime_.state.lists.workspace.bikes;
    // The workspace lists serve as a fallback. With the next backend they are replaced by the full
    // lists from the cache, each one only after its own read has succeeded; both reads share one
    // memo.
    if (backendKind() == BackendKind::next) {
        try {
            const EntityCacheListReader& reader = runtime_.services.listReader.get();
            EntityQueryMemo memo = reader.newMemo();
            rentals = listCachedRentalsWithItems(reader, std::nullopt, &memo);
            bikes = reader.listCachedBikes(std::nullopt, &memo);
        } catch (const std::exception& error) {
            appendDebugLog(std::string("client_debt:history_load_skipped error=") + error.what());
        }
    }
    const std::vector<InventoryItemRecord> choices = clientDebtInventoryChoices(client, rentals, bikes);
    const std::optional<ClientDebtDialogAnswer> answer =
        co_await buildClientDebtDialog(dialogContext(), client, choices);
    if (!answer || !isShellMounted()) co_return;
    // The point is settled in this order: the chosen bike's point, then the current point, then
    // the first one in the user's scope. A debt for a bike at point B goes to B even while A is
    // open; if the bike's point name is not found, A stays.
    const ShellPointScope scope = runtime_.state.pointScope();
    std::optional<RentalPoint> point = currentScopedPoint(scope);
    if (!point) point = firstPointInUserScope(scope);
    if (answer->inventory) {
        if (std::optional<RentalPoint> ofBike = findRentalPointByName(scope, answer->inventory->point_name))
            point = ofBike;
    }
    if (!point) {
        co_await showOperationError(kClientDebtNotAddedTitle, "Выберите точку для долга клиента.");
        co_return;
    }
    const RentalPoint chosen = *point;
    std::vector<EmployeeRecord> candidates = responsibleEmployeeCandidates(runtime_.state.employees, chosen, false);
    // The employee is asked for last, because the candidates depend on the point chosen above.
    const std::optional<EmployeeRecord> picked = co_await showResponsibleEmployeePickerDialog(
        QPointer<QWidget>(dialogContext()), std::string(kClientDebtResponsibleTitle), chosen, std::move(candidates));
    if (!picked || !isShellMounted()) co_return;
    const EmployeeRecord employee = *picked;
    ShellClientCards* self = this;
    const ClientDebtDialogAnswer typed = *answer;
    // The lambda holds copies of what was typed and chosen, and the static coroutine takes its own
    // copies as parameters, so the submission does not depend on how long the lambda lives.
    std::function<QCoro::Task<void>()> submit = [self, typed, client, employee, chosen] {
        return submitClientDebt(self, typed, client, employee, chosen);
    };
    co_await runtime_.state.runExclusiveBusyAction(std::move(submit), std::string(kClientDebtNotAddedTitle));
    refreshOpenClientDialog();
}

QCoro::Task<void> ShellClientCards::submitClientDebt(ShellClientCards* self, ClientDebtDialogAnswer typed,
                                                     ClientRecord client, EmployeeRecord employee, RentalPoint point) {
    const ClientDebtForm form = readClientDebtForm(typed.amountText, typed.reasonText, client);
    ClientDebtInputs inputs;
    // Kept in a named local because inputs.login points into it; the pointer has to stay valid
    // until createClientDebt() has returned.
    const std::optional<LoginRecord> login = self->runtime_.state.loginRecord();
    inputs.login = login ? &*login : nullptr;
    inputs.clientId = form.clientId;
    inputs.employee = employee;
    if (typed.inventory) inputs.inventoryId = typed.inventory->local_ref;
    inputs.point = point;
    inputs.amount = form.amount;
    inputs.reason = form.reason;
    createClientDebt(*self->store_, inputs);
    // The debt is stored first and the workspace then read anew, so the notice appears when the
    // lists can already show the debt. If storing throws, neither the reload nor the notice
    // happens.
    co_await nurv::reloadWorkspaceData(&self->runtime_.state);
    self->showStatusNotice(clientDebtAddedNotice(form.amount));
}

// Saves the editor and then decides whether a held passport picture or a running scan belongs to
// the client just saved. It is static and takes self, as it runs as an action handed to the busy
// guard.
QCoro::Task<void> ShellClientCards::saveInto(ShellClientCards* self, std::optional<ClientRecord>* needsCard) {
    const PassportCaptureState& held = self->section_.capture;
    // Worked out before the save, because the save may set the selection. Only a card without a
    // selected client, with a picture or a scan at hand, has something to pass on.
    const bool handsOver = !self->section_.selected.has_value() && (held.capturedPicture || held.pendingScan);
    std::vector<ClientRecord> before;
    // The list is copied, not referenced: the save may replace the loaded clients, and the
    // comparison below needs them as they were before.
    if (handsOver) before = self->loadedClients();
    *needsCard = co_await saveClientFromEditor(*self);
    if (!handsOver || !self->section_.selected) co_return;
    // A new client was saved (not a known one opened for its phone): its
    // passport picture, or the scan still running, goes to it.
    const ClientRecord saved = *self->section_.selected;
    // If the saved record was already among the earlier clients, an existing client was opened
    // instead of a new one made. The capture then stays in the section and is not attached here.
    for (const ClientRecord& known : before)
        if (isSameClient(known, saved)) co_return;
    // Takes the capture out and leaves an empty one behind, so the next new client cannot inherit
    // this picture or scan.
    PassportCaptureState capture = std::exchange(self->section_.capture, PassportCaptureState{});
    std::optional<QCoro::Task<std::optional<std::string>>> scan;
    if (capture.pendingScan) scan = capture.pendingScan->wait();
    // Not awaited: the save and its busy state can end while the scan goes on, and the task is
    // held by keepInBackground() meanwhile.
    self->keepInBackground(
        attachNewClientPhotoOrScan(*self, saved, std::move(scan), std::move(capture.capturedPicture)));
}

QCoro::Task<void> ShellClientCards::showClientsLocalChanges() {
    MainDatabase& database = mainDatabase();
    co_await showRecordLocalChanges(dialogContext(), database.location(), backendKind(), "клиенты", std::string(),
                                    "clients", runtime_.state.clock().now());
}

// Creates a client on behalf of another form. While it runs, dialogContext() returns the form's
// widget, so the questions and errors of the flow open over that form and not over the clients
// section.
QCoro::Task<std::optional<CreatedFormClient>> ShellClientCards::createClientForForm(QPointer<QWidget> context,
                                                                                    std::string formPointId) {
    formContext_ = context;
    std::optional<CreatedFormClient> created;
    try {
        created = co_await createClientFromSearch(*this, std::move(formPointId));
    } catch (...) {
        // The context is cleared on the failing path as well; otherwise later dialogs of the
        // section would still open over this form.
        formContext_.clear();
        throw;
    }
    formContext_.clear();
    co_return created;
}

// Turns a search hit into a loaded record and opens it. The key names the backend: a hit with id
// 42 of the current backend gives "client:next:42", any other "client:legacy:42".
QCoro::Task<void> ShellClientCards::openFoundClient(std::string recordId, bool fromCurrentBackend) {
    FoundClientSources sources;
    sources.loaded = &loadedClients();
    sources.shown = &visibleClients();
    sources.currentBackend = backendKind() == BackendKind::next;
    // The cached and legacy clients are passed as functions, which leaves it to the lookup whether
    // these full lists are read at all.
    sources.cachedClients = [this] { return listCachedClients(entityCache(), runtime_.state.clock()); };
    sources.legacyClients = [this] { return runtime_.services.legacyClients.get().listAllLegacyClients(); };
    const std::string key = std::string("client:") + (fromCurrentBackend ? "next" : "legacy") + ":" + recordId;
    const std::optional<ClientRecord> client = resolveFoundClient(key, sources);
    // The lookup comes before the section is opened, so a client that has gone leaves the user
    // where they were.
    if (!client) throw StateError("Клиент больше не найден в локальных данных.");
    co_await openSection(&runtime_.state, AppSection::clients);
    co_await openClientEditor(*client);
}

std::vector<ClientPhotoOutboxRow> ShellClientCards::clientPhotoRows(const ClientRecord& client) const {
    // From the table: the workspace's queue holds only the newest rows of
    // all clients, which may leave this client's photos out.
    try {
        return photoReads_.of(runtime_.services.syncTransport.get().database().open(), client.id);
    } catch (const std::exception& error) {
        runtime_.state.appendDebugLog(std::string("client_photo:own_rows_read_failed client_id=") +
                                      std::to_string(client.id) + " error=" + error.what());
    }
    // Reached only when reading the table failed; the rows then come from the workspace's queue,
    // which may be incomplete but still lets the card be drawn.
    return queuedClientPhotoRows(client);
}

std::vector<ClientPhotoOutboxRow> ShellClientCards::queuedClientPhotoRows(const ClientRecord& client) const {
    std::vector<ClientPhotoOutboxRow> rows;
    for (const ClientPhotoOutboxRow& row : runtime_.state.lists.workspace.clientPhotoQueue)
        if (row.client_id == client.id) rows.push_back(row);
    return rows;
}

// Starts from the workspace lists and, with the next backend, replaces them by full reads from the
// cache. If a read throws, the lists replaced so far are kept and the rest stay as the workspace
// had them. Debts are filled only from the cache, so the other backend returns none.
ClientHistorySources ShellClientCards::historySourcesOf(const ClientRecord& client) {
    ClientHistorySources sources;
    const WorkspaceLists& lists = runtime_.state.lists.workspace;
    sources.rentals = lists.rentalList;
    sources.repairs = lists.repairs;
    sources.inventory = lists.bikes;
    if (backendKind() != BackendKind::next) return sources;
    try {
        const EntityCacheListReader& reader = runtime_.services.listReader.get();
        EntityQueryMemo memo = reader.newMemo();
        sources.rentals = listCachedRentalsWithItems(reader, std::nullopt, &memo);
        sources.inventory = reader.listCachedBikes(std::nullopt, &memo);
        sources.repairs = listCachedRepairs(reader, std::nullopt, &memo);
        // Debts are looked up by the local client id. A client whose id is missing or blank skips
        // the query and gets an empty debt list.
        const std::string entity = trimText(client.local_client_id.value_or(std::string()));
        if (!entity.empty())
            sources.debts = listCachedClientDebts(entityCache(), runtime_.state.clock(), entity, false, &memo);
    } catch (const std::exception& error) {
        appendDebugLog(std::string("client_history:local_full_load_skipped error=") + error.what());
    }
    return sources;
}

bool ShellClientCards::busy() const { return runtime_.state.busy; }

bool ShellClientCards::canBlacklist() const { return backendKind() == BackendKind::next && isAdministrator(); }

// --- ClientPhotoShell ---

BackendKind ShellClientCards::backendKind() const { return runtime_.state.backend; }

MainDatabase& ShellClientCards::mainDatabase() { return runtime_.services.syncTransport.get().database(); }

const Clock& ShellClientCards::clock() const { return runtime_.state.clock(); }

bool ShellClientCards::isShellMounted() const { return runtime_.state.mounted(); }

void ShellClientCards::showStatusNotice(const std::string& text) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &text] { state->postStatus(text); });
}

void ShellClientCards::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

void ShellClientCards::markPassportScanRunning(std::int64_t clientId, bool running) {
    if (running) {
        scanning_.insert(clientId);
    } else {
        scanning_.erase(clientId);
    }
}

// The editor takes the flag first and regardless of the hook. The hook may answer with a reason,
// which is shown as a notice; no answer means that nothing is said.
void ShellClientCards::setClubCardFlag(bool on) {
    section_.editor.clubCard = on;
    if (!runtime_.rentalPriceForClubCard) return;
    if (const std::optional<std::string> reason = runtime_.rentalPriceForClubCard(section_.selected, on))
        showStatusNotice(*reason);
}

void ShellClientCards::refreshOpenClientDialog() {
    if (!cardDialog_.isNull()) cardDialog_->rebuild();
}

// Reads only the photo queue anew, not the clients, and renews the pending count with it, so that
// the counter and the card agree after a photo was queued or sent.
void ShellClientCards::reloadClientPhotoQueue() {
    runtime_.state.lists.workspace.clientPhotoQueue = runtime_.lists.listClientPhotoOutbox();
    refreshPendingClientCount();
    refreshOpenClientDialog();
}

QCoro::Task<void> ShellClientCards::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                           std::string title) {
    // Built before the co_await: GCC 12 loses an optional made from a
    // conditional inside the awaited expression (the title arrived empty).
    std::optional<std::string> errorTitle;
    // An empty title is passed on as no title, which differs from a title with no text.
    if (!title.empty()) errorTitle = std::move(title);
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(errorTitle));
}

QCoro::Task<std::optional<std::string>> ShellClientCards::pickClientImageFile() {
    const QString path = chooseFileToOpen(dialogContext().data(), QStringLiteral("Фото клиента"),
                                          QStringLiteral("Изображения (*.jpg *.jpeg *.png)"));
    // An empty path means the file dialog was closed without a choice, and is returned as no file.
    if (path.isEmpty()) co_return std::nullopt;
    co_return path.toStdString();
}

// The first that exists wins: the device set by usePassportDevices(), then the decorated scanner,
// then the platform one.
PassportScanner& ShellClientCards::passportScanner() {
    if (scannerInUse_ != nullptr) return *scannerInUse_;
    if (decoratedScanner_) return *decoratedScanner_;
    return *scanner_;
}

PassportImagePicker& ShellClientCards::passportImagePicker() {
    return pickerInUse_ != nullptr ? *pickerInUse_ : *picker_;
}

// Puts other devices in place of the section's own. The pointers are not owned, so the caller must
// keep the objects alive until it replaces them; null brings back the section's own picker or
// scanner.
void ShellClientCards::usePassportDevices(PassportImagePicker* picker, PassportScanner* scanner) {
    pickerInUse_ = picker;
    scannerInUse_ = scanner;
}

// --- ClientCreationShell ---

const std::vector<ClientRecord>& ShellClientCards::loadedClients() const { return runtime_.state.lists.clients; }

void ShellClientCards::storeLoadedClients(std::vector<ClientRecord> clients) {
    runtime_.state.lists.clients = std::move(clients);
    // The full refresh is needed here: a new list of the same length would pass the size check in
    // filterShownClients() and leave the old clients on screen.
    refreshShownClients();
    changed();
}

// The lists are replaced first, and what is derived from them follows: the search snapshot, the
// pending count and the passport filter. The redraws come last, so they see the finished state.
// With the next backend the clients are read from the local cache without waiting; otherwise the
// workspace reload is awaited.
QCoro::Task<void> ShellClientCards::reloadClientLists() {
    if (backendKind() == BackendKind::next) {
        const EntityCacheListReader& reader = runtime_.services.listReader.get();
        runtime_.state.lists.clients = listCachedClients(reader.store(), runtime_.state.clock());
        runtime_.state.lists.workspace.clientPhotoQueue = runtime_.lists.listClientPhotoOutbox();
    } else {
        co_await reloadLocalWorkspaceData(&runtime_.state);
    }
    refreshShownClients();
    refreshPendingClientCount();
    refreshClientsMissingPassportIfStale();
    changed();
    refreshOpenClientDialog();
}

void ShellClientCards::refreshPendingClientCount() {
    runtime_.state.pendingOperationsCount = runtime_.lists.countPendingDeliveries();
}

ClientIdentityService& ShellClientCards::clientIdentityService() { return *identity_; }

EntityCacheStore& ShellClientCards::entityCache() { return runtime_.services.entityCache.get(); }

LegacyClientWriter& ShellClientCards::legacyClientWriter() { return *legacyWriter_; }

std::string ShellClientCards::legacyDeviceId() { return runtime_.state.legacyDeviceId; }

// Gathers where and by whom a client is created. The point given by the form comes first, then the
// current point, then the first in the user's scope. An unknown form point falls through to the
// next choice, and with no point at all the id and name stay empty.
ClientCreationScope ShellClientCards::clientCreationScope(const std::string& formPointId) {
    const ShellPointScope scope = runtime_.state.pointScope();
    std::optional<RentalPoint> point;
    if (!trimText(formPointId).empty()) {
        for (const RentalPoint& candidate : runtime_.state.points)
            if (candidate.external_id.value_or(std::string()) == formPointId) point = candidate;
    }
    if (!point) point = currentScopedPoint(scope);
    if (!point) point = firstPointInUserScope(scope);
    ClientCreationScope result;
    if (point) {
        result.pointId = point->external_id.value_or(std::string());
        result.pointName = point->name;
    }
    if (const EmployeeRecord* employee = findEmployeeForCurrentUser(scope))
        result.employeeServerId = employee->local_ref.value_or(std::string());
    // Covers both cases without a usable id: no employee found for the user, and an employee
    // record that has no local_ref.
    if (result.employeeServerId.empty()) result.employeeServerId = runtime_.state.sessionEmployeeText;
    result.administrator = isAdministrator();
    return result;
}

QCoro::Task<std::optional<std::string>> ShellClientCards::pickReferralSource() {
    UiPreferenceStore* preferences = runtime_.session.preferences;
    std::optional<std::string> local;
    if (preferences != nullptr) local = preferences->value(kReferralSourceOptionsPreference);
    // The hooks are copied and the window noted before the wait, so the coroutine does not depend
    // on members that may change while the options load.
    const ReferralSourceCatalogHooks hooks = referralCatalog;
    QPointer<QWidget> context = dialogContext();
    const ReferralSourceOptions options = co_await loadReferralSourceOptions(hooks, local);
    // A window that has closed during the loading gives the same answer as a cancelled choice, so
    // callers need to handle only one case.
    if (context.isNull() || !isShellMounted()) co_return std::nullopt;
    co_return co_await openReferralSourceDialog(context, options, referralSourceListEditable(options, hooks),
                                                hooks.editCatalog);
}

QCoro::Task<std::optional<NewClientData>> ShellClientCards::openNewClientDialog(std::string referralSource) {
    NewClientFormInputs inputs;
    // The clients shown stand in when the loaded list is empty, so that the form still has known
    // clients to compare with.
    inputs.knownClients = loadedClients().empty() ? visibleClients() : loadedClients();
    inputs.referralSource = std::move(referralSource);
    inputs.promotionsEnabled = rentalPromotionsEnabled();
    inputs.passportScanRequired = runtime_.state.workspace.workflowSettings.passportScanRequired;
    inputs.picker = &passportImagePicker();
    inputs.scanner = &passportScanner();
    inputs.log = shellDebugLog(runtime_.state);
    std::optional<NewClientFormResult> form = co_await runNewClientForm(dialogContext(), std::move(inputs));
    if (!form) co_return std::nullopt;
    // The form may close while its scan is still running. The wait for it is handed on as a task
    // inside the result, so the client can be created without waiting for the scan.
    std::optional<QCoro::Task<std::optional<std::string>>> scan;
    if (form->pendingScan) scan = form->pendingScan->wait();
    co_return NewClientData{std::move(form->form), std::move(scan)};
}

QCoro::Task<void> ShellClientCards::showClientCreationFailedDialog(std::string message) {
    QPointer<QWidget> context = dialogContext();
    if (context.isNull()) co_return;
    // release() takes the dialog out of its owning pointer. The QPointer does not own it but turns
    // null if the dialog is destroyed, for instance together with its parent window.
    QPointer<QDialog> dialog(buildClientCreationFailedDialog(message, context->window()).release());
    co_await runDialogUntilFinished(dialog);
}

QCoro::Task<std::optional<ClientRecord>> ShellClientCards::activateNewClientClubCard(ClientRecord client) {
    // Without an activation hook the answer is no updated client, and the caller keeps the record
    // it has.
    if (!runtime_.clubCardActivation) co_return std::nullopt;
    co_return co_await runtime_.clubCardActivation(std::move(client), clubCardNotYetIssued());
}

// --- ClientCardShell ---

bool ShellClientCards::isAdministrator() const {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    // The pointer leads into the login record and is null when nobody is signed in.
    return isAdministratorLogin(login ? &*login : nullptr);
}

// Promotions exist only with the next backend, and settings that are not available count as
// switched off.
bool ShellClientCards::rentalPromotionsEnabled() const {
    if (runtime_.state.backend != BackendKind::next) return false;
    // The organisation's switch as the shell's settings service holds it.
    const OrganizationSettingsService* settings = runtime_.organizationSettings();
    return settings != nullptr && settings->promotionsEnabled();
}

bool ShellClientCards::canDeleteClients() const {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return canDeleteInSection(login ? &*login : nullptr, "clients");
}

// The same order as in clientCreationScope() without a form's point. An empty string means that
// there is no point in scope or that the point has no external id.
std::string ShellClientCards::workingPointId() {
    const ShellPointScope scope = runtime_.state.pointScope();
    std::optional<RentalPoint> point = currentScopedPoint(scope);
    if (!point) point = firstPointInUserScope(scope);
    return point ? point->external_id.value_or(std::string()) : std::string();
}

BusinessOperationStore& ShellClientCards::businessOperationStore() { return *store_; }

// No value means the question was cancelled or could not be shown. An accepted dialog gives the
// trimmed text, which may be empty, so callers must tell these two cases apart.
QCoro::Task<std::optional<std::string>> ShellClientCards::askBlacklistReason(ClientRecord client, bool putOn) {
    QPointer<QWidget> context = dialogContext();
    if (context.isNull()) co_return std::nullopt;
    auto* dialog = new ClientBlacklistReasonDialog(client, putOn, context->window());
    QPointer<QDialog> shown(dialog);
    const int result = co_await runDialogUntilFinished(shown);
    // The reason is read from the dialog after it has finished, so the dialog must still exist;
    // the cast below is valid because the pointer was set from this very type.
    if (result != QDialog::Accepted || shown.isNull()) co_return std::nullopt;
    co_return trimText(static_cast<ClientBlacklistReasonDialog*>(shown.data())->reason().toStdString());
}

QCoro::Task<bool> ShellClientCards::confirmDeletion(std::string title, std::string name) {
    ClientQuestion question{QString::fromStdString(title), QString::fromStdString(name), QStringLiteral("Отмена"),
                            QStringLiteral("Удалить"), true};
    co_return co_await askClientQuestion(dialogContext(), std::move(question));
}

QCoro::Task<void> ShellClientCards::showOperationError(std::string title, std::string message) {
    // The shell reports failures from an exception, so the plain text is wrapped in a StateError
    // to go through the same dialog.
    co_await runtime_.state.showOperationError(std::move(title), std::make_exception_ptr(StateError(message)));
}

// Shown as a status notice; the duration asked for is not used.
void ShellClientCards::showToast(const std::string& text, Duration) { showStatusNotice(text); }

ClientCardTraces ShellClientCards::clientCardTraces(const ClientRecord& client) {
    // Every point's records, as the card's history reads them: a rental or
    // booking at another point is as much a trace as one here.
    const ClientHistorySources sources = historySourcesOf(client);
    // The shell's own bookings are the fallback: they are used with the other backend and when the
    // read from the cache fails.
    std::vector<BookingRecord> bookings = runtime_.state.bookings;
    if (backendKind() == BackendKind::next) {
        try {
            bookings = listCachedBookings(runtime_.services.listReader.get(), std::nullopt, nullptr);
        } catch (const std::exception& error) {
            appendDebugLog(std::string("client_delete:bookings_load_failed error=") + error.what());
        }
    }
    ClientCardTraces traces;
    // A record is matched by client id, name and phone together, as recordBelongsToClient()
    // decides. The flags are only ever raised, so one matching record in a list is enough and the
    // order of the records does not matter.
    for (const RentalRecord& rental : sources.rentals)
        if (recordBelongsToClient(client, rental.client_id, rental.client_name, rental.client_phone))
            traces.hasRentals = true;
    for (const BookingRecord& booking : bookings)
        if (recordBelongsToClient(client, booking.client_id, booking.client_name, booking.client_phone))
            traces.hasBookings = true;
    for (const RepairRecord& repair : sources.repairs)
        if (recordBelongsToClient(client, repair.client_id, repair.client_name, repair.client_phone))
            traces.hasRepairs = true;
    return traces;
}

// Does nothing when another client is selected. The editor is emptied before the dialog is closed,
// because closing lets openClientDialog() go on and redraw the section, which should no longer
// find this client selected.
void ShellClientCards::clearClientEditorIfShowing(const ClientRecord& client) {
    if (!section_.selected || !isSameClient(*section_.selected, client)) return;
    resetClientEditor();
    if (!cardDialog_.isNull()) cardDialog_->done(QDialog::Rejected);
}

// Clears what belongs to one client: selection, inputs and passport capture. The search, the sort
// order and the passport filter stay, as they belong to the list.
void ShellClientCards::resetClientEditor() {
    section_.selected.reset();
    section_.editor = ClientEditorInputs{};
    section_.capture = PassportCaptureState{};
}

void ShellClientCards::prepareNewClientEditor(const std::string& referralSource) {
    // The reset must come first, since it would wipe the referral source set below.
    resetClientEditor();
    section_.editor.referralSource = referralSource;
}

// Opens the card and returns when it has closed. It shows whatever the section state holds, so
// callers set the selection or the new client's inputs beforehand.
QCoro::Task<void> ShellClientCards::openClientDialog(std::string title) {
    // The list it was opened from may have been built anew meanwhile (a row
    // menu's choice runs after the menu has closed): the shell's window then.
    QPointer<QWidget> context = context_;
    if (context.isNull()) context = QApplication::activeWindow();
    if (context.isNull()) context = shownShellWindow();
    if (context.isNull()) co_return;
    ShellClientCards* self = this;
    // The builder reads the section state each time it is called, so after a change of selection
    // or inputs a rebuild of the dialog is enough and it need not be opened again.
    DialogContentBuilder content = [self](DialogRebuild rebuild) { return buildClientCard(*self, rebuild); };
    ActionDialogOptions options;
    options.width = 560;
    // The card lays itself out for the width the dialog takes in this window.
    cardDialogWidth_ = ActionDialog::widthLimit(options.width, context->window()->width());
    auto* dialog = new ActionDialog(context->window(), std::move(content), QString::fromStdString(title), options);
    dialog->setObjectName(QStringLiteral("client-card-dialog"));
    cardDialog_ = dialog;
    QPointer<QDialog> shown(dialog);
    co_await runDialogUntilFinished(shown);
    // A card opened meanwhile (this one's end may be seen late) stays.
    if (cardDialog_.data() == dialog) cardDialog_.clear();
    // The section is redrawn after closing, since the client may have been edited, replaced or
    // removed while the card was open.
    changed();
}

// The namespace has to be written out: inside the class the plain name would find this method and
// not the free function.
QCoro::Task<void> ShellClientCards::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

// --- ClientEditorShell ---

QCoro::Task<bool> ShellClientCards::confirmPassportClearing(ClientRecord client) {
    co_return co_await askPassportClearing(dialogContext(), std::move(client));
}

}  // namespace nurv
