/*
 * Plays the shell for the new-rental entry, form, signing and submission code, answering them from
 * the runtime. The constructor builds the contract, promotion and register helpers and fills
 * callback tables that mostly read the state when called. A start from a quick action, a bike or a
 * schedule slot goes through the shared entry functions; openNewRentalForm then gathers the lists,
 * binds the form's callbacks and waits for the form to close. The texts in quick_ link the
 * prefill, the form's tail and the price recomputation. Callbacks hold `this` or pointers into the
 * runtime, so the runtime must outlive this object.
 */
#include "rentals/screens/workspace/shell_new_rental.h"

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/shown_rentals.h"
#include "cache/lists/workspace_lists_shell.h"
#include "cache/records/shift_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/photos/client_photo_selection.h"
#include "core/photos/client_photo_sources.h"
#include "core/platform/data_protector.h"
#include "core/secrets/dpapi_protector.h"
#include "core/update/app_update_service.h"
#include "rentals/changes/screens/odometer_readings_dialog.h"
#include "rentals/operations/contracts/rental_contract_client.h"
#include "rentals/operations/contracts/rental_contract_intent_store.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/promotions/rental_promotions_client.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/customer_display/runtime_customer_display.h"
#include "rentals/screens/form/new_rental_form.h"
#include "rentals/screens/initial/new_rental_form_initial_state.h"
#include "rentals/screens/selection/equipment_picker_dialog.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "rentals/screens/signing/contract_signing_window.h"
#include "rentals/screens/signing/no_register_rental_port.h"
#include "rentals/screens/signing/rental_contract_signing_dialog_view.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "rentals/screens/submission/new_rental_entry.h"
#include "rentals/screens/submission/submit_new_rental.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "session/workspace/selected_point_store.h"
#include "session/workspace/staff_editor_form.h"
#include "shell/state/accessible_point_lookup.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/shell_rule_centre_session.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_reload.h"
#include "sync/legacy/legacy_client_photo_outbox.h"
#include "sync/transport/client_photo_uploader.h"
#include "sync/triggers/business_auto_confirmation.h"
#include "ui/dialogs/confirm_discard_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>

#include <utility>

namespace nurv {

namespace {

// A free coroutine keeps the registrar pointer and the call in its own frame, so the request can
// stay suspended after the lambda that started it has returned.
QCoro::Task<Json> shellNewRentalSessionCall(SyncDeviceRegistrar* registrar,
                                            std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await callWithSessionToken<Json>(registrar, std::move(call));
}

// The form's plain pointer becomes a QPointer at once: it turns null if the form is destroyed
// while the picker is open, where the plain one would dangle. The equipment picker, the discard
// question and the notice below do the same.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> shellNewRentalPickItems(QWidget* form,
                                                                                     InventoryMultiPickerInput input) {
    co_return co_await showFreeInventoryPicker(QPointer<QWidget>(form), std::move(input));
}

QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> shellNewRentalPickEquipment(QWidget* form,
                                                                                         EquipmentPickerInput input) {
    co_return co_await showEquipmentPicker(QPointer<QWidget>(form), std::move(input));
}

QCoro::Task<bool> shellNewRentalConfirmDiscard(QWidget* form) {
    co_return co_await confirmDiscardDialog(
        QPointer<QWidget>(form),
        QStringLiteral("Прокат не будет создан, введённые данные и выбор велосипедов не сохранятся."),
        QStringLiteral("Закрыть оформление проката?"));
}

QCoro::Task<void> shellNewRentalNotice(QWidget* form, std::string title, std::string text, std::string button) {
    co_await showFormNoticeDialog(QPointer<QWidget>(form), std::move(title), std::move(text), std::move(button));
}

// The point's open shift of the employee when they have one, else the first.
QCoro::Task<std::optional<EmployeeShiftRecord>> shellNewRentalOpenShift(std::vector<EmployeeShiftRecord> shifts,
                                                                        std::optional<std::int64_t> employeeId) {
    co_return findActiveShift(shifts, employeeId);
}

}  // namespace

