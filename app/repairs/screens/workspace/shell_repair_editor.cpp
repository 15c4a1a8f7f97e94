/*
 * Runs the shell's repair order dialog from opening to save. Opening refreshes the login, loads
 * the lists and fills state_; the view and the action bar are then fed by refreshEditor, which
 * pushes the state into both. Edits come back through callbacks that change state_, mostly through
 * a short-lived RepairEditorModel, and refresh again. Saving runs unawaited behind the saving_
 * flag and closes the dialog on success. Many methods read the login member without asking for it,
 * so loginRecord() has to run before them.
 */
#include "repairs/screens/workspace/shell_repair_editor.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/workspace_lists_shell.h"
#include "cache/records/repair_order_open.h"
#include "cache/records/shift_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/server_rejection.h"
#include "core/json/lenient_values.h"
#include "core/search/search_query_matcher.h"
#include "core/text/typed_decimal.h"
#include "core/update/app_update_service.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/scope/point_open_shifts.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/operations/editor/repair_payment_composition.h"
#include "repairs/operations/submit/legacy_repair_save_inputs.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_rights.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "repairs/screens/actions/repair_money_actions.h"
#include "repairs/screens/actions/repair_status_actions.h"
#include "repairs/screens/editor/payment_composition_dialog.h"
#include "repairs/screens/editor/repair_editor_action_bar.h"
#include "repairs/screens/editor/repair_editor_view.h"
#include "repairs/screens/editor/repair_lines_blocks.h"
#include "repairs/screens/pickers/catalog_picker_dialog.h"
#include "repairs/screens/pickers/catalog_picker_entries.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/search/catalog_search_learning_store.h"
#include "shell/state/accessible_point_lookup.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "sync/triggers/business_auto_confirmation.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/confirm_discard_dialog.h"
#include "ui/dialogs/text_entry_dialog.h"
#include "ui/dialogs/wrapped_text_fit.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace nurv {

