/*
 * Connects the bookings screen to the booking operations: creating, paying, changing status,
 * deleting and issuing as a rental. A screen callback starts a coroutine that asks its questions
 * first and then runs the write as an exclusive busy action. The write goes to the operation store
 * on the next backend and to the legacy database functions otherwise. A finished change starts a
 * workspace reload, and a section refresh hands the screen a new configuration built from the
 * shell state. One `ShellBookings` per section builder holds the lazily made services, the dialog
 * window and the last payment method.
 */
#include "bookings/screens/booking_section.h"

#include "bookings/operations/booking_activation_plan.h"
#include "bookings/operations/booking_operation_store.h"
#include "bookings/operations/cash_operation_payload.h"
#include "bookings/operations/legacy_booking_writes.h"
#include "bookings/rules/booking_words.h"
#include "bookings/screens/booking_issue_dialog.h"
#include "bookings/screens/bookings_screen.h"
#include "bookings/screens/legacy_booking_request.h"
#include "bookings/screens/new_booking_dialog.h"
#include "cache/lists/booking_projection.h"
#include "cache/records/inventory_availability.h"
#include "core/async/post_commit_refresh.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "navigation/frame/section_screen_switch.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "rentals/operations/promotions/organization_settings_service.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/screens/initial/client_promo_code.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/booking_form_defaults.h"
#include "shell/state/section_opening.h"
#include "shell/state/workspace_reload.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace nurv {

namespace {

// The clients section's quick creation; the booking form takes the client.
QCoro::Task<std::optional<ClientRecord>> newBookingClientOverRoad(AppShellRuntime* runtime, QPointer<QWidget> context) {
    std::optional<CreatedFormClient> created = co_await runtime->newClientRoad(std::move(context), std::string());
    if (!created) co_return std::nullopt;
    co_return std::move(created->client);
}

// The section's operations over one runtime, made at the first use (the
// services exist only once the runtime has been initialised).
class ShellBookings {
public:
    // Keeps a reference to the runtime, so the runtime must outlive this object; no service is
    // touched here.
    ShellBookings(AppShellRuntime& runtime, BookingClientHooksOf hooks)
        : runtime(runtime), clientHooks(std::move(hooks)) {}

    ShellNewRental& road() {
        if (!road_) road_ = std::make_unique<ShellNewRental>(runtime);
        return *road_;
    }
    // Built over the operation store of `road()`, so the first call also creates the road if
    // nothing else has.
    BookingOperationStore& store() {
        if (!store_) store_ = std::make_unique<BookingOperationStore>(road().operationStore());
        return *store_;
    }
    bool next() const { return runtime.state.backend == BackendKind::next; }
    // The point the bookings are made at: the workspace's, else the first
    // one in the user's scope.
    std::optional<RentalPoint> scopedPoint() {
        if (std::optional<RentalPoint> point = road().selectedWorkspacePoint()) return point;
        const std::vector<RentalPoint> points = road().pointsInUserScope();
        if (!points.empty()) return points.front();
        return std::nullopt;
    }
    // The legacy cache is asked by point name, with an empty name when there is no point; the next
    // backend's reader receives the optional point itself.
    std::vector<InventoryItemRecord> bikes(const std::optional<RentalPoint>& point) {
        if (!next()) return road().legacyRentalCache().listLegacyInventory(point ? point->name : std::string());
        return runtime.services.listReader.get().listCachedBikes(point);
    }