// The order of the steps matters: the contract client is handed *intents_ and the promotions
// service *promotionsClient_, so both must exist before they are dereferenced. Several callbacks
// capture `this`, which means the object has to stay at one address from here on.
ShellNewRental::ShellNewRental(AppShellRuntime& runtime) : runtime_(runtime), clubCards_(runtime) {
    AppShellServices& services = runtime_.services;
    AppShellState* state = &runtime_.state;
    MainDatabase& database = services.syncTransport.get().database();
    Clock& clock = state->clock();
    store_ = shellBusinessOperationStore(runtime_);
    // A protector set in the services wins; the system's one is the fallback. The intent store
    // gets it wrapped in a DpapiProtector.
    const std::shared_ptr<DataProtector> protector =
        services.dataProtector ? services.dataProtector : systemDataProtector();
    intents_ = std::make_unique<RentalContractIntentStore>(
        database, DpapiProtector(protector), clock, [state](const std::string& line) { state->appendDebugLog(line); });
    route_.api = &services.mainApi.get();
    // Read anew at each call, so a request made after a change of user carries the actor of that
    // moment. With no actor the id is an empty text.
    route_.currentActorId = [state] { return state->actorUserId.value_or(std::string()); };
    route_.loginRecord = [state] { return state->loginRecord(); };
    SyncDeviceRegistrar* registrar = &services.deviceRegistrar.get();
    route_.withSessionToken = [registrar](std::function<QCoro::Task<Json>(std::string)> call) {
        return shellNewRentalSessionCall(registrar, std::move(call));
    };
    AuthSessionStore* sessions = &services.authSessions.get();
    // Without a stored device session the result is empty, not a device with a blank id and key,
    // so the route can tell the two cases apart.
    route_.deviceSession = [sessions]() -> std::optional<PartnerRouteDevice> {
        const std::optional<DeviceSession> device = sessions->loadDeviceSession();
        if (!device) return std::nullopt;
        return PartnerRouteDevice{device->deviceId, device->deviceKey};
    };
    // The client has no road of its own to the server: its requests come back through
    // partnerRoute, and so use the actor, token and device callbacks of route_ filled above.
    contracts_ = std::make_unique<RentalContractClient>(
        database, *intents_,
        [this](std::string method, std::string path, std::optional<Json> body) {
            return partnerRoute(std::move(method), std::move(path), std::move(body));
        },
        [state] { return state->currentUserIdOrEmpty(); });
    promotionsClient_ = std::make_unique<RentalPromotionsClient>(
        services.mainApi.get(),
        [signIn = &runtime_.session, sessions] { return shellRuleCentreDeviceSession(signIn, sessions); },
        [] { return std::string(); });
    promotions_ = std::make_unique<RentalPromotionsService>(database, *promotionsClient_);
    register_ = makeRentalRegisterPort(&runtime);

    // The login is not set in this table. responsibleContext() fills it just before handing the
    // table out, so code that needs the table should get it there and not use responsible_
    // directly.
    responsible_.findEmployeeForCurrentUser = [this] { return findEmployeeForCurrentUser(); };
    responsible_.isPointInUserScope = [this](const RentalPoint& point) { return isPointInUserScope(point); };
    responsible_.resolveActingEmployee = [this] { return actingEmployee(); };
    responsible_.employeeBindingMissingMessage = [] {
        return std::string("Аккаунт не привязан к сотруднику. Обратитесь к администратору.");
    };
    // The shifts are collected before the coroutine starts and are moved into its frame, so the
    // search for the employee's shift does not depend on this object or on the state changing
    // meanwhile.
    responsible_.loadCashRegisterState = [this](RentalPoint point, std::optional<std::int64_t> employeeId) {
        return shellNewRentalOpenShift(openShiftsAt(point), employeeId);
    };
    responsible_.clock = &clock;
    odometer_.readAppMetaValue = [&database](const std::string& key) { return readAppMetaValue(database, key); };
    // Copied once, at construction, while the callbacks around it ask the shell each time they
    // run.
    odometer_.serverBaseAddress = services.mainApi.get().config().baseUrl();
    odometer_.hasWindowContext = [state] { return state->mounted(); };
    odometer_.showOdometerDialog = [this](Json items, bool returnMode) {
        return showOdometerReadingsDialog(QPointer<QWidget>(dialogContext()), std::move(items), returnMode);
    };
    odometer_.loginGeneration = [state] { return state->loginGeneration(); };
    // The table for the shell's own open-shift check, used when requireOpenShiftForAction() does
    // not go to the runtime's hook. As with responsible_, the login is missing here and is set
    // right before use.
    shiftRequirement_.resolveActingEmployee = [this] { return actingEmployee(); };
    // Copies the function from responsible_, so that field must be filled earlier; copied before,
    // it would be an empty function, and calling one throws.
    shiftRequirement_.employeeBindingMissingMessage = responsible_.employeeBindingMissingMessage;
    shiftRequirement_.workspaceShifts = [this] { return openShiftsAt(std::nullopt); };
    shiftRequirement_.showOperationError = [state](std::string title, std::string text) {
        // The shell's error notice takes an exception, so the text is wrapped in a StateError. The
        // callback returns nothing, hence the task is dropped and the check does not wait for the
        // person to close the notice.
        static_cast<void>(state->showOperationError(std::move(title), std::make_exception_ptr(StateError(text))));
    };
    shiftRequirement_.clock = &clock;
}

