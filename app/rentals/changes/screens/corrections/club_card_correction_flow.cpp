/*
 * Turns the club card flag of one rental around and stages the amount correction that follows. The
 * entry coroutine checks the login, the backend and that all rows share one rental id, then runs
 * the repricing inside the shell's exclusive busy action. That inner step reads the cached rental,
 * prices its items anew, asks for a reason, settles who is responsible and builds the operation.
 * The two share a run object: the operation id comes back through it, and an empty id means there
 * is nothing to confirm.
 */
#include "rentals/changes/screens/corrections/club_card_correction_flow.h"

#include "cache/records/projections/rental_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_money.h"
#include "session/records/role_words.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kClubCardTitle = "Клубная карта не изменена";

// Shared between the entry coroutine and the busy action. `operationId` stays empty when the
// reason prompt is cancelled or the view is gone.
struct RentalClubCardRun {
    std::vector<RentalRecord> rows;
    std::string rentalId;
    ProtectedActionAppliedMarker* applied = nullptr;
    std::optional<std::string> operationId;
};

// A missing key and a JSON null both give an empty string, so callers need one emptiness test for
// either.
std::string clubCardText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    return trimText(jsonTextForm(*found));
}

// Prefers the planned span: 10:00 to 12:30 gives 150. When either time is absent or the end is not
// later than the start, the length comes from the row's days, half days and hours.
std::int64_t clubCardMinutes(const Json& rental, const RentalRecord& first) {
    const std::optional<Instant> start = parseDateTextLocal(std::optional(clubCardText(rental, "start_time")));
    const std::optional<Instant> end = parseDateTextLocal(std::optional(clubCardText(rental, "planned_end_time")));
    if (start && end && *end > *start) return std::chrono::duration_cast<std::chrono::minutes>(*end - *start).count();
    return rentalDurationMinutes(first.days, first.half_hours, first.hours, first.tariff_type);
}