namespace {

// The created client becomes the order's client.
QCoro::Task<void> addRepairClientOverRoad(AppShellRuntime* runtime, QPointer<QWidget> context, std::string pointId,
                                          std::function<void(const ClientRecord&)> choose) {
    // Without a created client the order keeps the one it had.
    const std::optional<CreatedFormClient> created =
        co_await runtime->newClientRoad(std::move(context), std::move(pointId));
    if (created && choose) choose(created->client);
}

// One wording for two places: the shift requirement set up in the constructor and
// employeeBindingMissingMessage.
constexpr const char* kShellRepairBindingMissing = "Аккаунт не привязан к сотруднику. Обратитесь к администратору.";

// The close guard must return a task even when the answer is already known; this one is ready at
// once.
QCoro::Task<bool> shellRepairAllowClose() { co_return true; }

// Takes its arguments by value because it is started without being awaited and outlives the
// button's callback. After the wait the shell is checked again, and a cancellation that did not go
// through leaves the dialog open.
QCoro::Task<void> cancelRepairThenClose(ShellRepairEditor* road, RepairRecord repair, std::function<void()> close) {
    if (co_await cancelRepair(road, std::move(repair)) && road->viewShown() && close) close();
}

// Wraps an employee already found as a task, the form the shift requirement expects.
QCoro::Task<std::optional<EmployeeRecord>> shellRepairActing(std::optional<EmployeeRecord> employee) {
    co_return employee;
}

// Takes the day from the local time, which may differ from the UTC day: 22:30 UTC at an offset of
// +3 hours is 01:30 of the next day. No instant, or fields that form no valid date, give an empty
// result.
std::optional<QDate> shellRepairDate(const std::optional<Instant>& at) {
    if (!at) return std::nullopt;
    const CalendarFields f = at->toLocal().fields();
    const QDate date(f.year, f.month, f.day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The picked day at the time of day the field held (now for none).
std::optional<Instant> shellRepairInstant(const QDate& date, const std::optional<Instant>& held, const Clock& clock) {
    // Starts from the full local fields and replaces the day alone: 3 March 14:20 with 5 March
    // picked becomes 5 March 14:20. Going through local fields in both directions keeps the clock
    // time the user saw.
    CalendarFields f = (held ? *held : clock.now()).toLocal().fields();
    f.year = date.year();
    f.month = date.month();
    f.day = date.day();
    return Instant::fromLocalFields(f);
}

// Asks for one of four payment methods and returns its code. Cancelling or closing the dialog
// leaves the answer empty, as does a parent that is already gone.
QCoro::Task<std::optional<std::string>> shellRepairAskMethod(QPointer<QWidget> context, std::string message,
                                                             std::string title) {
    if (context.isNull()) co_return std::nullopt;
    // A guarded pointer, because the parent window may destroy the dialog while this coroutine
    // waits.
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("repair-payment-method-dialog"));
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setModal(true);
    dialog->setFixedWidth(430);
    auto* v = new QVBoxLayout(dialog);
    auto* text = new QLabel(QString::fromStdString(message), dialog);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addSpacing(12);
    // Shared between the buttons and this coroutine, so the answer can still be read when the
    // dialog has been destroyed.
    auto answer = std::make_shared<std::optional<std::string>>();
    for (const char* code : {"cash", "card", "transfer", "client_balance"}) {
        auto* button = new QPushButton(QString::fromStdString(paymentMethodName(code)), dialog);
        button->setObjectName(QStringLiteral("repair-payment-method-") + QString::fromUtf8(code));
        // The dialog is the connection's context, so the handler is disconnected with it and the
        // raw pointer is not used afterwards.
        QObject::connect(button, &QPushButton::clicked, dialog, [answer, code = std::string(code), d = dialog.data()] {
            *answer = code;
            d->accept();
        });
        v->addWidget(button);
        v->addSpacing(6);
    }
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    v->addWidget(cancel);
    fitDialogToWrappedText(dialog);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The coroutine may resume from inside the dialog's own finished signal, so the deletion is
    // left to the event loop.
    if (dialog) dialog->deleteLater();
    co_return *answer;
}

// A repair's own English refusal that a person can act on (no confirmed
// shift, no synchronized client, no point…) goes on as its Russian words,
// so the status line and the save-failure dialog tell what to do; its
// English text goes to the log.
QCoro::Task<void> shellRepairTellRefusals(std::function<QCoro::Task<void>()> action, AppShellState* state) {
    // Declared outside the try block so that the new error is thrown after the handler has ended.
    // A StateError without known words is rethrown unchanged, and exceptions of other types pass
    // straight through.
    std::optional<std::string> words;
    try {
        co_await action();
    } catch (const StateError& error) {
        // what-for-code: the repair's own English refusals are looked up by their text
        words = repairSaveRefusalWords(error.what());
        if (!words) throw;
        // Has to run inside the handler, where current_exception() still gives the English error.
        state->appendDebugLog("repair:refused " + failureLogText(std::current_exception()));
    }
    if (words) throw StateError(*words);
}

QCoro::Task<void> showRepairSaveFailure(QPointer<QWidget> context, std::string title, std::string text) {
    co_await showFormNoticeDialog(context, std::move(title), std::move(text), "Понятно");
}

// Runs the save and makes sure a failure is told once. The counter shows whether the save already
// opened an error dialog: if it was 2 before and is 3 now, nothing more is shown; if it is still
// 2, a notice is built from the shell's status text.
QCoro::Task<void> shellRepairRunSave(ShellRepairEditor* road, AppShellState* shell, QPointer<QWidget> context,
                                     bool newRepair, std::function<void(bool)> done) {
    const int errorsBefore = road->operationErrorsShown();
    const bool saved = co_await submitRepairEditor(road);
    // Called before the notice so that the caller can lift its saving flag; otherwise the form
    // behind the notice would stay locked until the notice is closed.
    if (done) done(saved);
    if (!saved && road->operationErrorsShown() == errorsBefore && !context.isNull() && road->viewShown())
        co_await showRepairSaveFailure(context, repairSaveFailureTitle(newRepair),
                                       repairSaveFailureText(shell->statusMessage()));
}

// Opens the picker and hands the picked counts to apply. Giving up leaves the order's counts as
// they were, and so does an editor dialog that was destroyed meanwhile, which the guarded context
// shows.
QCoro::Task<void> shellRepairPick(QPointer<QWidget> context, CatalogPickerKind kind,
                                  std::vector<CatalogPickerEntry> entries, std::map<std::int64_t, std::int64_t> counts,
                                  CatalogPickerSearch search, CatalogPickerRecorder recorder,
                                  std::function<void(std::map<std::int64_t, std::int64_t>)> apply) {
    // Collected first, because the entries are moved into the picker below.
    std::vector<std::string> categories = catalogPickerCategories(entries);
    const std::optional<std::map<std::int64_t, std::int64_t>> picked =
        co_await showCatalogPicker(context, kind, std::move(entries), std::move(counts), std::move(categories),
                                   std::move(search), std::move(recorder));
    if (picked && !context.isNull()) apply(*picked);
}

// The new composition is taken over while the editor's dialog still exists; a cancelled dialog
// changes nothing.
QCoro::Task<void> shellRepairCompose(ShellRepairEditor* road, QPointer<QWidget> context, Money paid,
                                     std::vector<PaymentMethodAmount> current) {
    std::optional<std::vector<PaymentMethodAmount>> composition =
        co_await repairPaymentComposition(context, paid, std::move(current));
    if (composition && !context.isNull()) road->applyEditedComposition(std::move(*composition));
}

// Started without being awaited, so the texts come by value and the failure is caught here, where
// no caller could receive it.
QCoro::Task<void> shellRepairLearn(CatalogSearchLearningStore* store, std::string kind, std::string query,
                                   std::string key, std::string label) {
    try {
        co_await store->recordSearchConfirmation(std::move(kind), std::move(query), std::move(key), std::move(label));
    } catch (const std::exception&) {
        // A lost learning entry costs nothing but a worse ranking later.
    }
}

}  // namespace

// Sets up the shift requirement that requireOpenShiftForAction falls back on. Its functions
// capture this object and the shell state, so they look up the employee and the open shifts when
// asked, not as they were at construction. The login is not set here; it is filled in before each
// use.
ShellRepairEditor::ShellRepairEditor(AppShellRuntime& runtime) : runtime_(runtime) {
    AppShellState* state = &runtime_.state;
    store_ = shellBusinessOperationStore(runtime_);
    shiftRequirement_.resolveActingEmployee = [this] { return shellRepairActing(actingEmployee()); };
    shiftRequirement_.employeeBindingMissingMessage = [] { return std::string(kShellRepairBindingMissing); };
    shiftRequirement_.workspaceShifts = [this] { return openShiftsAt(std::nullopt); };
    shiftRequirement_.showOperationError = [state](std::string title, std::string text) {
        static_cast<void>(state->showOperationError(std::move(title), std::make_exception_ptr(StateError(text))));
    };
    shiftRequirement_.clock = &state->clock();
}

// The dialog's builders and callbacks hold this object by raw pointer, so the dialog is closed
// with it. What openRepairEditorForm does after its wait uses a local pointer and no members.
ShellRepairEditor::~ShellRepairEditor() {
    if (!dialog_.isNull()) dialog_->done(QDialog::Rejected);
}

// Null while the context widget is missing or destroyed; openRepairEditorForm then opens no
// dialog.
QWidget* ShellRepairEditor::dialogContext() {
    if (!context_.isNull()) return context_->window();
    return nullptr;
}

// A request made while the dialog is visible is dropped, because state_, flags_ and dialog_ hold a
// single edit at a time.
void ShellRepairEditor::start(std::optional<RepairRecord> repair) {
    // A finished dialog waiting for its deletion no longer holds the road.
    if (!dialog_.isNull() && dialog_->isVisible()) return;
    static_cast<void>(openRepairEditor(this, std::move(repair)));
}

// --- RepairEditorEntryShell ---

const LoginRecord* ShellRepairEditor::loginRecord() {
    // Takes a fresh copy of the login and points login at it, null when nobody is logged in. The
    // pointer refers to a member that the next call overwrites, so it should not be kept across
    // calls. The backend copy is renewed together with it, so the two belong to the same moment.
    login_ = runtime_.state.loginRecord();
    login = login_ ? &*login_ : nullptr;
    backend = runtime_.state.backend;
    return login;
}

// Must be paired with releaseProtectedEditor, which undoes both the count and the hold on the
// update service. The service may be absent, and then just the count changes.
void ShellRepairEditor::holdProtectedEditor() {
    ++openEditors_;
    if (AppUpdateService* updates = runtime_.updates()) updates->acquireProtectedEditor();
}

void ShellRepairEditor::releaseProtectedEditor() {
    --openEditors_;
    if (AppUpdateService* updates = runtime_.updates()) updates->releaseProtectedEditor();
}

void ShellRepairEditor::showOperationError(const std::string& title, const std::string& message) {
    // shellRepairRunSave compares this counter before and after a save, so an error shown here
    // suppresses its general failure notice.
    ++operationErrorsShown_;
    static_cast<void>(runtime_.state.showOperationError(title, std::make_exception_ptr(StateError(message))));
}

std::optional<RentalPoint> ShellRepairEditor::currentScopedPoint() {
    return nurv::currentScopedPoint(runtime_.state.pointScope());
}

// The runtime's own check is used when it is set and the next backend runs; in other cases the
// requirement built in the constructor answers. Its login is a plain pointer into this object,
// hence the refresh right before the call.
QCoro::Task<bool> ShellRepairEditor::requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) {
    if (runtime_.requireOpenShiftForAction && runtime_.state.backend == BackendKind::next)
        co_return co_await runtime_.requireOpenShiftForAction(std::move(point), std::move(action));
    shiftRequirement_.login = loginRecord();
    co_return co_await nurv::requireOpenShiftForAction(&shiftRequirement_, std::move(point), std::move(action));
}