// openNewRentalForm() passes the address of openForm_ to the form's dialog. The pointer is
// guarded, so a form that is already destroyed reads as null here and is left alone.
ShellNewRental::~ShellNewRental() {
    // A form still open closes first, so that the road waiting for it ends
    // while the runtime it reads is still there.
    if (!openForm_.isNull()) openForm_->done(QDialog::Rejected);
}

// Dialogs go over the top-level window of the section's widget. When that widget is not set or
// already destroyed, the application's active window takes its place, which is null if no window
// of the application is active.
QWidget* ShellNewRental::dialogContext() {
    if (!context_.isNull()) return context_->window();
    return QApplication::activeWindow();
}

// Tries the given file first, then the client's first photo row, then the photo address of the
// record. A file that is missing or cannot be decoded falls through to the next source. The
// address is used only for a client without rows: if a row's bytes do not load or decode, the
// result is empty and the address is not tried.
QCoro::Task<std::optional<QImage>> ShellNewRental::clientPhotoImage(ClientRecord client,
                                                                    std::optional<std::string> photoFile) {
    if (photoFile && QFileInfo::exists(toQString(*photoFile))) {
        const QImage image(toQString(*photoFile));
        if (!image.isNull()) co_return image;
    }
    ClientPhotoOwner owner;
    owner.local_id = client.id;
    // The field names differ in meaning here: the record's local_client_id goes in as the owner's
    // server_id, and its plain id as the local one. Swapping them would look up the photos under
    // the wrong keys.
    owner.server_id = client.local_client_id;
    owner.photo_url = client.photo_url;
    const std::vector<ClientPhotoOutboxRow> photos =
        listClientPhotos(owner, runtime_.state.lists.workspace.clientPhotoQueue);
    std::optional<std::string> bytes;
    if (!photos.empty()) {
        // The queue in memory holds no data addresses: the photo store of the
        // backend reads the stored one.
        AppShellServices& services = runtime_.services;
        ClientPhotoServices sources;
        // The backend kind goes along with whichever photo stores are set. Each is checked with
        // isSet() first, since a run may have one without the other; a missing one leaves its
        // field at the default.
        sources.backendKind = runtime_.state.backend;
        if (services.photoUploader.isSet()) sources.nextPhotoService = services.photoUploader.get().originalCache();
        if (services.legacyPhotoOutbox.isSet())
            sources.legacyPhotoQueue = services.legacyPhotoOutbox.get().originalCache();
        bytes = co_await loadClientPhotoBytes(sources, photos.front());
    } else if (client.photo_url && !trimText(*client.photo_url).empty()) {
        ApiClient* api = &runtime_.services.mainApi.get();
        bytes = co_await loadClientAvatarFallback(&api->transport(), api->config(), client.photo_url);
    }
    if (!bytes) co_return std::nullopt;
    // QImage gives a null image for bytes it cannot decode. That is turned into an empty result,
    // so a caller that gets an image can draw it without checking again.
    const QImage image = QImage::fromData(QByteArray::fromStdString(*bytes));
    if (image.isNull()) co_return std::nullopt;
    co_return image;
}

// The common road of the contract client's callback and of sendRentalContractRequest(). The
// request works on the address of route_, so this object has to live until the request ends.
QCoro::Task<Json> ShellNewRental::partnerRoute(std::string method, std::string path, std::optional<Json> body) {
    co_return co_await requestPartnerRouteJson(&route_, std::move(method), std::move(path), std::move(body));
}