    AppShellRuntime& runtime;
    BookingClientHooksOf clientHooks;
    // The window the section's dialogs open over.
    QPointer<QWidget> context;
    // The payment method the last booking's prepayment was taken with.
    std::string paymentTypeInput;

private:
    // Declared before `store_`, which is built over this object's operation store: members are
    // destroyed in reverse order, so the store goes first.
    std::unique_ptr<ShellNewRental> road_;
    std::unique_ptr<BookingOperationStore> store_;
};

AppShellState& stateOf(ShellBookings* s) { return s->runtime.state; }

// The booking's change is stored and queued: the action ends at once, the
// reload (which may wait on the server for the point's drawer) runs on.
QCoro::Task<void> finishChange(ShellBookings* s, std::string status) {
    // The steps capture the state pointer and not `s`, because the reload goes on after this
    // coroutine has finished and must not depend on the section's object.
    AppShellState* state = &s->runtime.state;
    PostCommitRefreshSteps steps;
    steps.reload = [state] { return reloadWorkspaceData(state); };
    steps.notice = [state](const std::string& text) {
        state->applyChange([state, &text] { state->postStatus(text); });
    };
    steps.log = [state](const std::string& line) { state->appendDebugLog(line); };
    startRefreshAfterCommit(std::move(steps), "booking", std::move(status));
    co_return;
}

// --- payment, no-show, cancellation, deletion ---

QCoro::Task<void> paymentBody(ShellBookings* s, BookingRecord booking, std::string type, std::string status) {
    // The write runs before the first await, so a write that throws skips the notice and the
    // reload. The legacy branch passes the clock and device id itself.
    if (s->next()) {
        s->store().updateBookingPayment(booking, type, status);
    } else {
        updateLegacyBookingPayment(s->road().mainDatabase(), stateOf(s).clock(), s->road().legacyDeviceId(), booking,
                                   type, status);
    }
    co_await finishChange(s, "Оплата брони обновлена локально и поставлена в очередь");
}

QCoro::Task<void> statusBody(ShellBookings* s, BookingRecord booking, std::string status) {
    if (s->next()) {
        s->store().changeBookingStatus(booking, status);
    } else {
        changeLegacyBookingStatus(s->road().mainDatabase(), stateOf(s).clock(), s->road().legacyDeviceId(), booking,
                                  status);
    }
    // Only "no_show" has wording of its own; another status, such as "cancelled", gets the general
    // notice.
    const std::string notice = status == "no_show" ? "Бронь отмечена как неявка" : "Статус брони поставлен в очередь";
    co_await finishChange(s, notice);
}

QCoro::Task<void> deletionBody(ShellBookings* s, BookingRecord booking) {
    std::string status;
    if (s->next()) {
        s->store().deleteBooking(booking);
        status = "Бронь удалена локально для нового API, синхронизация поставлена в очередь";
    } else {
        deleteLegacyBooking(s->road().mainDatabase(), stateOf(s).clock(), s->road().legacyDeviceId(), booking);
        status = "Бронь удалена локально, синхронизация поставлена в очередь";
    }
    AppShellState* state = &stateOf(s);
    // The selection is dropped only when it is the deleted booking, and only after the deletion
    // has gone through, so a failed deletion leaves it in place.
    if (state->selectedBooking && isSameBooking(*state->selectedBooking, booking))
        state->applyChange([state] { state->selectedBooking.reset(); });
    co_await finishChange(s, std::move(status));
}

QCoro::Task<void> runPayment(ShellBookings* s, BookingRecord booking, std::string type, std::string status) {
    // The lambda is a plain function that passes copies into the coroutine's own frame. If the
    // lambda were itself a coroutine, its captures would live in the closure and could be gone
    // after a suspension.
    std::function<QCoro::Task<void>()> body = [s, booking, type, status] {
        return paymentBody(s, booking, type, status);
    };
    co_await stateOf(s).runExclusiveBusyAction(std::move(body));
}

QCoro::Task<void> runStatusChange(ShellBookings* s, BookingRecord booking, std::string status) {
    std::function<QCoro::Task<void>()> body = [s, booking, status] { return statusBody(s, booking, status); };
    co_await stateOf(s).runExclusiveBusyAction(std::move(body));
}

QCoro::Task<void> runDeletion(ShellBookings* s, BookingRecord booking) {
    AppShellState& state = stateOf(s);
    const std::optional<LoginRecord>& login = state.loginRecord();
    // The right is checked before the question is asked, so a user without it sees the refusal and
    // no confirmation. A missing login is passed on as null.
    if (!canDeleteInSection(login ? &*login : nullptr, "booking")) {
        co_await state.showOperationError(
            "Бронь не удалена",
            std::make_exception_ptr(StateError("У пользователя нет права «Удаление» в разделе «Бронирование».")));
        co_return;
    }
    // A booking without an inventory name is named by its number in the question, for example
    // "бронь #17".
    const std::string message =
        booking.inventory_name.empty() ? "бронь #" + std::to_string(booking.id) : booking.inventory_name;
    if (!co_await confirmDeletion(s->context, "Удалить бронь?", message)) co_return;
    std::function<QCoro::Task<void>()> body = [s, booking] { return deletionBody(s, booking); };
    co_await state.runExclusiveBusyAction(std::move(body));
}

// --- creation ---

std::optional<Json> recordBookingPrepaymentCashEntry(ShellBookings* s, const BookingFormResult& result,
                                                     const std::optional<RentalPoint>& point) {
    // Builds the cash entry without storing it; the caller puts it into the booking's request. The
    // amount is tested first, so a booking without a prepayment needs no payment method, while a
    // positive prepayment with a blank method throws.
    if (!result.prepayment.isPositive()) return std::nullopt;
    if (trimText(result.prepaymentMethod).empty()) throw StateError("Выбери способ оплаты предоплаты.");
    AppShellState& state = stateOf(s);
    CashOperationPayloadInputs in;
    in.login = state.loginRecord() ? &*state.loginRecord() : nullptr;
    in.category = "Предоплата брони";
    in.comment = "Бронь: " + clientDisplayName(result.client);
    // The entry's day is the local one, the first ten characters of the ISO text, while `in.at`
    // below is in UTC. At 01:30 on the 2nd in a UTC+3 zone the date is the 2nd although the UTC
    // moment still falls on the 1st.
    in.date = state.clock().now().toLocal().toIso8601().substr(0, 10);
    in.employee = s->road().findEmployeeForCurrentUser();
    in.amount = result.prepayment;
    in.point = point;
    in.paymentMethod = result.prepaymentMethod;
    in.at = state.clock().now().toUtc().toIso8601();
    if (point) {
        // Takes the first loaded shift that is usable at the point and has a local id. Without a
        // responsible context or such a shift the payload is still built, with `shiftId` left
        // unset.
        if (const RentalResponsibleContext* responsible = s->road().responsibleContext()) {
            for (const EmployeeShiftRecord& shift : s->road().loadedCashShifts()) {
                if (findUsableShiftAtPoint(*responsible, shift, *point) && shift.local_shift_id) {
                    in.shiftId = *shift.local_shift_id;
                    break;
                }
            }
        }
    }
    return buildCashOperationPayload(in);
}

// Prefers the employee's trimmed local reference, then a positive numeric id, then null. An
// employee with id 7 and no reference gives the number 7; an id of 0 that matches no employee
// gives null.
Json employeeReference(ShellBookings* s, std::int64_t id) {
    if (const std::optional<EmployeeRecord> employee = s->road().findEmployeeById(id)) {
        const std::string ref = trimText(employee->local_ref.value_or(""));
        if (!ref.empty()) return ref;
    }
    return id > 0 ? Json(id) : Json(nullptr);
}

QCoro::Task<void> createBooking(ShellBookings* s, BookingFormResult result) {
    const std::optional<RentalPoint> point = s->scopedPoint();
    if (s->next()) {
        BookingCreateRequest request;
        // Comes before the store call because it can throw on a missing payment method, at a
        // moment when nothing has been written yet.
        request.prepaymentCash = recordBookingPrepaymentCashEntry(s, result, point);
        request.client = result.client;
        request.bikes = result.items;
        request.point = point;
        request.start = result.start;
        request.hours = result.hours;
        request.halfHour = result.halfHour;
        request.days = result.days;
        request.tariffKind = result.tariffKind;
        request.total = result.price;
        request.prepayment = result.prepayment;
        request.prepaymentMethod = result.prepaymentMethod;
        request.comment = result.comment;
        request.employeeId = employeeReference(s, result.employeeId);
        s->store().createNextBooking(request);
    } else {
        const LegacyBookingCreate create = legacyBookingCreateFrom(result, point);
        createLegacyBooking(s->road().mainDatabase(), stateOf(s).clock(), s->road().legacyDeviceId(), create);
    }
    // Reached only after a successful write; the next form opens with this method already chosen.
    s->paymentTypeInput = result.prepaymentMethod;
    AppShellState* state = &stateOf(s);
    state->applyChange([state, &result] {
        state->selectedBooking.reset();
        state->selectedInventoryItem.reset();
    });
    const std::string notice =
        s->next() ? "Бронь создана в очереди нового API" : "Бронь создана локально и поставлена в очередь";
    co_await finishChange(s, notice);
}

BookingFormDialogs formDialogs(ShellBookings* s, QPointer<QWidget> window) {
    BookingFormDialogs dialogs;
    // The supplied hooks win over the runtime's own client road, and the two are not mixed. With
    // neither, the form gets an empty set of dialogs.
    if (s->clientHooks) {
        BookingClientHooks hooks = s->clientHooks(s->runtime);
        dialogs.pickReferralSource = std::move(hooks.pickReferralSource);
        dialogs.openNewClientDialog = std::move(hooks.openNewClientDialog);
        dialogs.saveClientAndActivateClubCard = std::move(hooks.saveClient);
        dialogs.showClientCreateError = std::move(hooks.showClientCreateError);
    } else if (s->runtime.newClientRoad) {
        // The clients section's road, over the form's window at the
        // workspace's point.
        AppShellRuntime* runtime = &s->runtime;
        QPointer<QWidget> context = window;
        dialogs.createClient = [runtime, context] { return newBookingClientOverRoad(runtime, context); };
    }
    return dialogs;
}

// The form over `over` (the section's window when none); a slot of the
// schedule board brings its bike, start and length.
QCoro::Task<void> startBookingFromSlot(ShellBookings* s, std::optional<NewBookingSlot> slot, QPointer<QWidget> over) {
    AppShellState& state = stateOf(s);
    // The callers do not wait for this coroutine, so it checks for itself that the shell is still
    // there, and does so again once the dialog has closed.
    if (!state.mounted()) co_return;
    state.applyChange([&state, &slot] {
        state.selectedBooking.reset();
        if (slot) state.selectedInventoryItem = slot->bike;
        state.postStatus("Новая бронь: выберите клиента, велосипед и время");
    });
    // The slot's caller may bring its own window. The form and the dialogs opened from it share
    // this one, so they stack over the same parent.
    const QPointer<QWidget> window = over ? over : s->context;
    const std::optional<RentalPoint> point = s->scopedPoint();
    NewBookingFormInputs inputs;
    inputs.clients = s->road().loadedClients();
    // A slot fixes bike, start and length as they were picked. Without one, the selected item is
    // offered only if it is available, the start is proposed from the clock, and the length keeps
    // the default of the inputs.
    if (slot) {
        inputs.bikes = {slot->bike};
        inputs.start = slot->start;
        inputs.minutes = slot->minutes;
    } else {
        if (state.selectedInventoryItem && isInventoryItemAvailable(*state.selectedInventoryItem))
            inputs.bikes = {*state.selectedInventoryItem};
        inputs.start = proposedBookingStart(state.clock().now());
    }
    inputs.paymentMethod = s->paymentTypeInput;
    if (const std::optional<EmployeeRecord> employee = s->road().findEmployeeForCurrentUser())
        inputs.employeeId = employee->id;
    BookingFormState formState = initNewBookingForm(newBookingFormInitialState(inputs));
    BookingFormContext context = bookingFormContextOf(inputs);
    context.busy = state.busy;
    context.inventory = s->bikes(point);
    context.rentals = s->road().rentalsOfSelectedPoint();
    context.workflowSettings = state.workspace.workflowSettings;
    std::vector<EmployeeRecord> employees;
    for (const EmployeeRecord& employee : state.employees) {
        // Without a point no employee is filtered out; with one, only those who work there are
        // offered.
        if (!point || employeeWorksAtPoint(&employee, &*point)) employees.push_back(employee);
    }
    const std::optional<BookingFormResult> result = co_await openNewBookingDialog(
        window, std::move(formState), std::move(context), formDialogs(s, window), std::move(employees), &state.clock());
    // No result means the form was closed without a booking. The shell may also have gone while
    // the dialog was open, so nothing is written in either case.
    if (!result || !state.mounted()) co_return;
    std::function<QCoro::Task<void>()> body = [s, booked = *result] { return createBooking(s, booked); };
    co_await state.runExclusiveBusyAction(std::move(body), std::string("Бронь не создана"));
}

// --- issue as a rental ---

struct IssuePreparation {
    BookingIssueInputs inputs;
    std::optional<RentalPoint> point;
    std::vector<EmployeeRecord> employees;
};

// A missing key reads as null and is refused like an unreadable amount, with the key in the
// message. Nothing falls back to zero, because these sums decide what the client pays.
Money reservedAmount(const Json& reservation, const char* key) {
    if (const std::optional<Money> amount = parseExactMoney(reservation.value(key, Json()))) return *amount;
    throw StateError(std::string("Сервер вернул некорректную сумму промокода: ") + key + ".");
}

// The issue's operation, time and amounts, after a promo code its reservation.
struct PromoIssue {
    // Identifies the issue on the next backend; with a remembered plan it is the earlier attempt's
    // id and not a new one.
    std::string operationId;
    Instant occurredAt;
    // The rental sum before a promo code, replaced by the server's net amount once a reservation
    // exists.
    Money total;
    Money due;
    // Set only after the server has accepted the promo code. Later steps test it to know whether
    // there is something to release or a remembered plan to clear.
    std::optional<Json> reservation;
    bool ended = false;  // the cashier gave up or the view is gone
};

QCoro::Task<void> releaseIssuePromotion(ShellBookings* s, BookingRecord booking, Json reservation,
                                        std::string rentalId) {
    // The server releases first and the local plan is forgotten afterwards. If the release throws,
    // the plan remains, so a retry can still find the same operation and rental. The id is read
    // through its text form, so it need not be a JSON string.
    co_await s->road().promotionService().releasePromoReservation(
        trimText(jsonTextForm(reservation.value("reservation_id", Json()))), rentalId);
    clearRememberedPromoPlan(s->road().mainDatabase(), booking);
}

// Without a code a new operation at `now` (the caller stamps the issue at its
// confirmation). With one, the remembered plan (unless its reservation was
// cancelled) gives the operation and its time, so that a retry reserves the
// same rental; changed terms are refused.
QCoro::Task<PromoIssue> reserveIssuePromotion(ShellBookings* s, IssuePreparation prepared, BookingIssueChoice choice,
                                              std::vector<std::string> bikeIds, Instant now) {
    ShellNewRental& road = s->road();
    MainDatabase& database = road.mainDatabase();
    const BookingRecord& booking = prepared.inputs.booking;
    PromoIssue issue{newBusinessOperationUuid(), now, choice.rentalSum, choice.amountDue, std::nullopt, false};
    // Without a code the new id, the passed time and the dialog's own sums are used as they are;
    // no plan is read or stored and the server is not asked.
    if (choice.promoCode.empty()) co_return issue;
    std::optional<RememberedPromoPlan> remembered = readRememberedPromoPlan(database, booking);
    if (remembered && isPromoReservationCancelled(database, remembered->rentalId)) remembered.reset();
    if (remembered) {
        // The old id and time must be taken over before planning, because the plan and the fresh
        // record below are built from them.
        issue.operationId = remembered->operationId;
        issue.occurredAt = remembered->occurredAt;
    }
    const BookingActivationPlan plan =
        planBookingActivation(road.operationStore(), issue.operationId, booking, bikeIds, issue.total);
    const RememberedPromoPlan fresh{
        issue.operationId, plan.rentalId, issue.occurredAt, choice.promoCode, static_cast<int>(choice.durationMinutes),
        plan.items};
    // The fresh record already carries the remembered operation and time, so a difference comes
    // from the rest: the rental, the code, the length or the planned items. Changing 2 days to 3
    // after a reservation is therefore refused.
    if (remembered && rememberedPromoPlanText(*remembered) != rememberedPromoPlanText(fresh))
        throw StateError("Условия выдачи изменились после проверки промокода. Сначала освободи незавершённый резерв.");
    // Stored before the reservation request, so that a lost answer or a closed program still
    // leaves the operation id under which the server may hold a reservation.
    storeRememberedPromoPlan(database, booking, fresh);
    const std::string clientId =
        prepared.inputs.client ? trimText(prepared.inputs.client->local_client_id.value_or("")) : std::string();
    if (clientId.empty()) throw StateError("Сначала синхронизируй клиента брони.");
    RentalPromotionsService& promotions = road.promotionService();
    co_await promotions.requireNoUnfinishedPromoReservation(clientId, choice.promoCode, plan.rentalId);
    // Relies on the caller having checked that the point is set.
    const std::string pointId = trimText(prepared.point->external_id.value_or(""));
    Json reserved;
    try {
        reserved = co_await promotions.reserveRentalPromotion(clientId, choice.promoCode, issue.operationId, plan.items,
                                                              issue.occurredAt, pointId, plan.rentalId);
    } catch (const ApiHttpError& error) {
        const int status = error.status();
        // These statuses are a definite refusal, so the plan can be forgotten unless the rental
        // has a confirmed mark. After another status, for example 500, the outcome is unknown and
        // the plan is kept for a retry. The error is passed on in both cases.
        const bool refused = status == 400 || status == 409 || status == 422;
        if (refused && !readAppMetaValue(database, kPromoConfirmedMarkPrefix + plan.rentalId))
            clearRememberedPromoPlan(database, booking);
        throw;
    }
    issue.reservation = reserved;
    issue.total = reservedAmount(reserved, "net_amount");
    const Money share = plan.selectedPrepayment;
    // The discount can push the total below what was already paid. With 1500 prepaid for the
    // chosen bikes and a net amount of 1200, the reservation is released first and then the error
    // is raised, so it does not stay held.
    if (share > issue.total) {
        co_await releaseIssuePromotion(s, booking, reserved, plan.rentalId);
        throw StateError("Предоплата больше суммы после скидки. Сначала оформи возврат предоплаты; резерв освобождён.");
    }
    // A net total of 1800 with 1500 prepaid leaves 300 due.
    issue.due = subtractRentalDiscount(issue.total, share);
    // With the view gone there is nobody to ask. The issue ends here with the reservation and the
    // remembered plan kept, so a later attempt on the same terms takes up the same operation.
    if (!road.viewShown()) {
        issue.ended = true;
        co_return issue;
    }
    PromoConfirmationContent question;
    question.title = "Промокод подтверждён";
    question.text = "Скидка: " + formatRublesExact(reservedAmount(reserved, "discount_amount")) +
                    "\nСтоимость проката: " + formatRublesExact(issue.total) +
                    "\nУже внесено: " + formatRublesExact(share) + "\nДоплата: " + formatRublesExact(issue.due);
    question.cancelLabel = "Не выдавать";
    question.confirmLabel = "Выдать бронь";
    const std::optional<bool> answer = co_await road.showPromoConfirmation(std::move(question));
    // A dialog closed without an answer counts as a refusal, the same as an explicit no: the
    // reservation is released and the caller stops without writing anything.
    if (!answer || !*answer) {
        co_await releaseIssuePromotion(s, booking, reserved, plan.rentalId);
        issue.ended = true;
    }
    co_return issue;
}

// Does the issue inside the busy action. `operation` is shared with the caller and receives the id
// of the stored operation; it stays empty if the issue stops early or goes the legacy way.
QCoro::Task<void> issueBody(ShellBookings* s, IssuePreparation prepared, BookingIssueChoice choice,
                            std::shared_ptr<std::optional<std::string>> operation) {
    ShellNewRental& road = s->road();
    const BookingRecord& booking = prepared.inputs.booking;
    AppShellState* state = &stateOf(s);
    if (s->next()) {
        if (!prepared.point) throw StateError("Booking point is unavailable for the current account.");
        const std::optional<EmployeeRecord> employee =
            choice.employeeId ? road.findEmployeeById(*choice.employeeId) : std::nullopt;
        // The id alone is not enough: the employee must also have a local reference, and a missing
        // choice is refused with the same message.
        if (!employee || trimText(employee->local_ref.value_or("")).empty())
            throw StateError("Выберите синхронизированного ответственного сотрудника брони.");
        const RentalResponsibleContext* responsible = road.responsibleContext();
        const std::optional<EmployeeRecord> actor = road.findEmployeeForCurrentUser();
        std::optional<EmployeeShiftRecord> shift;
        // The shift is looked up for the user who is logged in, not for the responsible employee
        // chosen in the dialog. It is loaded at this moment instead of being taken from the shifts
        // already in memory.
        if (responsible != nullptr && responsible->loadCashRegisterState) {
            const std::optional<std::int64_t> actorId = actor ? std::optional<std::int64_t>(actor->id) : std::nullopt;
            const std::optional<EmployeeShiftRecord> open =
                co_await responsible->loadCashRegisterState(*prepared.point, actorId);
            shift = findUsableShiftAtPoint(*responsible, open, *prepared.point);
        }
        // An administrator may issue without an open shift, so `shift` can still be empty further
        // down.
        if (!isAdministratorLogin(road.loginRecord()) && !shift)
            throw StateError("Для выдачи брони сотруднику нужна открытая смена на этой точке.");
        const Instant now = state->clock().now();
        std::vector<std::string> bikeIds;
        std::map<std::string, std::int64_t> revisions;
        // Bike ids keep the order of the chosen items. The revision seen for each bike goes into
        // the operation as the expected one.
        for (const InventoryItemRecord& item : choice.items) {
            const std::string id = trimText(item.local_ref.value_or(""));
            bikeIds.push_back(id);
            revisions[id] = item.revision;
        }
        PromoIssue promo = co_await reserveIssuePromotion(s, prepared, choice, bikeIds, now);
        // Either the cashier declined or the view has gone; the reservation was dealt with before
        // returning, so nothing more is done here.
        if (promo.ended) co_return;
        // The plan again over the amount the rental is booked at.
        const BookingActivationPlan plan =
            planBookingActivation(road.operationStore(), promo.operationId, booking, bikeIds, promo.total);
        Json candidates = Json::array();
        // Matches planned items to chosen ones by bike id, because the reading needs the plan's
        // item id while the name, number and partner mark are on the inventory record. Only
        // partner items are asked for a reading.
        for (const PromoReservationItem& planned : plan.items) {
            for (const InventoryItemRecord& item : choice.items) {
                if (trimText(item.local_ref.value_or("")) != planned.bike_id || !isPartnerEquipment(item)) continue;
                const std::string number =
                    item.inventory_number ? std::to_string(*item.inventory_number) : std::string();
                candidates.push_back(
                    Json::object({{"item_id", planned.item_id}, {"label", item.name + " · № " + number}}));
            }
        }
        std::optional<Json> readings =
            co_await collectOdometerReadings(road.odometerContext(), std::move(candidates), false);
        // No value means the readings were given up, which differs from an empty array. The
        // reservation has to be released here, since no rental will use it.
        if (!readings) {
            if (promo.reservation) co_await releaseIssuePromotion(s, booking, *promo.reservation, plan.rentalId);
            co_return;
        }
        BookingActivateInputs in;
        in.operationId = promo.operationId;
        in.tariffWord = choice.tariffKind;
        in.login = road.loginRecord();
        in.booking = booking;
        // The rest after a prepayment is a surcharge; a booking paid wholly at
        // its issue has none, and the rentals list shows no surcharge for it.
        if (promo.due.isPositive())
            in.cashEntries.push_back(
                {std::nullopt, promo.due, normalizePaymentMethodCode(choice.paymentMethod), "Прокат",
                 promo.due < promo.total ? "Доплата при выдаче брони" : "Оплата при выдаче брони"});
        // This is the net amount after a promo code. With a total of 1800 and 1500 prepaid, the
        // cash entry above holds 300 and is worded as a surcharge; with no prepayment it holds
        // 1800 and is worded as a payment.
        in.total = promo.total;
        in.employee = *employee;
        // The rental starts when the cashier confirms its last step; with a
        // promo code the reservation's moment stays, so that a retry reserves
        // the same rental.
        in.occurredAt = choice.promoCode.empty() ? state->clock().now() : promo.occurredAt;
        if (readings->is_array() && !readings->empty()) in.odometerReadings = *readings;
        // Must follow the choice of `occurredAt`, as the end counts from the actual start: 90
        // minutes from 12:10 ends at 13:40.
        in.plannedEnd = in.occurredAt + std::chrono::minutes(choice.durationMinutes);
        in.point = *prepared.point;
        in.promotion = promo.reservation;
        in.selectedBikeIds = bikeIds;
        in.expectedRevisions = revisions;
        in.shift = shift;
        in.contractRules = road.contractRules();
        // C++ does not allow `co_await` inside a catch handler, so the handler only copies the
        // contract intent out and the signing is awaited after it.
        std::optional<RentalContractIntent> waiting;
        try {
            *operation = (co_await buildBookingActivateOperation(&road.operationStore(), in)).operationId;
        } catch (const RentalOperationResult& result) {
            waiting = result.intent();
        }
        if (waiting) {
            *operation = co_await ensureRentalContractSigned(&road, *waiting);
            // Without a signed contract there is no operation yet. The return comes before the
            // plan is cleared and the selection dropped, so the booking can be issued again with
            // the same promo reservation.
            if (!*operation) {
                state->applyChange([state] {
                    state->postStatus("Заявка договора сохранена. Выдача брони и оплата ещё не оформлены.");
                });
                co_return;
            }
        }
        // The plan is forgotten only now that the operation exists; cleared earlier, a failure in
        // between would lose the id needed for a retry.
        if (promo.reservation) clearRememberedPromoPlan(road.mainDatabase(), booking);
    } else {
        issueLegacyBooking(road.legacyRentalCache(), road.mainDatabase(), state->clock(), road.legacyDeviceId(),
                           booking);
    }
    // Both backends meet here: the selection is dropped, the rentals section is opened, and then
    // the reload is started with its notice.
    state->applyChange([state] { state->selectedBooking.reset(); });
    co_await openSection(state, AppSection::rental);
    co_await finishChange(s, "Бронь выдана в прокат и поставлена в очередь");
}

QCoro::Task<void> issueBookingAsRental(ShellBookings* s, BookingRecord booking) {
    AppShellState& state = stateOf(s);
    ShellNewRental& road = s->road();
    // The booking's open records (one per bike) and their bikes.
    const std::string localId = trimText(booking.local_booking_id.value_or(""));
    // One booking of several bikes is several records with a common local id, so issuing one
    // gathers all its open records. Without a local id only the record with the same numeric id
    // matches.
    std::vector<BookingRecord> group;
    for (const BookingRecord& record : state.bookings) {
        if (!isOpenBookingStatus(record)) continue;
        const bool same =
            localId.empty() ? record.id == booking.id : trimText(record.local_booking_id.value_or("")) == localId;
        if (same) group.push_back(record);
    }
    // The shell's list may no longer hold the booking as open; the record passed in then stands
    // alone.
    if (group.empty()) group.push_back(booking);
    // Asked without a point and not for the workspace's point, since the booking may belong to
    // another one.
    const std::vector<InventoryItemRecord> bikes = s->bikes(std::nullopt);
    IssuePreparation prepared;
    prepared.inputs.booking = booking;
    std::set<std::int64_t> seen;
    for (const BookingRecord& record : group) {
        // Skips records without a bike and a bike met before. A bike listed twice would be priced
        // twice and would also distort the prepayment's share, which divides by the number of
        // items.
        if (!record.inventory_id || !seen.insert(*record.inventory_id).second) continue;
        for (const InventoryItemRecord& bike : bikes) {
            if (bike.id == *record.inventory_id)
                prepared.inputs.items.push_back(withPricingSnapshot(bike, record.pricing_snapshot));
        }
    }
    if (prepared.inputs.items.empty()) {
        // The dialog callback is optional; without it the issue just ends. Going on would open a
        // dialog with nothing to tick.
        if (state.showErrorDialog)
            co_await state.showErrorDialog(
                "Забронированный инвентарь не найден в локальной базе. Нажмите "
                "«Синхронизировать» и повторите выдачу.",
                "Не удалось выдать бронь");
        co_return;
    }
    for (const ClientRecord& client : road.loadedClients()) {
        // If the client is not among the loaded ones the field stays empty: prices are then
        // computed without a client, and a promo code is refused later.
        if (booking.client_id && client.id == *booking.client_id) prepared.inputs.client = client;
    }
    if (s->next()) {
        std::optional<RentalPoint> point;
        // The name is tried first and the id only if no name matched. If several points share the
        // name, the last one in the list is taken.
        for (const RentalPoint& candidate : road.loadedPoints()) {
            if (!booking.point_name.empty() && candidate.name == booking.point_name) point = candidate;
        }
        if (!point && booking.point_id) {
            for (const RentalPoint& candidate : road.loadedPoints())
                if (candidate.id == *booking.point_id) point = candidate;
        }
        // Being loaded does not make a point usable: it is replaced by the matching one the
        // account can access, and without such a match the issue is refused before the dialog
        // opens.
        if (point) point = road.findAccessiblePointMatching(*point);
        if (!point) {
            co_await state.showOperationError(
                "Не удалось выдать бронь",
                std::make_exception_ptr(StateError("Точка брони недоступна текущему аккаунту.")));
            co_return;
        }
        prepared.point = point;
        for (const EmployeeRecord& employee : state.employees) {
            // Leaves out employees without a local reference, whom the issue itself would refuse
            // after the dialog.
            if (!trimText(employee.local_ref.value_or("")).empty() && employeeWorksAtPoint(&employee, &*point))
                prepared.employees.push_back(employee);
        }
        const std::optional<EmployeeRecord> me = road.findEmployeeForCurrentUser();
        // Preselects the booking's employee, else the current user, and either one only if present
        // in the filtered list. Otherwise the choice stays empty and the dialog's confirmation
        // demands one.
        for (const EmployeeRecord& employee : prepared.employees) {
            if (booking.employee_id && employee.id == *booking.employee_id) prepared.inputs.employeeId = employee.id;
        }
        if (!prepared.inputs.employeeId && me) {
            for (const EmployeeRecord& employee : prepared.employees)
                if (employee.id == me->id) prepared.inputs.employeeId = me->id;
        }
    }
    BookingIssueDialogView view;
    view.inputs = prepared.inputs;
    view.employees = prepared.employees;
    view.nextMode = s->next();
    if (s->next()) {
        // Promo codes belong to the next backend's rentals.
        RentalPromotionsClient* promotions = &road.promotionsClient();
        MainDatabase* database = &road.mainDatabase();
        // The organisation's switch as the shell's settings service holds it.
        if (const OrganizationSettingsService* settings = s->runtime.organizationSettings()) {
            promotions->setPromotionSettings(settings->promotionsEnabled(), settings->settingsRevision());
        }
        // Read after the settings have been handed over, so that the dialog follows the
        // organisation's current switch.
        view.promotionsEnabled = promotions->enabled();
        if (s->runtime.promoReservationsPanel) {
            RentalPromotionsService* service = &road.promotionService();
            // The hook is copied into the callback, while the service and the database are held as
            // plain pointers to objects owned elsewhere, which must live as long as the dialog.
            view.promoReservations = [hook = s->runtime.promoReservationsPanel, service, database] {
                return hook(*service, *database);
            };
        }
        view.fetchClientPromoCode = [promotions](std::string clientId) {
            return fetchClientPromoCode(promotions, std::move(clientId));
        };
    }
    const std::optional<BookingIssueChoice> choice = co_await showBookingIssueDialog(s->context, std::move(view));
    if (!choice || !state.mounted()) co_return;
    // Shared between this coroutine and the body, so that the id written during the busy action
    // can be read after it.
    auto operation = std::make_shared<std::optional<std::string>>();
    std::function<QCoro::Task<void>()> body = [s, prepared, chosen = *choice, operation] {
        return issueBody(s, prepared, chosen, operation);
    };
    co_await state.runExclusiveBusyAction(std::move(body), std::string("Не удалось выдать бронь"));
    // Comes after the busy action and not within it. An early stop, a failure before storing or a
    // legacy issue leaves the id empty, and then there is nothing to run.
    if (*operation) road.runOnNextBackend(**operation);
}

// Takes a snapshot of the bookings, the selection and the busy flag; a later change reaches the
// screen only through a new configuration. The callbacks keep `s` as a plain pointer, so the
// section's object must outlive them.
BookingsScreenConfig configOf(ShellBookings* s) {
    AppShellState* state = &stateOf(s);
    BookingsScreenConfig config;
    config.bookings = std::make_shared<const std::vector<BookingRecord>>(state->bookings);
    config.selectedBooking = state->selectedBooking;
    config.busy = state->busy;
    // The screen's callbacks are ordinary functions and cannot wait. A QCoro task starts running
    // when called, so dropping the returned task does not stop the action.
    config.newBooking = [s] { static_cast<void>(startBookingFromSlot(s, std::nullopt, QPointer<QWidget>())); };
    config.select = [state](const BookingRecord& booking) {
        state->applyChange([state, &booking] {
            state->selectedBooking = booking;
            state->postStatus(bookingSelectedNotice(booking));
        });
    };
    config.open = [s, state](const BookingRecord& booking) {
        BookingCardOpening opening;
        // Selecting from within the card changes the selection without the status line that a
        // selection in the list posts.
        opening.selectWorkspaceBooking = [state](const BookingRecord& chosen) {
            state->applyChange([state, &chosen] { state->selectedBooking = chosen; });
        };
        opening.now = state->clock().now();
        opening.parent = s->context;
        static_cast<void>(openBookingCard(std::move(opening), booking));
    };
    config.issue = [s](const BookingRecord& booking) { static_cast<void>(issueBookingAsRental(s, booking)); };
    config.cancel = [s](const BookingRecord& booking) { static_cast<void>(runStatusChange(s, booking, "cancelled")); };
    config.noShow = [s](const BookingRecord& booking) { static_cast<void>(runStatusChange(s, booking, "no_show")); };
    config.remove = [s](const BookingRecord& booking) { static_cast<void>(runDeletion(s, booking)); };
    config.payment = [s](const BookingRecord& booking, const std::string& method, const std::string& status) {
        static_cast<void>(runPayment(s, booking, method, status));
    };
    config.history = [s, state] {
        // The unsent local changes of bookings, in the section's own dialog.
        static_cast<void>(showRecordLocalChanges(QPointer<QWidget>(s->context), s->road().mainDatabase().location(),
                                                 state->backend, "брони", std::string(), std::string(),
                                                 state->clock().now()));
    };
    config.refresh = [s] { static_cast<void>(s->runtime.refreshRentalsFromServer()); };
    return config;
}

SectionScreenBuilder bookingSectionScreenOver(AppShellRuntime& runtime, const BookingClientHooksOf& hooks,
                                              const std::shared_ptr<BookingSlotRoads>& bookingSlots) {
    auto holder = std::make_shared<ShellBookings>(runtime, hooks);
    if (bookingSlots) {
        // The slot binding holds a weak pointer, so it does not keep the section's object alive;
        // once that object is gone, a picked slot does nothing.
        std::weak_ptr<ShellBookings> alive = holder;
        bookingSlots->bind(runtime, [alive](const NewBookingSlot& slot, QPointer<QWidget> context) {
            if (const std::shared_ptr<ShellBookings> held = alive.lock())
                static_cast<void>(startBookingFromSlot(held.get(), slot, std::move(context)));
        });
    }
    // The builder owns the shared object, so a screen built again keeps the same services and the
    // remembered payment method.
    return [holder](const WindowsSectionFrame&) -> QWidget* {
        AppShellRuntime& owner = holder->runtime;
        UiPreferenceStore* preferences = owner.session.preferences;
        // No screen is built until both the preferences and the list reader exist; the
        // configuration and the dialogs rely on the runtime's services.
        if (preferences == nullptr || !owner.services.listReader.isSet()) return nullptr;
        ShellBookings* s = holder.get();
        // Its rows are built once, with the bookings it shows first.
        auto* screen = new BookingsScreen(preferences, owner.state.clock(), configOf(s));
        // Set at each build, so the section's dialogs open over the newest screen. The guarded
        // pointer becomes null when that screen is destroyed.
        holder->context = screen;
        holder->road().setDialogContext(screen);
        QPointer<BookingsScreen> shown(screen);
        // The refresh callback shares ownership of the section's object and watches the screen
        // through a guarded pointer, so a call after the screen's destruction has no effect.
        setSectionScreenRefresh(screen, [shown, holder] {
            if (!shown.isNull()) shown->setConfig(configOf(holder.get()));
        });
        return screen;
    };
}

}  // namespace

void registerBookingSectionScreens(SectionScreenRegistry& registry, BookingClientHooksOf clientHooks,
                                   std::shared_ptr<BookingSlotRoads> bookingSlots) {
    // The hooks and slot roads are captured by value because the registry calls this later, once
    // it has a runtime; each call makes a separate section object.
    registry.add(AppSection::bookings, [clientHooks, bookingSlots](AppShellRuntime& runtime) {
        return bookingSectionScreenOver(runtime, clientHooks, bookingSlots);
    });
}

}  // namespace nurv