// Opens the form for a given repair, or for a new one when none is given, and finishes when the
// dialog closes. The steps build on each other: login, lists, state, flags, then the dialog, whose
// view and footer read all of them.
QCoro::Task<void> ShellRepairEditor::openRepairEditorForm(std::optional<RepairRecord> repair) {
    AppShellState& shell = runtime_.state;
    loginRecord();
    saved_ = false;
    // Before the state is filled, because the model used for that works on the lists loaded here.
    loadEditorLists();
    if (!repair) {
        shell.applyChange([this] { resetRepairEditor(); });
    } else {
        // The payment composition is read for a super administrator on the next backend, which is
        // what selectIntoEditor reports back.
        if (selectIntoEditor(*repair)) loadRepairPaymentComposition();
    }
    // The held prepayment is looked up before the flags, since it is one of the inputs that decide
    // which fields are locked.
    const bool held = repair && paidAmountIsHeldPrepayment(*repair);
    flags_ = repairEditorEntryFlags(repair ? &*repair : nullptr, shell.backend, login, held);
    if (!shell.mounted()) co_return;
    state_.editorParts = workspaceParts_;
    state_.amountsLocked = flags_.moneyLock;
    // Quantities already in the state are kept; the repair's text is the source just for a repair
    // that brought none.
    if (repair && state_.partQuantities.empty()) {
        RepairEditorModel model = editorModel();
        state_.partQuantities = inferPartQuantitiesFromText(model, *repair);
    }

    ActionDialogOptions options;
    options.width = 660;
    options.footerBuilder = [this](DialogRebuild, DialogClose close) { return buildActionBar(std::move(close)); };
    // The question about losing the input is put for a new order alone; an existing repair closes
    // without it.
    if (!repair) {
        options.closeGuard = [this](QWidget* dialog) -> QCoro::Task<bool> {
            if (saved_) return shellRepairAllowClose();
            return confirmDiscardDialog(QPointer<QWidget>(dialog),
                                        QStringLiteral("Ремонт не будет создан, введённые данные не сохранятся."),
                                        QStringLiteral("Закрыть оформление ремонта?"));
        };
    }
    QWidget* context = dialogContext();
    if (context == nullptr) co_return;
    // The dialog is found by the test and closed by the save; it is the
    // window's only repair dialog while this road keeps it.
    auto* dialog = new ActionDialog(
        context, [this](DialogRebuild) { return buildEditorView(); }, QString::fromStdString(flags_.title), options);
    dialog->setObjectName(QStringLiteral("repair-editor-dialog"));
    // The dialog must survive its closing, because the coroutine below is waiting for its finished
    // signal; deleteLater at the end takes over the deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog_ = dialog;
    dialog->open();
    refreshEditor();
    // A pointer of its own, not dialog_: once this dialog is hidden, start() may already have put
    // a newer one into dialog_, and that one must not be deleted here.
    const QPointer<ActionDialog> own(dialog);
    co_await qCoro(dialog, &QDialog::finished);
    if (!own.isNull()) own->deleteLater();
}

// Clients come from the workspace, or from the entity cache when the workspace has none. They are
// held as a shared constant list so that refreshEditor can pass them on without copying them each
// time.
void ShellRepairEditor::loadEditorLists() {
    AppShellState& shell = runtime_.state;
    clients_ = std::make_shared<const std::vector<ClientRecord>>(
        !shell.lists.clients.empty() ? shell.lists.clients
                                     : listCachedClients(runtime_.services.entityCache.get(), shell.clock()));
    services_ = shell.lists.workspace.services;
    workspaceParts_ = shell.lists.workspace.parts;
    const bool next = shell.backend == BackendKind::next;
    if (next && runtime_.services.listReader.isSet()) {
        // On the next backend the parts are read from the cache and the services just when the
        // workspace had none. A failed read is logged and leaves the workspace's copies in use;
        // since services are read first, their failure leaves the parts as they were too.
        try {
            if (services_.empty()) services_ = runtime_.services.listReader.get().listCachedServices();
            workspaceParts_ = runtime_.services.listReader.get().listCachedParts();
        } catch (const std::exception& error) {
            appendDebugLog(std::string("repair_editor:parts error=") + error.what());
        }
    }
}