// Finishes without waiting for anything. It is a task only because the callback tables expect one.
QCoro::Task<std::optional<EmployeeRecord>> ShellNewRental::actingEmployee() { co_return findEmployeeForCurrentUser(); }

// Both sources, the legacy shift list and the entity cache, are handed over with the backend kind,
// and the choice between them is made in openCashShiftsOf. Callers here pass no point when they
// want the shifts of the workspace and not of one point.
std::vector<EmployeeShiftRecord> ShellNewRental::openShiftsAt(const std::optional<RentalPoint>& point) {
    return openCashShiftsOf(runtime_.state.backend, runtime_.state.legacyLists.shifts,
                            runtime_.services.entityCache.get(), runtime_.state.points, point);
}

// The task is not awaited, so this returns while the form may still be open. The running coroutine
// keeps using `this`; the destructor closes the form for that reason.
void ShellNewRental::startFromQuickAction(QuickActionId action) { static_cast<void>(runHomeQuickAction(this, action)); }

void ShellNewRental::prefillRentalFormFromBikeAction(const std::optional<InventoryItemRecord>& bike) {
    std::optional<RentalSlotPrefill> slot;
    // The slot starts at the present moment in local time. Without a bike it stays empty, and the
    // same entry function is called with no prefill.
    if (bike) slot = RentalSlotPrefill{*bike, runtime_.state.clock().now().toLocal(), 60};
    static_cast<void>(prefillRentalFormWithBike(this, std::move(slot)));
}

void ShellNewRental::startFromScheduleSlot(const RentalSlotPrefill& slot) {
    static_cast<void>(prefillRentalFormWithBike(this, slot));
}

QCoro::Task<Json> ShellNewRental::sendRentalContractRequest(std::string method, std::string path,
                                                            std::optional<Json> body) {
    co_return co_await partnerRoute(std::move(method), std::move(path), std::move(body));
}

// --- RentalSigningShell ---

std::string ShellNewRental::currentActorId() { return runtime_.state.actorUserId.value_or(std::string()); }

// The result points into login_, which the next call overwrites. Use it at once and do not keep
// it: after a sign-out the following call empties login_, and a pointer kept from before no longer
// refers to a record.
const LoginRecord* ShellNewRental::loginRecord() {
    login_ = runtime_.state.loginRecord();
    return login_ ? &*login_ : nullptr;
}

bool ShellNewRental::viewShown() { return runtime_.state.mounted(); }

Clock& ShellNewRental::clock() { return runtime_.state.clock(); }

BusinessOperationStore& ShellNewRental::operationStore() { return *store_; }

RentalContractIntentStore& ShellNewRental::contractIntents() { return *intents_; }

RentalContractClient& ShellNewRental::contractClient() { return *contracts_; }

RentalPromotionsService& ShellNewRental::promotionService() { return *promotions_; }

RentalRegisterPort& ShellNewRental::registerPort() { return *register_; }

// None: the operations read the current category contract rules themselves.
const ContractRuleLookup* ShellNewRental::contractRules() { return nullptr; }

// The list in memory is taken whole when it has any client; the cache is read only when it is
// empty. The two are not merged, so a client present only in the cache does not show up beside a
// filled list.
std::vector<ClientRecord> ShellNewRental::loadedClients() {
    if (!runtime_.state.lists.clients.empty()) return runtime_.state.lists.clients;
    return listCachedClients(runtime_.services.entityCache.get(), runtime_.state.clock());
}

std::vector<RentalPoint> ShellNewRental::loadedPoints() { return runtime_.state.points; }

std::vector<EmployeeRecord> ShellNewRental::loadedEmployees() { return runtime_.state.employees; }

std::vector<EmployeeShiftRecord> ShellNewRental::loadedCashShifts() { return openShiftsAt(std::nullopt); }

std::vector<BookingRecord> ShellNewRental::loadedBookings() { return runtime_.state.bookings; }