QCoro::Task<void> performRentalClubCardToggle(RentalCorrectionShell* shell, std::shared_ptr<RentalClubCardRun> run) {
    const RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), run->rentalId);
    const Json& payload = rental.payload;
    const RentalRecord& first = run->rows.front();
    // The target state is the opposite of the cached one, not of the list row, which may differ
    // from the cache.
    const bool next = !isTruthyText(payload.value("club_card_applied", Json()));
    const std::int64_t minutes = clubCardMinutes(payload, first);
    const ClientRecord client = findClientForRental(shell->loadedClients(), first);
    std::string kind = clubCardText(payload, "tariff_type");
    if (kind.empty()) kind = first.tariff_type;
    const std::vector<InventoryItemRecord> bikes = shell->workspaceBikes();
    const Json promotion = payload.value("promotion", Json());
    std::vector<RentalItemPriceLine> lines;
    Money total;
    for (const CachedEntityRecord& item : rental.items) {
        const std::string bikeId = toLowerText(clubCardText(item.payload, "bike_id"));
        const InventoryItemRecord* bike = nullptr;
        // An empty bike id matches nothing; without that test it would pair with a bike that has
        // no local_ref. The loop runs on after a match, so the last of several equal refs is
        // taken.
        for (const InventoryItemRecord& candidate : bikes) {
            if (!bikeId.empty() && toLowerText(trimText(candidate.local_ref.value_or(std::string()))) == bikeId) {
                bike = &candidate;
            }
        }
        // One unmatched item stops the whole change before any question is asked, since a total
        // without it would be too low.
        if (bike == nullptr) throw StateError("Не найден инвентарь позиции проката. Нажмите «Синх» и повторите.");
        // Priced for the new card state, then reduced by this item's own promotion discount.
        // Prices of 500 and 300 with 50 off the first add up to 750.
        const Money price = subtractRentalDiscount(computeRentalItemPrice(&client, minutes, *bike, kind, next),
                                                   rentalItemDiscountAmount(promotion, item.entity_id));
        lines.push_back(RentalItemPriceLine{item.entity_id, bikeId, price, std::nullopt, std::nullopt, std::nullopt});
        total += price;
    }
    const Money oldTotal =
        Money::fromRoubles(requireCachedNonNegativeNumber(payload.value("total_amount", Json()), "Сумма проката"));
    const Money paid = Money::fromRoubles(
        requireCachedNonNegativeNumber(payload.value("paid_amount", Json()), "Оплаченная сумма проката"));
    // A rental with nothing paid does not count as fully paid, even when its total is zero.
    const bool fullyPaid = paid.isPositive() && paid == oldTotal;
    // Paid 1000 against a new total of 800 refunds 200; paid 500 against 800 would be -300 and is
    // held at zero.
    const Money refund = std::max(Money(), paid - total);
    // Paid 800 of 800 with a new total of 1000 asks for 200, but paid 300 of 800 asks for nothing
    // now. A surcharge needs the new total above the paid sum, so it cannot occur together with a
    // refund.
    const Money surcharge = fullyPaid ? std::max(Money(), total - oldTotal) : Money();
    std::string cash = "Кассовая операция не требуется.";
    if (refund.isPositive()) {
        cash = "Автоматически будет создан расход на возврат " + formatRublesExact(refund) + ".";
    } else if (surcharge.isPositive()) {
        cash = "Автоматически будет создан доход на доплату " + formatRublesExact(surcharge) + ".";
    }
    const std::string question = "Сумма изменится с " + formatRublesExact(oldTotal) + " на " +
                                 formatRublesExact(total) + ". " + cash + " Укажите причину — она сохранится в аудите.";
    const std::string reasonTitle = next ? "Включить клубную карту в прокате" : "Выключить клубную карту в прокате";
    const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(question, reasonTitle);
    if (!reason || !shell->viewShown()) co_return;
    const RentalResponsibleResolution scope = co_await resolveRentalActionScope(
        shell, "изменить клубную карту в прокате",
        pointByIdOrCurrent(first, shell->loadedPoints(), shell->selectedWorkspacePoint()),
        findLoadedEmployee(*shell, first.employee_id));
    const std::string method = toLowerText(clubCardText(payload, "payment_method"));
    RentalAmountCorrectionInputs in;
    in.login = shell->loginRecord();
    // Any stored method other than card or transfer, an empty one included, is booked as cash.
    in.adjustmentPaymentMethod = method == "card" || method == "transfer" ? method : "cash";
    in.clubCardApplied = next;
    // The revision read together with the prices, before the prompts, ties the operation to the
    // state it was computed from.
    in.expectedRevision = rental.revision;
    in.lines = std::move(lines);
    in.employee = scope.responsible;
    in.point = scope.point;
    in.reason = *reason;
    in.rentalId = run->rentalId;
    in.shift = scope.shift;
    run->operationId = co_await buildRentalAmountCorrectionOperation(&shell->operationStore(), std::move(in));
    // Reached once the build has returned; an exception from it leaves the marker untouched.
    markProtectedActionApplied(run->applied);
    std::string notice = next ? "Клубная карта включена; изменение поставлено в очередь"
                              : "Клубная карта выключена; изменение поставлено в очередь";
    startRefreshAfterCommit(shell, "rental_club_card_change", std::move(notice));
}

}  // namespace

QCoro::Task<void> toggleRentalClubCardFromList(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                               ProtectedActionAppliedMarker* applied) {
    if (!isSuperAdminLogin(shell->loginRecord())) {
        co_await shell->showOperationError(
            kClubCardTitle,
            std::make_exception_ptr(StateError("Включать или выключать клубную карту в прокате может только "
                                               "суперадминистратор.")));
        co_return;
    }
    if (shell->backendKind() != BackendKind::next || rows.empty()) {
        co_await shell->showOperationError(
            kClubCardTitle,
            std::make_exception_ptr(StateError("Корректировка карты доступна только через новый API.")));
        co_return;
    }
    // Ids are trimmed and lowercased first, so rows that differ in letter case still count as one
    // rental.
    std::set<std::string> ids;
    for (const RentalRecord& row : rows) {
        const std::string id = toLowerText(trimText(row.group_id.value_or(std::string())));
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        ids.insert(id);
    }
    if (ids.size() != 1) {
        co_await shell->showOperationError(kClubCardTitle,
                                           std::make_exception_ptr(StateError("Выберите один прокат.")));
        co_return;
    }
    auto run = std::make_shared<RentalClubCardRun>();
    run->rows = std::move(rows);
    run->rentalId = *ids.begin();
    run->applied = applied;
    // The closure holds its own share of the run, and the started coroutine receives a copy as a
    // parameter, so neither depends on the other's lifetime.
    std::function<QCoro::Task<void>()> action = [shell, run] { return performRentalClubCardToggle(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kClubCardTitle);
    if (run->operationId && shell->viewShown()) {
        co_await shell->confirmBusinessOperation("Корректировка клубной карты", *run->operationId,
                                                 "Клубная карта и связанные кассовые данные подтверждены сервером");
    }
}

}  // namespace nurv