// Fills the editor from a repair and returns whether its payment composition should be loaded as
// well. The caller has to act on that answer, because the composition is not read here.
bool ShellRepairEditor::selectIntoEditor(const RepairRecord& repair) {
    AppShellState& shell = runtime_.state;
    const bool compositionWanted = isSuperAdminOnNextBackend(login, shell.backend);
    // The stored server row gives the problem text as it was saved.
    std::optional<CachedEntityRecord> stored;
    // A repair without a local id has no key for the stored row, so the editor is filled from the
    // list record alone.
    const std::string id = normalizedKey(repair.local_repair_id.value_or(std::string()));
    if (shell.backend == BackendKind::next && !id.empty()) {
        try {
            stored = store_->entityCache().findCachedEntityById("repairs", id);
        } catch (const std::exception& error) {
            appendDebugLog(std::string("repair_editor:snapshot error=") + error.what());
        }
        // A row waiting to be deleted is not used as the source of the problem text.
        if (stored && stored->operation == "delete") stored.reset();
    }
    shell.applyChange([this, &repair, &shell, &stored, compositionWanted] {
        RepairEditorModel model = editorModel();
        std::optional<RentalPoint> point;
        for (const RentalPoint& p : shell.points)
            if (!trimText(p.name).empty() && normalizedKey(p.name) == normalizedKey(repair.point_name)) point = p;
        // A repair whose point name matches no listed point opens at the point selected in the
        // shell.
        if (!point) point = shell.selectedPoint;
        // The payload is passed by pointer into stored, which lives until this method returns.
        selectRepairIntoEditor(model, repair, point, compositionWanted, stored ? &stored->payload : nullptr);
        shell.postStatus("Выбран ремонт: " + repair.bike_name);
    });
    return compositionWanted;
}

// --- RepairSaveCompletionShell ---

void ShellRepairEditor::resetRepairEditor() {
    // Needed first: both the people and the model below read the login member.
    loginRecord();
    RepairEditorModel model = editorModel();
    const RepairPeople people = repairPeople();
    // The proposed master is the user's own employee or the one of an open shift. When neither is
    // found, the new order starts without a master.
    const std::optional<EmployeeRecord> master = currentEmployeeOrShiftEmployee(people);
    resetRepairEditorState(model, runtime_.state.selectedPoint ? runtime_.state.selectedPoint : currentScopedPoint(),
                           master ? std::optional<std::int64_t>(master->id) : std::nullopt,
                           runtime_.state.clock().now());
}

void ShellRepairEditor::selectRepairSection() { static_cast<void>(openSection(&runtime_.state, AppSection::repair)); }

QCoro::Task<void> ShellRepairEditor::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

// The refresh is a separate step because the view and the bar do not read the shell themselves;
// they show what refreshEditor last gave them.
void ShellRepairEditor::postStatus(const std::string& text) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &text] { state->postStatus(text); });
    refreshEditor();
}

void ShellRepairEditor::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

void ShellRepairEditor::writeDebugLogLine(const std::string& line) { runtime_.state.appendDebugLog(line); }

// --- RepairEditorSaveShell ---

bool ShellRepairEditor::viewShown() { return runtime_.state.mounted(); }

Clock& ShellRepairEditor::clock() { return runtime_.state.clock(); }

// The model works on state_ and the shell's fields directly: callbacks change m.state, drop the
// model and then read the result from state_. It is made anew for each use, which also takes the
// administrator flag from the current login.
RepairEditorModel ShellRepairEditor::editorModel() {
    AppShellState& shell = runtime_.state;
    return RepairEditorModel{state_,          shell.selectedRepair, shell.repairPoint,          services_,
                             workspaceParts_, shell.employees,      isAdministratorLogin(login)};
}

// Reads the login member without refreshing it, so callers run loginRecord() first, as
// resetRepairEditor and repairEmployee do.
RepairPeople ShellRepairEditor::repairPeople() {
    RepairPeople people;
    people.login = login;
    people.backend = runtime_.state.backend;
    people.employees = runtime_.state.employees;
    people.userEmployee = actingEmployee();
    // The user's own open shift first: another employee's may be open too.
    const std::optional<std::int64_t> own =
        people.userEmployee ? std::optional<std::int64_t>(people.userEmployee->id) : std::nullopt;
    people.allPointsOpenShift = findActiveShift(openShiftsAt(std::nullopt), own);
    // Without a scoped point the point's shift stays empty, and the shift found across the points
    // is the one left to go by.
    if (const std::optional<RentalPoint> point = currentScopedPoint())
        people.pointOpenShift = findActiveShift(openShiftsAt(point), own);
    return people;
}

std::vector<RentalPoint> ShellRepairEditor::workspacePoints() { return runtime_.state.points; }

std::optional<RentalPoint> ShellRepairEditor::findAccessiblePointMatching(const RentalPoint& point) {
    return nurv::findAccessiblePointMatching(runtime_.state.pointScope(), point);
}

bool ShellRepairEditor::userHasAllPointsAccess() { return nurv::userHasAllPointsAccess(runtime_.state.pointScope()); }

std::optional<EmployeeRecord> ShellRepairEditor::actingEmployee() {
    // Kept in a local variable, because the employee is found through it by pointer and has to be
    // copied before the scope goes away.
    const ShellPointScope scope = runtime_.state.pointScope();
    if (const EmployeeRecord* employee = nurv::findEmployeeForCurrentUser(scope)) return *employee;
    return std::nullopt;
}

std::string ShellRepairEditor::employeeBindingMissingMessage() { return kShellRepairBindingMissing; }

// Both sources are handed over, the legacy shift list and the entity cache, together with the
// backend. An empty point asks across the points, as repairPeople and the shift requirement do.
std::vector<EmployeeShiftRecord> ShellRepairEditor::openShiftsAt(const std::optional<RentalPoint>& point) {
    return openCashShiftsOf(runtime_.state.backend, runtime_.state.legacyLists.shifts,
                            runtime_.services.entityCache.get(), runtime_.state.points, point);
}

// The legacy backend's shifts carry no server id: the point's open shift,
// the user's own first, serves there as it is.
std::optional<EmployeeShiftRecord> ShellRepairEditor::usableShiftAtPoint(const RentalPoint& point) {
    if (runtime_.state.backend == BackendKind::legacy) {
        const std::optional<EmployeeRecord> own = actingEmployee();
        return openShiftOfPointOwnFirst(openShiftsAt(point), point,
                                        own ? std::optional<std::int64_t>(own->id) : std::nullopt);
    }
    // On the next backend the choice goes through the shared rule, which also gets the login, the
    // user's employee, the points within the user's scope and the clock.
    RentalResponsibleContext context;
    context.login = loginRecord();
    context.findEmployeeForCurrentUser = [this] { return actingEmployee(); };
    context.isPointInUserScope = [this](const RentalPoint& p) {
        return nurv::isPointInUserScope(runtime_.state.pointScope(), std::optional<RentalPoint>(p));
    };
    context.clock = &clock();
    return usableShiftOfPoint(context, openShiftsAt(point), point);
}

// The drawer's cash is not read by this editor: the refund note says so.
std::optional<Money> ShellRepairEditor::cashInDrawer(const RentalPoint&) { return std::nullopt; }