// The signing dialog over the section's window; its customer window opens on
// a second display of this machine, and why its browser did not start or
// ended, and a failed step's own text, go to the debug log.
QCoro::Task<std::optional<RentalContractSigningModel>> ShellNewRental::showContractSigningDialog(
    RentalContractSigningDialog dialog) {
    const std::shared_ptr<CustomerDisplayPlatform> platform = runtimeCustomerDisplay(runtime_);
    Clock* clock = &runtime_.state.clock();
    dialog.clock = clock;
    AppShellState* state = &runtime_.state;
    // A failed step reads in Russian on the dialog; its own text goes here.
    dialog.log = [state](const std::string& line) { state->appendDebugLog(line); };
    // The factory holds the platform by shared pointer, which keeps it alive for as long as the
    // dialog may still open its customer window. The clock and the state are plain pointers into
    // the runtime.
    dialog.customerWindowFactory = [platform, clock, state] {
        // The dialog never hears of its customer window's failures; the log does.
        CustomerWindowOperations operations = customerWindowOperationsOf(*platform, *clock);
        operations.log = [state](const std::string& line) { state->appendDebugLog(line); };
        return createContractSigningWindow(std::move(operations));
    };
    co_return co_await showRentalContractSigningDialog(QPointer<QWidget>(dialogContext()), std::move(dialog));
}

// --- NewRentalShell ---

BackendKind ShellNewRental::backendKind() { return runtime_.state.backend; }

void ShellNewRental::postStatus(std::string text) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &text] { state->postStatus(text); });
}

void ShellNewRental::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

QCoro::Task<void> ShellNewRental::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action), std::move(title));
}

QCoro::Task<void> ShellNewRental::showOperationError(std::string title, std::exception_ptr error) {
    co_await runtime_.state.showOperationError(std::move(title), std::move(error));
}

// The nurv:: prefix is needed: inside the class the plain name finds this member first, and the
// free function that takes the state would stay hidden. The same holds for the other prefixed
// calls below.
QCoro::Task<void> ShellNewRental::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

// On another backend this does nothing, so it may be called after storing an operation without
// asking which backend is in use.
void ShellNewRental::runOnNextBackend(const std::string& operationId) {
    // The stored operation goes out at once with what is queued before it,
    // not at the next flush (which waits while a person is at work); not
    // awaited.
    if (runtime_.lists.usesNextBackend()) static_cast<void>(runBusinessAutoConfirmation(runtime_.sync, operationId));
}

// Only marks the home data as out of date. No reload starts here.
void ShellNewRental::markProtectedActionApplied() { runtime_.state.homeDataStale = true; }

// Translates the caller's limits into the push's own words: eventsPerRound 20 and rounds 3 become
// eventsPerClaim 20 and cycles 3. The drawer refresh is switched off for this push.
QCoro::Task<void> ShellNewRental::pushBusinessOutbox(BusinessOutboxPushLimits limits) {
    OutboxPushParameters parameters;
    parameters.eventsPerClaim = limits.eventsPerRound;
    parameters.cycles = limits.rounds;
    parameters.refreshDrawer = false;
    co_await runtime_.sync.pushOutboxEvents(parameters);
}

// The lookup gives a pointer, and the scope it searched is a local. The record is therefore copied
// out before the scope ends.
std::optional<EmployeeRecord> ShellNewRental::findEmployeeForCurrentUser() {
    const ShellPointScope scope = runtime_.state.pointScope();
    if (const EmployeeRecord* employee = nurv::findEmployeeForCurrentUser(scope)) return *employee;
    return std::nullopt;
}

std::optional<EmployeeRecord> ShellNewRental::findEmployeeById(std::int64_t id) {
    return nurv::findEmployeeById(runtime_.state.employees, id);
}

// The runtime's hook decides only when it is set and the backend is next; in every other case the
// shell's own check with shiftRequirement_ does.
QCoro::Task<bool> ShellNewRental::requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) {
    if (runtime_.requireOpenShiftForAction && runtime_.state.backend == BackendKind::next)
        co_return co_await runtime_.requireOpenShiftForAction(std::move(point), std::move(action));
    // Must be set right before the check: the table keeps only a pointer to login_, and this call
    // also brings that record up to the present sign-in.
    shiftRequirement_.login = loginRecord();
    co_return co_await nurv::requireOpenShiftForAction(&shiftRequirement_, std::move(point), std::move(action));
}