// Compares the repair with the stored operations; the answer decides at opening which money fields
// the flags lock.
bool ShellRepairEditor::paidAmountIsHeldPrepayment(const RepairRecord& repair) {
    return isPaidAmountHeldPrepayment(*store_, runtime_.state.backend, repair,
                                      [this](const std::string& line) { appendDebugLog(line); });
}

// An empty result means the question was cancelled, while a confirmed empty entry comes back as an
// empty text. Callers can tell the two apart.
QCoro::Task<std::optional<std::string>> ShellRepairEditor::promptText(std::string message, std::string title) {
    const QPointer<QWidget> context(dialog_.isNull() ? dialogContext() : dialog_.data());
    const std::optional<QString> text =
        co_await promptTextInput(context, QString::fromStdString(message), QString::fromStdString(title));
    if (!text) co_return std::nullopt;
    co_return text->toStdString();
}

QCoro::Task<std::optional<std::string>> ShellRepairEditor::askRepairPaymentMethod(std::string message,
                                                                                  std::string title) {
    const QPointer<QWidget> context(dialog_.isNull() ? dialogContext() : dialog_.data());
    co_return co_await shellRepairAskMethod(context, std::move(message), std::move(title));
}

// The returned function is not a coroutine itself: it passes a copy of the action into
// shellRepairTellRefusals, whose frame keeps that copy until the task ends. The action therefore
// stays alive even if the wrapper is destroyed while it runs.
std::function<QCoro::Task<void>()> ShellRepairEditor::tellingRefusals(std::function<QCoro::Task<void>()> action) {
    AppShellState* state = &runtime_.state;
    return [action = std::move(action), state] { return shellRepairTellRefusals(action, state); };
}

QCoro::Task<void> ShellRepairEditor::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) {
    co_await runtime_.state.runExclusiveBusyAction(tellingRefusals(std::move(action)));
}

// Not awaited: the save does not wait for the confirmation of its operation.
void ShellRepairEditor::startAutoConfirmation(const std::string& operationId) {
    static_cast<void>(runBusinessAutoConfirmation(runtime_.sync, operationId));
}

// The amounts arrive already worked out and are stored as given; the device id and the time of
// saving are added here.
void ShellRepairEditor::saveLegacyRepair(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                                         const std::optional<RentalPoint>& point, Money labour, Money parts,
                                         Money total, const std::string& problemText) {
    AppShellState& shell = runtime_.state;
    nurv::saveLegacyRepair(mainDatabase(), shell.clock(),
                           legacyRepairSaveInputs(model, employee, point, {labour, parts, total}, problemText,
                                                  legacyDeviceId(), shell.clock().now()));
}

// --- the dialog ---

std::vector<PartStockRecord> ShellRepairEditor::offeredParts() {
    // Offers the parts of the repair's point, or the whole catalogue when no point is chosen. A
    // part already in the order is offered wherever it is stored, so it can still be seen and
    // reduced: at point A, a part of point B with quantity 2 is listed, with quantity 0 it is not.
    const std::optional<RentalPoint>& point = runtime_.state.repairPoint;
    RepairEditorModel model = editorModel();
    std::vector<PartStockRecord> out;
    for (const PartStockRecord& part : editorPartsCatalog(model)) {
        const auto it = state_.partQuantities.find(part.id);
        const bool chosen = it != state_.partQuantities.end() && it->second > 0;
        if (!point || sameNormalisedName(part.point_name, point->name) || chosen) out.push_back(part);
    }
    return out;
}

// Goes by the repair's point, then by the user's current one; with neither the list is empty.
// Employees without a local reference are left out.
std::vector<EmployeeRecord> ShellRepairEditor::masterChoices() {
    std::optional<RentalPoint> point = runtime_.state.repairPoint;
    if (!point) point = currentScopedPoint();
    std::vector<EmployeeRecord> out;
    if (!point) return out;
    for (const EmployeeRecord& employee : runtime_.state.employees)
        if (!trimText(employee.local_ref.value_or(std::string())).empty() && employeeWorksAtPoint(&employee, &*point))
            out.push_back(employee);
    return out;
}

// The one way from the state to the dialog: the inputs of the view and the bar are rebuilt in
// full, so a change to state_ has to be followed by this call to become visible. Either widget may
// be missing, because both are built separately and are held by guarded pointers.
void ShellRepairEditor::refreshEditor() {
    AppShellState& shell = runtime_.state;
    // The shell's own busy action and this editor's save both lock the form.
    const bool busy = shell.busy || saving_;
    const bool readOnly = flags_.viewOnly;
    const std::optional<RepairRecord>& repair = shell.selectedRepair;
    const bool editing = repair.has_value();
    if (!view_.isNull()) {
        RepairEditorViewInputs in;
        in.repair = repair;
        in.locked = busy || readOnly;
        in.correctionMode = flags_.closedCorrection || flags_.correctionMode;
        // The lock applies on the next backend; the legacy one leaves the amounts open even when
        // the flag is set.
        in.moneyLocked = shell.backend == BackendKind::next && state_.amountsLocked;
        in.superAdministrator = editing && isSuperAdminLogin(login);
        // An existing repair needs the right to edit and a new one the right to create, so a user
        // may have one and lack the other.
        in.mayCreateOrEdit =
            !readOnly && (editing ? canEditInSection(login, "repair") : canCreateInSection(login, "repair"));
        // A new order lets its author choose the master; on an existing repair that is left to
        // administrators.
        in.masterChoosable = !editing || isAdministratorLogin(login);
        in.selectedClient = state_.selectedClient;
        in.clients = clients_;
        in.points = shell.points;
        in.selectedPoint = shell.repairPoint;
        in.employees = masterChoices();
        in.selectedEmployee = state_.masterEmployeeId;
        in.bike = state_.bikeText;
        in.comment = state_.descriptionText;
        in.labour = state_.laborAmountText;
        in.partsAmount = state_.partsAmountText;
        in.total = state_.totalAmountText;
        // A new order is shown without a paid amount.
        if (editing) in.paid = state_.paidAmountText;
        in.paymentMethod = state_.paymentMethodLabel;
        in.paymentStatus = state_.paymentStatus;
        in.composition = state_.editedPaymentComposition;
        in.compositionLoading = state_.paymentCompositionLoading;
        in.compositionProblem = state_.paymentCompositionMessage;
        in.compositionActions = editing && isSuperAdminOnNextBackend(login, shell.backend);
        in.services = services_;
        in.serviceQuantities = state_.serviceQuantities;
        in.parts = offeredParts();
        in.partQuantities = state_.partQuantities;
        in.acceptedDate = shellRepairDate(state_.acceptedAt);
        in.issueDate = shellRepairDate(state_.closedAt);
        in.refusals = repairAmountRefusals(state_, editing);
        view_->setInputs(std::move(in));
    }
    if (!bar_.isNull()) {
        RepairEditorActionBarInputs bar;
        bar.busy = busy;
        bar.status.readOnly = readOnly;
        bar.status.correction = flags_.correctionMode;
        bar.status.editing = editing;
        bar.status.repairOpen = !repair || isRepairOrderOpen(*repair);
        bar.status.repairCancelled = repair && isCancelledRepair(*repair);
        if (repair && editing) {
            // Cancellation is offered when the rule finds no reason against it; the bar gets a yes
            // or no and not the reason.
            bar.cancelOffered = !repairCancellationBlockReason(this, *repair).has_value();
            // Both conditions must hold: the repair is in a finished status, and the user may edit
            // repairs as an administrator.
            bar.returnToWorkOffered = isFinishedRepairStatus(repair->status) && canEditRepairsAsAdmin();
        }
        if (repairAmountRefusals(state_, false).any()) bar.status.amountsRefusal = repairAmountsRefusalText(state_);
        bar.status.canSave = repairEditorCanSave(readOnly, editing, state_.selectedClient.has_value(),
                                                 !shell.points.empty(), shell.repairPoint.has_value());
        bar_->update(bar);
    }
}

// Wires the view's events to the editor's state. Which callbacks are set depends on the login and
// the selected repair at this moment, so the state must be filled before the dialog asks for its
// view.
QWidget* ShellRepairEditor::buildEditorView() {
    AppShellState* shell = &runtime_.state;
    RepairEditorViewCallbacks cb;
    // The common path of an edit: change the state through a fresh model inside the shell's
    // applyChange, then refresh the dialog. It is copied into the callbacks, so it does not depend
    // on this method's locals.
    const auto change = [this, shell](std::function<void(RepairEditorModel&)> f) {
        shell->applyChange([this, &f] {
            RepairEditorModel model = editorModel();
            f(model);
        });
        refreshEditor();
    };
    cb.chooseRepairClient = [change, shell](const ClientRecord& client) {
        change([&client](RepairEditorModel& m) { m.state.selectedClient = client; });
        shell->applyChange([shell, &client] { shell->postStatus("Выбран клиент: " + clientDisplayName(client)); });
    };
    cb.clearRepairClient = [change] { change([](RepairEditorModel& m) { m.state.selectedClient.reset(); }); };
    // «Добавить клиента»: the client screens' quick creation over the
    // editor's window at the repair's point; the new client is chosen, and
    // the status keeps what the creation said (a club card left unissued).
    if (runtime_.newClientRoad) {
        const std::function<void(const ClientRecord&)> choose = [change](const ClientRecord& client) {
            change([&client](RepairEditorModel& m) { m.state.selectedClient = client; });
        };
        // Offered just when the runtime has a way to create clients. The repair's point goes along
        // by its external id, or as an empty text when there is no point or no such id.
        cb.createRepairClient = [this, choose] {
            const std::string point =
                runtime_.state.repairPoint ? runtime_.state.repairPoint->external_id.value_or(std::string()) : "";
            static_cast<void>(addRepairClientOverRoad(&runtime_, QPointer<QWidget>(dialog_.data()), point, choose));
        };
    }
    // The change of point may return a notice for the user; it is posted as a second change, after
    // the model has been updated and the dialog refreshed.
    cb.changeRepairPoint = [change, shell](std::optional<RentalPoint> point) {
        std::optional<std::string> notice;
        change([&](RepairEditorModel& m) { notice = changeRepairEditorPoint(m, point); });
        if (notice) shell->applyChange([shell, &notice] { shell->postStatus(*notice); });
    };
    cb.changeRepairEmployee = [change](std::optional<std::int64_t> id) {
        change([id](RepairEditorModel& m) { m.state.masterEmployeeId = id; });
    };
    // The bike and the comment go straight into state_ and skip applyChange: no other field is
    // worked out from them, so a refresh of the dialog is enough.
    cb.changeBike = [this](const std::string& text) {
        state_.bikeText = text;
        refreshEditor();
    };
    cb.changeComment = [this](const std::string& text) {
        state_.descriptionText = text;
        refreshEditor();
    };
    // Goes through repairAmountEdited with the name of the field, because labour, parts and total
    // depend on one another and the edited one must be known.
    cb.amountEdited = [change](RepairAmountField field, const std::string& text) {
        change([field, &text](RepairEditorModel& m) { repairAmountEdited(m, field, text); });
    };
    cb.paidEdited = [change](const std::string& text) {
        change([&text](RepairEditorModel& m) {
            m.state.paidAmountText = text;
            // Marks the sum as typed by the user, as opposed to one filled in from the repair.
            m.state.paidAmountEdited = true;
        });
    };
    cb.changeRepairPaymentMethod = [change](const std::string& label) {
        change([&label](RepairEditorModel& m) { m.state.paymentMethodLabel = normalizePaymentMethodLabel(label); });
    };
    cb.setRepairServiceQuantity = [change](std::int64_t id, std::int64_t count) {
        change([id, count](RepairEditorModel& m) { changeRepairServiceQuantity(m, id, count); });
    };
    cb.setRepairPartQuantity = [change](const PartStockRecord& part, std::int64_t count) {
        change([&part, count](RepairEditorModel& m) { changeRepairPartQuantity(m, part, count); });
    };
    cb.pickServices = [this] { pickServices(); };
    // Set for a super administrator on the next backend with an existing repair, the same
    // condition under which the composition is loaded.
    if (isSuperAdminOnNextBackend(login, shell->backend) && shell->selectedRepair) {
        cb.editRepairPaymentComposition = [this] { changeRepairPaymentComposition(); };
        cb.syncRepairPaymentComposition = [this] { static_cast<void>(confirmRepairPaymentComposition()); };
    }
    cb.pickParts = [this] { pickParts(); };
    cb.changeRepairAcceptedDate = [change, shell](QDate date) {
        change([&](RepairEditorModel& m) {
            m.state.acceptedAt = shellRepairInstant(date, m.state.acceptedAt, shell->clock());
            // The flags record that the date now comes from the user: touched, and no longer a
            // proposal of the editor.
            m.state.acceptedAtTouched = true;
            m.state.acceptedAtProposed = false;
        });
    };
    cb.changeRepairIssueDate = [change, shell](QDate date) {
        change([&](RepairEditorModel& m) {
            m.state.closedAt = shellRepairInstant(date, m.state.closedAt, shell->clock());
            m.state.closedAtTouched = true;
        });
    };
    ClientQueryMatcher matcher = [](std::string_view query) {
        // The query arrives as a view that may not outlive this call, so the returned predicate
        // keeps its own copy.
        const std::string q(query);
        return [q](const ClientRecord& client) {
            return matchesSearchQuery(q, {clientDisplayName(client), client.phone, client.phone_normalized});
        };
    };
    auto* view = new RepairEditorView(RepairEditorViewInputs{}, std::move(cb), shell->clock(), std::move(matcher));
    view_ = view;
    // The view is created without inputs and gets them on the next turn of the event loop, after
    // the dialog has taken it in. The view is the call's context, so nothing runs if it is
    // destroyed before that.
    QMetaObject::invokeMethod(
        view, [this] { refreshEditor(); }, Qt::QueuedConnection);
    return view;
}