std::vector<RentalRecord> ShellNewRental::rentalsOfSelectedPoint() {
    // The legacy cache is asked by the point's name, with an empty name when no point is selected.
    // The other backend compares and reads by the point itself.
    if (runtime_.state.backend == BackendKind::legacy) {
        const std::optional<RentalPoint>& point = runtime_.state.selectedPoint;
        return legacyRentalCache().listLegacyRentals(point ? point->name : std::string());
    }
    // The list in memory counts only when it was read for the point selected now. After a switch
    // from point A to B, rentalListPoint may still name A; B's rows are then read for this call,
    // and the list in memory is left as it is.
    const WorkspaceLists& lists = runtime_.state.lists.workspace;
    if (lists.rentalListPoint == nameOrCodeOfPoint(runtime_.state.selectedPoint)) return lists.rentalList;
    // Another point's list in memory (a point switch before its scope
    // pass): the rows that point's list shows when it opens.
    return readShownRentalsOfPoint(runtime_.services.listReader.get(), runtime_.state.selectedPoint, nullptr).records;
}

// Refreshes the login on each call, so ask for the context again for each new use. The pointer
// stays the same, as it refers to a member; what it holds changes.
const RentalResponsibleContext* ShellNewRental::responsibleContext() {
    responsible_.login = loginRecord();
    return &responsible_;
}

const OdometerReadingsContext* ShellNewRental::odometerContext() { return &odometer_; }

QCoro::Task<std::optional<EmployeeRecord>> ShellNewRental::showResponsibleEmployeePicker(
    std::string title, RentalPoint point, std::vector<EmployeeRecord> candidates) {
    co_return co_await showResponsibleEmployeePickerDialog(QPointer<QWidget>(dialogContext()), std::move(title),
                                                           std::move(point), std::move(candidates));
}

QCoro::Task<std::optional<bool>> ShellNewRental::showSignedContractOffer(SignedContractOfferContent content) {
    co_return co_await showSignedContractOfferDialog(QPointer<QWidget>(dialogContext()), std::move(content));
}

QCoro::Task<std::optional<bool>> ShellNewRental::showPromoConfirmation(PromoConfirmationContent content) {
    co_return co_await showPromoConfirmationDialog(QPointer<QWidget>(dialogContext()), std::move(content));
}

// Only the texts that are present replace the old ones: a tail with durationText "2" and no
// priceText leaves the earlier price standing. applyNewRentalPrefill(), in contrast, overwrites
// both.
void ShellNewRental::applyNewRentalFormTail(NewRentalFormTail tail) {
    if (tail.durationText) quick_.hoursText = *tail.durationText;
    if (tail.priceText) quick_.priceText = *tail.priceText;
    AppShellState* state = &runtime_.state;
    state->applyChange([state] {
        state->selectedRental.reset();
        // recomputeRentalPriceForClubCard() reads this item, so after the tail it works without
        // one until another bike is selected.
        state->selectedInventoryItem.reset();
        state->selectedSection = AppSection::rental;
    });
}

bool ShellNewRental::isPointInUserScope(const RentalPoint& point) {
    return nurv::isPointInUserScope(runtime_.state.pointScope(), std::optional<RentalPoint>(point));
}

// Returns whether the selected point changed: with the key at "a", a call for "b" gives true and a
// second one for "b" gives false. The point is saved either way. The change counter is not raised
// here; that is left to raisePointChangeCounter().
bool ShellNewRental::rememberSelectedPoint(const RentalPoint& point, const std::string& externalId) {
    // Compared before the new key is set below. Afterwards both sides would be equal and no move
    // would be noticed.
    const bool moved = runtime_.state.selectedPointKey() != externalId;
    saveSelectedPoint(mainDatabase(), point);
    runtime_.state.selectedPoint = point;
    runtime_.state.setSelectedPointKey(externalId);
    return moved;
}

void ShellNewRental::raisePointChangeCounter() { ++runtime_.state.pointGeneration; }

bool ShellNewRental::isSectionTemporarilyUnavailable(const std::string&) { return false; }

// Each call needs one matching releaseProtectedEditor(), or the update service goes on counting an
// open editor. openEditors_ counts even when there is no update service.
void ShellNewRental::openProtectedEditor() {
    ++openEditors_;
    if (AppUpdateService* updates = runtime_.updates()) updates->acquireProtectedEditor();
}

void ShellNewRental::releaseProtectedEditor() {
    --openEditors_;
    // The update service's release: after the last editor it runs the
    // update check that waited meanwhile.
    if (AppUpdateService* updates = runtime_.updates()) updates->releaseProtectedEditor();
}