// The close function comes from the dialog and is copied into the callbacks. Cancelling and
// returning to work do nothing without a selected repair, and each takes its own copy of the
// repair, since the selection may change while they run.
QWidget* ShellRepairEditor::buildActionBar(std::function<void()> close) {
    RepairEditorActionBarCallbacks callbacks;
    callbacks.close = close;
    callbacks.save = [this] { onSave(); };
    // Both run without being awaited; the dialog closes when they succeed
    // and the workspace is still shown.
    callbacks.cancelRepair = [this, close] {
        if (!runtime_.state.selectedRepair) return;
        static_cast<void>(cancelRepairThenClose(this, *runtime_.state.selectedRepair, close));
    };
    callbacks.returnToWork = [this, close] {
        if (!runtime_.state.selectedRepair) return;
        static_cast<void>(returnRepairToWork(this, *runtime_.state.selectedRepair, close));
    };
    auto* bar = new RepairEditorActionBar(std::move(callbacks));
    bar_ = bar;
    // Filled a turn later, like the view: the bar's state comes from refreshEditor.
    QMetaObject::invokeMethod(
        bar, [this] { refreshEditor(); }, Qt::QueuedConnection);
    return bar;
}

void ShellRepairEditor::onSave() {
    // A second press while a save is running is ignored; the flag is set before the refresh, so
    // the form is already locked when the save starts.
    if (saving_) return;
    saving_ = true;
    refreshEditor();
    // Read before the save starts, so a failure notice is titled by what the user was doing,
    // whatever the save does to the selection.
    const bool newRepair = !runtime_.state.selectedRepair.has_value();
    QPointer<QWidget> context(dialog_.data());
    // The dialog being saved is remembered by itself, so a late answer closes that one and not
    // whatever dialog_ holds by then.
    QPointer<ActionDialog> dialog = dialog_;
    static_cast<void>(shellRepairRunSave(this, &runtime_.state, context, newRepair, [this, dialog](bool saved) {
        saving_ = false;
        // On success the dialog closes and no refresh is needed. After a failure, or when the
        // dialog is gone, the refresh unlocks what is still shown.
        if (saved && !dialog.isNull()) {
            dialog->done(QDialog::Accepted);
            return;
        }
        refreshEditor();
    }));
}

// Changes the method and, when one is given, the payment status; without a status the one in the
// editor stays.
void ShellRepairEditor::applyRepairPaymentToEditor(const std::string& label, const std::optional<std::string>& status) {
    AppShellState* shell = &runtime_.state;
    // Always one of the four labels: an empty or unknown text reads as cash.
    const std::string normalized = normalizePaymentMethodLabel(label);
    shell->applyChange([this, &normalized, &status] {
        state_.paymentMethodLabel = normalized;
        if (status) state_.paymentStatus = *status;
    });
    refreshEditor();
}

// Saves a repair with a new payment method and status by the same path as the dialog: the repair
// is selected into state_, the payment is put over it and submitRepairEditor does the rest. The
// order matters, because selecting the repair fills the payment fields from the record and would
// undo the new ones.
QCoro::Task<bool> ShellRepairEditor::saveRepairWithPayment(RepairRecord repair, std::string label, std::string status) {
    loginRecord();
    // An open editor keeps its own lists; a save from the list reads them.
    if (dialog_.isNull()) loadEditorLists();
    if (selectIntoEditor(repair)) loadRepairPaymentComposition();
    applyRepairPaymentToEditor(label, status);
    const QPointer<QWidget> context = actionContext();
    bool saved = false;
    // Writing to a local by reference works because the save is awaited here, so this frame
    // outlives the callback.
    std::function<void(bool)> done = [&saved](bool ok) { saved = ok; };
    co_await shellRepairRunSave(this, &runtime_.state, context, false, std::move(done));
    co_return saved;
}

// Reads how the paid amount is split between methods. The work is done on a separate composition
// object, and its results are copied into state_ after applyRepairPaymentComposition accepts them.
void ShellRepairEditor::loadRepairPaymentComposition() {
    AppShellState& shell = runtime_.state;
    if (!shell.selectedRepair) return;
    const RepairRecord repair = *shell.selectedRepair;
    RepairPaymentCompositionState composition;
    composition.generation = state_.editorGeneration;
    // Each load gets a new generation number, kept in the editor's state, by which a result can be
    // recognised as belonging to this load and not to an earlier one.
    const std::int64_t generation = beginRepairPaymentCompositionLoad(composition);
    state_.editorGeneration = generation;
    state_.paymentCompositionLoading = true;
    const RepairPaymentCompositionRead read = readRepairPaymentComposition(*store_, repair);
    const std::optional<std::string> selected =
        shell.selectedRepair
            ? std::optional<std::string>(normalizedKey(shell.selectedRepair->local_repair_id.value_or(std::string())))
            : std::nullopt;
    // The result is checked against the generation, the repair selected now and the shell still
    // being shown, so a composition read for one repair does not land in another's form.
    if (applyRepairPaymentComposition(composition, generation, selected, shell.mounted(), read)) {
        state_.paymentCompositionLoading = composition.loading;
        state_.loadedPaymentComposition = composition.confirmed;
        state_.editedPaymentComposition = composition.editable;
        state_.paymentCompositionEdited = composition.changed;
        state_.paymentCompositionMessage = composition.message;
    }
}