std::optional<RentalPoint> ShellNewRental::selectedWorkspacePoint() { return runtime_.state.selectedPoint; }

std::vector<RentalPoint> ShellNewRental::pointsInUserScope() {
    return nurv::pointsInUserScope(runtime_.state.pointScope());
}

std::optional<RentalPoint> ShellNewRental::findAccessiblePointMatching(const RentalPoint& point) {
    return nurv::findAccessiblePointMatching(runtime_.state.pointScope(), point);
}

std::string ShellNewRental::durationFieldText() { return quick_.hoursText; }

// The price comes from the texts in quick_ and the selected bike, not from the open form's fields.
// The client pointer refers to the by-value parameter and holds only for this call.
std::optional<std::string> ShellNewRental::recomputeRentalPriceForClubCard(std::optional<ClientRecord> client,
                                                                           bool clubCard) {
    return nurv::recomputeRentalPriceForClubCard(quick_, runtime_.state.selectedInventoryItem,
                                                 client ? &*client : nullptr, clubCard);
}

bool ShellNewRental::isBusy() { return runtime_.state.busy; }

// The result is empty in every case: the submission goes through opening.submit, which the form
// calls while it is open. A caller must not take the empty result as a sign that the person gave
// up.
QCoro::Task<std::optional<NewRentalSubmission>> ShellNewRental::openNewRentalForm(NewRentalFormOpening opening) {
    NewRentalFormInputs inputs;
    inputs.clients = loadedClients();
    inputs.clientPhotos = runtime_.state.lists.workspace.clientPhotoQueue;
    // The legacy list is read by the point's name, empty when the opening has no point; the other
    // reader takes the optional point as it is.
    inputs.bikes = runtime_.state.backend == BackendKind::legacy
                       ? legacyRentalCache().listLegacyInventory(opening.point ? opening.point->name : std::string())
                       : runtime_.services.listReader.get().listCachedBikes(opening.point);
    inputs.rentals = rentalsOfSelectedPoint();
    // Points to choose from are given only when the opening does not fix one, and only those
    // within the user's scope.
    if (!opening.point) inputs.points = pointsInUserScope();
    inputs.employee = opening.preselectedResponsible;
    inputs.point = opening.point;
    if (opening.preselectedItem) inputs.preselectedBikes = {*opening.preselectedItem};
    inputs.hours = opening.hours;
    inputs.start = opening.slotStart;
    inputs.minutes = opening.slotMinutes;
    NewRentalFormInitialState initial = newRentalFormInitialState(inputs, clock());

    NewRentalFormContext context;
    context.employees = opening.responsibleChoices;
    // Two different rights: the choice of employee follows the administrator flag of the opening,
    // while managing club cards depends on the present login being a super administrator's.
    context.mayChooseEmployee = opening.administrator;
    context.mayManageClubCards = isSuperAdminLogin(loginRecord());
    context.busy = opening.busy;
    const WindowsWorkflowSettings& workflows = runtime_.state.workspace.workflowSettings;
    // Two independent settings: a photo check when the client is chosen and one before the bikes
    // are issued. Either can be on without the other.
    context.photoCheckOnChoice = workflows.clientPhotoVerificationAutomatic;
    context.photoCheckBeforeIssue = workflows.clientPhotoVerificationRequired;
    NewRentalFormCallbacks callbacks;
    callbacks.log = shellDebugLog(runtime_.state);
    callbacks.submit = opening.submit;
    // These four are free coroutines that capture nothing; the form passes itself as the first
    // argument, and their dialogs open over it.
    callbacks.pickItems = shellNewRentalPickItems;
    callbacks.pickEquipment = shellNewRentalPickEquipment;
    callbacks.confirmDiscard = shellNewRentalConfirmDiscard;
    callbacks.showNotice = shellNewRentalNotice;
    callbacks.clientPhotoImage = [this](ClientRecord client, std::optional<std::string> file) {
        return clientPhotoImage(std::move(client), std::move(file));
    };
    // The check works on clubCards_ itself through this pointer, so it must not outlive this
    // object.
    ShellClubCardAccess* cards = &clubCards_;
    callbacks.checkClubCardAccess = [cards](ClientRecord client) {
        return checkClubCardAccessForRental(cards, std::move(client));
    };
    MainDatabase* database = &mainDatabase();
    // The organisation's switch as the shell's settings service holds it.
    if (const OrganizationSettingsService* settings = runtime_.organizationSettings()) {
        // Brings the client up to the present switch and its revision at each opening. Without a
        // settings service the client keeps what it had.
        promotionsClient_->setPromotionSettings(settings->promotionsEnabled(), settings->settingsRevision());
    }
    // Read only after the settings were handed over above; read earlier, it would show the switch
    // as it stood at the previous opening.
    context.promotionsEnabled = promotionsClient_->enabled();
    // The chosen client's photo rows and «Добавить клиента» come from the
    // client screens.
    callbacks.loadClientPhotoRows = runtime_.loadClientPhotoRows;
    // Bound only when the hook is set at this moment. The lambda reads the hook again through the
    // runtime when it is called, so the hook must not be cleared while the form is open.
    if (runtime_.newClientRoad) {
        callbacks.addClient = [runtime = &runtime_](QWidget* form, std::string pointId) {
            return runtime->newClientRoad(QPointer<QWidget>(form), std::move(pointId));
        };
    }
    callbacks.fetchClientCode = [promotions = promotionsClient_.get()](std::string clientId) {
        return promotions->fetchClientCode(std::move(clientId));
    };
    if (runtime_.promoReservationsPanel) {
        RentalPromotionsService* service = promotions_.get();
        // The hook itself is copied here, so a later change of the runtime's one does not reach
        // this form. The service and the database are plain pointers and must stay alive.
        callbacks.promoReservations = [hook = runtime_.promoReservationsPanel, service, database] {
            return hook(*service, *database);
        };
    }
    if (runtime_.clubCardActivation && runtime_.state.backend == BackendKind::next) {
        // One activation serves both chips: a client without a card is
        // issued one, a card holder's profile is read first.
        callbacks.openClubCard = [runtime = &runtime_](ClientRecord client) {
            // No card status is passed, since none was read on this road. In the rental check,
            // ShellClubCardAccess passes the state it was given.
            return runtime->clubCardActivation(std::move(client), std::nullopt);
        };
        callbacks.issueClubCard = callbacks.openClubCard;
    }
    callbacks.promoReservationReleased = [database](const std::string& attemptId) {
        // For attempt "17" the key is "rental_promotions.cancel.17". Only the exact value
        // "confirmed" counts as released; a missing key or another value gives false.
        return readAppMetaValue(*database, "rental_promotions.cancel." + attemptId) == std::string("confirmed");
    };
    // The form counts as a protected editor of its own while it is open.
    openProtectedEditor();
    // Waits here until the form is closed. The address of openForm_ goes along so that the
    // destructor can reach the open form, and `context` and `callbacks` are moved away, so they
    // must not be read after this line.
    co_await showNewRentalForm(QPointer<QWidget>(dialogContext()), std::move(initial), std::move(context),
                               std::move(callbacks), &clock(), runtime_.wheelTick, &openForm_);
    releaseProtectedEditor();
    co_return std::nullopt;
}