void ShellRepairEditor::changeRepairPaymentComposition() {
    if (state_.paymentCompositionLoading) return;
    const std::string title = "Состав оплаты не изменён";
    // Editing starts from a confirmed composition; without one the stored explanation is shown, or
    // a request to synchronise when there is none.
    if (!state_.loadedPaymentComposition || !state_.editedPaymentComposition) {
        showOperationError(title, state_.paymentCompositionMessage.value_or(
                                      "Состав оплаты не подтверждён. Синхронизируйте ремонт и повторите."));
        return;
    }
    std::optional<Money> paid = readTypedAmount(state_.paidAmountText);
    // A negative sum is treated like unreadable text: "-5" ends in the error below, while "0" goes
    // on to the dialog.
    if (paid && paid->isNegative()) paid.reset();
    if (!paid) {
        showOperationError(title, "Сначала укажите корректную сумму в поле «Оплачено».");
        return;
    }
    static_cast<void>(
        shellRepairCompose(this, QPointer<QWidget>(dialog_.data()), *paid, *state_.editedPaymentComposition));
}

// Called after the composition dialog has closed, so the shell is checked first.
void ShellRepairEditor::applyEditedComposition(std::vector<PaymentMethodAmount> composition) {
    if (!viewShown()) return;
    AppShellState* shell = &runtime_.state;
    shell->applyChange([this, &composition] {
        // With a single method the label follows it: cash alone sets the label to cash. A split
        // such as 300 in cash and 200 by card leaves the label as it was. The label is read before
        // the list is moved away below.
        if (composition.size() == 1)
            state_.paymentMethodLabel = normalizePaymentMethodLabel(composition.front().payment_method);
        state_.editedPaymentComposition = std::move(composition);
        state_.paymentCompositionEdited = true;
    });
    refreshEditor();
}

// Synchronises and then reads the composition again. The loading flag is set before the first wait
// and refuses both a second start and the editing of the composition until the result is in.
QCoro::Task<void> ShellRepairEditor::confirmRepairPaymentComposition() {
    if (!runtime_.state.selectedRepair || state_.paymentCompositionLoading) co_return;
    state_.paymentCompositionLoading = true;
    state_.paymentCompositionMessage.reset();
    refreshEditor();
    std::exception_ptr failure;
    try {
        // The order is needed: the sync brings the server's data, the reload puts it into the
        // workspace, and then the composition is read from the store.
        co_await runtime_.triggers.runManualSync();
        co_await nurv::reloadWorkspaceData(&runtime_.state, false);
        loadRepairPaymentComposition();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && viewShown()) {
        // On success the load above settles this flag; after a failure it is cleared here so that
        // the user can try again.
        state_.paymentCompositionLoading = false;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            state_.paymentCompositionMessage =
                "Не удалось подтвердить состав оплаты: " + describeServerRejection(error);
        }
    }
    refreshEditor();
}

// The catalogue and the counts are copied when the picker opens. Its answer is applied against
// those copies, so a reload of services_ in the meantime does not shift what the picked ids refer
// to.
void ShellRepairEditor::pickServices() {
    std::vector<ServiceRecord> catalog = services_;
    const RepairQuantities current = state_.serviceQuantities;
    std::vector<std::int64_t> ids;
    for (const ServiceRecord& s : catalog) ids.push_back(s.id);
    static_cast<void>(shellRepairPick(
        QPointer<QWidget>(dialog_.data()), CatalogPickerKind::service, servicePickerEntries(catalog), current,
        serviceCatalogSearch(catalog),
        [this](const CatalogPickerLearning& l) { recordLearnedSearchMatch("service", l.query, l.key, l.label); },
        [this, ids, current](std::map<std::int64_t, std::int64_t> picked) {
            AppShellState* shell = &runtime_.state;
            shell->applyChange([this, &ids, &current, &picked] {
                RepairEditorModel model = editorModel();
                // The picked counts go through the same change function as a single edit in the
                // form, so whatever that function updates along with a quantity is updated here
                // too.
                applyPickedRepairCounts(ids, current, picked, [&model](std::int64_t id, std::int64_t n) {
                    changeRepairServiceQuantity(model, id, n);
                });
            });
            refreshEditor();
        }));
}

// Like pickServices, but over the offered parts, so the picker shows the repair's point and the
// parts already chosen.
void ShellRepairEditor::pickParts() {
    std::vector<PartStockRecord> parts = offeredParts();
    const RepairQuantities current = state_.partQuantities;
    static_cast<void>(shellRepairPick(
        QPointer<QWidget>(dialog_.data()), CatalogPickerKind::part, partPickerEntries(parts), current,
        partCatalogSearch(parts),
        [this](const CatalogPickerLearning& l) { recordLearnedSearchMatch("part", l.query, l.key, l.label); },
        [this, parts, current](std::map<std::int64_t, std::int64_t> picked) {
            AppShellState* shell = &runtime_.state;
            std::vector<std::int64_t> ids;
            for (const PartStockRecord& p : parts) ids.push_back(p.id);
            shell->applyChange([this, &ids, &current, &picked, &parts] {
                RepairEditorModel model = editorModel();
                applyPickedRepairCounts(ids, current, picked, [&model, &parts](std::int64_t id, std::int64_t n) {
                    // A part's quantity is changed with its whole record, not its id, so the
                    // record is looked up among the parts the picker was opened with.
                    for (const PartStockRecord& p : parts)
                        if (p.id == id) changeRepairPartQuantity(model, p, n);
                });
            });
            refreshEditor();
        }));
}

// Remembers which entry a search query led to. Without a learning store nothing is recorded, and
// picking works the same.
void ShellRepairEditor::recordLearnedSearchMatch(const std::string& kind, const std::string& query,
                                                 const std::string& key, const std::string& label) {
    if (!runtime_.services.catalogLearning.isSet()) return;
    static_cast<void>(shellRepairLearn(&runtime_.services.catalogLearning.get(), kind, query, key, label));
}

}  // namespace nurv