// Both texts are replaced, even by empty ones. Only the selected rental is cleared; the selected
// bike stays, because the price recomputation still needs it.
void ShellNewRental::applyNewRentalPrefill(NewRentalFormPrefill prefill) {
    quick_.hoursText = prefill.durationText;
    quick_.priceText = prefill.priceText;
    AppShellState* state = &runtime_.state;
    state->applyChange([state] { state->selectedRental.reset(); });
}

QCoro::Task<bool> ShellNewRental::switchSection(AppSection section) {
    return openSectionIfLeft(&runtime_.state, section);
}

QCoro::Task<void> ShellNewRental::openRepairEditor() { co_return; }

QCoro::Task<void> ShellNewRental::openQuickActionScreen(QuickActionId) { co_return; }

// Both calls in this code are made only after a check that the backend is legacy; keep that check
// in front of a new one.
LegacyRentalInventoryCache& ShellNewRental::legacyRentalCache() {
    return runtime_.services.legacyRentalInventory.get();
}

// The sync transport owns the database. The constructor takes it from the same place, so the
// contract intents, the promotions and the saved point all use one database.
MainDatabase& ShellNewRental::mainDatabase() { return runtime_.services.syncTransport.get().database(); }

std::string ShellNewRental::legacyDeviceId() { return runtime_.state.legacyDeviceId; }

}  // namespace nurv
