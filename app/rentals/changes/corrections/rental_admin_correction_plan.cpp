/*
 * Turns the result of the edit dialog and the cached rental into one plan: the new state of the
 * items, the new total, the paid amount and its change. Stored items are handled first, then newly
 * chosen bikes, then an optional total spread over them, then the checks of the paid money, and
 * last the comparison with the stored rental; later steps rely on the prices set earlier. Refused
 * input raises StateError, so the caller gets no half-built plan. The text functions at the end
 * only read a finished plan and word it.
 */
#include "rentals/changes/corrections/rental_admin_correction_plan.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/pricing/normalize_tariff_kind.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_money.h"

#include <chrono>
#include <cmath>
#include <map>
#include <set>

namespace nurv {

namespace {

// A missing key and a JSON null both give an empty text, so callers test only for empty.
std::string planMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    return trimText(valueTextForm(*found));
}

std::string planLowered(const std::string& text) { return toLowerText(trimText(text)); }

// A missing key is handed to the number check as null; the label names the value for that check.
Money planCachedAmount(const Json& object, const char* key, const std::string& label) {
    const auto found = object.find(key);
    return Money::fromRoubles(requireCachedNonNegativeNumber(found == object.end() ? Json() : *found, label));
}

std::optional<Instant> planTime(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return parseFlexibleDate(std::optional<std::string_view>(text));
}

// An empty or unknown status is not in the set, so such an item counts as still open.
bool isClosedPlanItemStatus(const std::string& status) {
    static const std::set<std::string> closed = {"cancelled", "canceled", "completed", "closed", "returned"};
    return closed.contains(planLowered(status));
}

std::string planRubles(Money amount) { return formatRublesExact(amount); }

// The dialog's deposit is the stored one: status, amount, methods, and each
// moment the stored deposit names (one it lacks is the dialog's proposal).
bool isStoredDeposit(const Json& rental, const RentalDepositState& edited) {
    const RentalDepositState stored = depositStateFromPayload(rental);
    const auto method = [](const std::optional<std::string>& code) { return planLowered(code.value_or("")); };
    const auto sameMoment = [](const std::optional<Instant>& kept, const std::optional<Instant>& shown) {
        return !kept || kept == shown;
    };
    return planLowered(stored.status) == planLowered(edited.status) && stored.amount == edited.amount &&
           method(stored.receive_payment_method) == method(edited.receive_payment_method) &&
           method(stored.settlement_payment_method) == method(edited.settlement_payment_method) &&
           sameMoment(stored.received_at, edited.received_at) && sameMoment(stored.resolved_at, edited.resolved_at);
}

// A code outside these four comes back unchanged, so the text still names the method.
std::string planMethodWord(const std::string& code) {
    if (code == "cash") return "наличные";
    if (code == "card") return "карта";
    if (code == "transfer") return "перевод";
    if (code == "client_balance") return "баланс клиента";
    return code;
}

std::string planMethodLabel(const std::string& code) { return paymentMethodName(code); }

}  // namespace

// The status words "active" and "open" both mean a running rental. Any other status, a missing one
// included, is treated as finished, which changes how unchosen items are priced and how new ones
// are ended.
RentalAdminCorrectionPlan planRentalAdminCorrection(const RentalAdminCorrectionPlanInputs& in) {
    const Json& rental = in.rental;
    const RentalEditDialogResult& result = in.result;
    RentalAdminCorrectionPlan plan;
    const bool active =
        planLowered(planMember(rental, "status")) == "active" || planLowered(planMember(rental, "status")) == "open";
    plan.active = active;
    const bool superAdmin = in.superAdministrator;

    // Chosen items by their bike's server UUID.
    std::map<std::string, InventoryItemRecord> chosen;
    // The map sorts by UUID, so this list keeps the order of the dialog for the items appended
    // later.
    std::vector<std::string> chosenOrder;
    for (const InventoryItemRecord& item : result.items) {
        // Lowercased like the bike_id of the stored rows, because the two are matched as plain
        // text.
        const std::string bike = planLowered(item.local_ref.value_or(std::string()));
        if (!isLowercaseUuidText(bike)) {
            throw StateError("У выбранного инвентаря нет UUID нового API. Синхронизируйте склад.");
        }
        if (!chosen.emplace(bike, item).second) throw StateError("Один инвентарь выбран в прокат дважды.");
        chosenOrder.push_back(bike);
    }
    if (active && chosen.empty())
        throw StateError("В действующем прокате должна остаться хотя бы одна активная позиция.");

    RentalEditPriceTerms terms;
    terms.client = in.client;
    terms.days = result.days;
    terms.halfHours = result.halfHour;
    terms.hours = result.hours;
    terms.tariffKind = result.tariffKind;
    terms.clubCardApplied = result.clubCard;
    terms.recalculate = result.priceChanged;
    // The one pricing rule for stored and new items. The current price goes in as well, and an
    // item that is not stored yet has no id to pass.
    const auto priceRule = [&](const InventoryItemRecord& item, Money current,
                               const std::optional<std::string>& itemId) {
        return itemPriceForEditedRental(terms, item, current, itemId, rental);
    };
    const Instant plannedEnd = rentalEditResultPlannedEnd(result);
    // The moment a finished rental ended: the actual end, else the closing time, else none. It
    // stands in for items that have no end of their own.
    const std::optional<Instant> rentalEnd = [&]() -> std::optional<Instant> {
        if (auto end = planTime(planMember(rental, "actual_end_time"))) return end;
        return planTime(planMember(rental, "closed_at"));
    }();

    std::set<std::string> met;
    // Runs parallel to plan.items: true where the item may take a share of an overridden total.
    // Each push to one needs a push to the other.
    std::vector<bool> target;
    std::set<std::string> storedActiveIds;
    std::map<std::string, const Json*> storedById;
    Money storedSum;
    for (const CachedEntityRecord& row : in.items) {
        const Json& payload = row.payload;
        std::string itemId = planLowered(row.entity_id);
        if (itemId.empty()) itemId = planLowered(planMember(payload, "id"));
        const std::string status = normalizeRentalItemStatus(payload.value("status", Json()));
        const Money stored = planCachedAmount(payload, "price", "Цена позиции проката");
        storedSum += stored;
        // The pointer refers into in.items, which is const here and outlives the map. If two rows
        // share an id, the later one is kept.
        storedById[itemId] = &payload;
        if (!isClosedPlanItemStatus(planMember(payload, "status"))) storedActiveIds.insert(itemId);
        const std::string bike = planLowered(planMember(payload, "bike_id"));
        const auto pick = chosen.find(bike);
        RentalItemState state{itemId, bike, stored, status, std::nullopt, std::nullopt};
        bool isTarget = false;
        if (status != "active") {
            // Only the first closed row of a chosen bike is repriced. A second closed row of the
            // same bike keeps its stored price, so the bike is not charged twice.
            const bool firstTime = pick != chosen.end() && !met.contains(bike);
            if (firstTime) {
                // A bike marked as met gets no new item in the loop over chosenOrder.
                met.insert(bike);
                isTarget = superAdmin || !active;
            }
            // In a running rental only a super-administrator may change the price of an item that
            // is already closed.
            if (!superAdmin && active) {
                state.price = stored;
            } else if (pick == chosen.end()) {
                // An unchosen closed item keeps its price while the rental runs, since it was used
                // and returned. In a finished rental, leaving it out means removing it, so it
                // costs nothing and becomes cancelled below.
                state.price = active ? stored : Money();
            } else if (firstTime) {
                state.price = priceRule(pick->second, stored, itemId);
            }
            if (pick == chosen.end() && !active) state.status = "cancelled";
            std::optional<Instant> end = planTime(planMember(payload, "actual_end_time"));
            if (!end) end = rentalEnd;
            state.actual_end_time = end.value_or(in.now);
        } else if (pick == chosen.end()) {
            // An active item that is no longer chosen leaves the rental now and free of charge,
            // which lowers the new total by its whole stored price.
            state.price = Money();
            state.status = "cancelled";
            state.actual_end_time = in.now;
        } else {
            met.insert(bike);
            isTarget = true;
            state.price = priceRule(pick->second, stored, itemId);
            state.status = "active";
        }
        plan.items.push_back(std::move(state));
        target.push_back(isTarget);
    }
    // Chosen bikes that matched no stored row become new items. In a finished rental they are
    // added as completed and need an end time: that of the rental, else the planned end.
    for (const std::string& bike : chosenOrder) {
        if (met.contains(bike)) continue;
        const InventoryItemRecord& item = chosen.at(bike);
        RentalItemState state{in.newItemId ? in.newItemId() : generateUuidV4(),
                              bike,
                              priceRule(item, item.price, std::nullopt),
                              active ? "active" : "completed",
                              std::nullopt,
                              std::nullopt};
        if (active) {
            // A revision of zero or less is passed on as none.
            state.bike_revision = item.revision > 0 ? std::optional<std::int64_t>(item.revision) : std::nullopt;
        } else {
            state.actual_end_time = rentalEnd.value_or(plannedEnd);
        }
        plan.items.push_back(std::move(state));
        target.push_back(true);
    }
    if (active) {
        // A non-empty choice is not enough: a chosen bike whose stored row is already closed keeps
        // that status and gets no new item, so the plan may still hold nothing active.
        bool anyActive = false;
        for (const RentalItemState& state : plan.items) anyActive = anyActive || state.status == "active";
        if (!anyActive) {
            throw StateError(
                "Действующий прокат нельзя сохранить без активного инвентаря. Для полного закрытия используйте "
                "«Закрыть прокат».");
        }
    }

    if (result.totalOverride) {
        const Money total = *result.totalOverride;
        std::vector<Money> prices;
        // The sum of the prices that must not move. With 200 fixed and an override of 1000, the
        // remaining 800 is spread over the target items.
        Money fixed;
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            if (target[i]) {
                prices.push_back(plan.items[i].price);
            } else {
                fixed += plan.items[i].price;
            }
        }
        if (prices.empty() && total.isPositive())
            throw StateError("Нет позиций, между которыми можно распределить итог.");
        if (total < fixed) {
            throw StateError("Итог меньше уже сохранённой стоимости завершённых позиций " + planRubles(fixed) + ".");
        }
        if (!prices.empty()) {
            const std::vector<Money> spread = allocateRentalPaymentOverItems(prices, total - fixed);
            std::size_t next = 0;
            for (std::size_t i = 0; i < plan.items.size(); ++i) {
                // The shares come in the order in which the prices were collected, so this loop
                // must visit the items in the same order.
                if (target[i]) plan.items[i].price = spread[next++];
            }
        }
    }
    // Summed after the override, so the total always equals the sum of the item prices.
    for (const RentalItemState& state : plan.items) plan.newTotal += state.price;

    plan.paid = result.paid;
    if (plan.paid > plan.newTotal) {
        throw StateError("Оплаченная сумма " + planRubles(plan.paid) + " больше нового итога " +
                         planRubles(plan.newTotal) + ".");
    }
    // An empty composition passes only when nothing is paid.
    Money compositionSum;
    for (const PaymentMethodAmount& part : result.composition) compositionSum += part.amount;
    if (compositionSum != plan.paid) {
        throw StateError("Состав оплаты " + planRubles(compositionSum) + " не совпадает с полем «Оплачено» " +
                         planRubles(plan.paid) + ".");
    }
    plan.storedPaid = planCachedAmount(rental, "paid_amount", "Оплаченная сумма проката");
    std::set<std::string> newActiveIds;
    for (const RentalItemState& state : plan.items) {
        if (state.status == "active") newActiveIds.insert(state.item_id);
    }
    // Counted by item id, not by bike. Stored active items a and b against new b and c give one
    // removed and one added.
    for (const std::string& id : storedActiveIds) plan.removed += newActiveIds.contains(id) ? 0 : 1;
    for (const std::string& id : newActiveIds) plan.added += storedActiveIds.contains(id) ? 0 : 1;
    // Positive means a surcharge, negative a refund: 1000 stored and 700 paid now give -300.
    plan.delta = plan.paid - plan.storedPaid;
    plan.storedTotal = planCachedAmount(rental, "total_amount", "Сумма проката");
    // Kept beside the stored total because the two come from different records and may differ.
    plan.storedItemSum = storedSum;

    // Only the split of the paid amount changes?
    std::string storedStart = planMember(rental, "start_time");
    if (storedStart.empty()) storedStart = planMember(rental, "created_at");
    const std::optional<Instant> start = planTime(storedStart);
    const std::optional<Instant> end = planTime(planMember(rental, "planned_end_time"));
    const auto club = rental.find("club_card_applied");
    // A missing or non-boolean flag counts as no club card.
    const bool storedClub = club != rental.end() && club->is_boolean() && club->get<bool>();
    bool sameItems = plan.items.size() == in.items.size();
    for (const RentalItemState& state : plan.items) {
        const auto found = storedById.find(state.item_id);
        if (found == storedById.end()) {
            sameItems = false;
            break;
        }
        const Json& stored = *found->second;
        const Money price = planCachedAmount(stored, "price", "Цена позиции проката");
        // Prices are compared one by one because an override can move money between items without
        // changing the total: 300 and 100 may become 200 and 200.
        sameItems = sameItems && planLowered(planMember(stored, "bike_id")) == state.bike_id && price == state.price &&
                    normalizeRentalItemStatus(stored.value("status", Json())) == state.status;
    }
    // True only if nothing but the payment split can differ. A stored start or planned end that is
    // missing does not count as a change, and neither does a result without a deposit. It also
    // takes an administrator and a positive stored payment.
    plan.compositionOnly =
        plan.removed == 0 && plan.added == 0 && plan.delta.isZero() && plan.storedTotal == plan.newTotal &&
        (!start || *start == result.start) && (!end || *end == plannedEnd) &&
        normalizeTariffKind(planMember(rental, "tariff_type")) == normalizeTariffKind(result.tariffKind) &&
        storedClub == result.clubCard && planMember(rental, "comment") == trimText(result.comment) && sameItems &&
        (!result.deposit || isStoredDeposit(rental, *result.deposit)) && in.administrator &&
        plan.storedPaid.isPositive();
    return plan;
}

double paidHoursFromMinutes(std::int64_t minutes) {
    if (minutes <= 0) throw StateError("Длительность проката должна быть больше нуля.");
    // Rounded to hundredths of an hour: 100 minutes give 1.67, one minute gives 0.02.
    return std::round(static_cast<double>(minutes) / 60.0 * 100.0) / 100.0;
}

std::string describePaymentComposition(const std::vector<PaymentMethodAmount>& composition) {
    if (composition.empty()) return "Оплата отсутствует";
    std::vector<std::string> parts;
    for (const PaymentMethodAmount& part : composition) {
        parts.push_back(planMethodLabel(part.payment_method) + ": " + planRubles(part.amount));
    }
    return joinTexts(parts, " · ");
}

// The change is printed with its sign, so this text is meant for a positive delta.
std::string surchargeMethodMessage(const RentalAdminCorrectionPlan& plan, const RentalEditDialogResult& result) {
    return "Выберите способ доплаты " + planRubles(plan.delta) +
           ". Итоговый состав оплаты: " + describePaymentComposition(result.composition) + ".";
}

std::string refundMethodTitle(const RentalAdminCorrectionPlan& plan) {
    // The delta of a refund is negative, so it is negated to show the client a positive sum.
    return "Как вернуть " + planRubles(-plan.delta) + " клиенту";
}

// The hint on the method is added only when the comparison of the two compositions yields one.
// With cash 700 and card 300 confirmed and cash 400 and card 300 edited, cash fell by 300 and is
// suggested.
std::string refundMethodMessage(const RentalAdminCorrectionPlan& plan,
                                const std::vector<PaymentMethodAmount>& confirmed,
                                const std::vector<PaymentMethodAmount>& edited) {
    std::string message =
        "Из действующего проката исключено велосипедов: " + std::to_string(plan.removed) +
        ", добавлено: " + std::to_string(plan.added) +
        ". NURV одной операцией освободит исключённый инвентарь, уменьшит итог и оплату, создаст возврат и запишет его "
        "в кассу или баланс клиента. Выберите фактический способ возврата — после выбора всё сохранится автоматически. "
        "Фискальный чек возврата пока не создаётся.";
    // The method whose share fell most is the one that grows from the
    // edited composition back to the confirmed one.
    if (const std::optional<std::string> hint = dominantTopUpMethod(edited, confirmed)) {
        message += " По исходной оплате подходит вариант «" + planMethodLabel(*hint) + "».";
    }
    return message;
}

std::string correctionReasonMessage(const RentalAdminCorrectionPlan& plan) {
    return "Одним сохранением изменятся прокат, позиции инвентаря, оплата, касса и залог. Итог: " +
           planRubles(plan.storedTotal) + " → " + planRubles(plan.newTotal) +
           "; оплачено: " + planRubles(plan.storedPaid) + " → " + planRubles(plan.paid) +
           "; исключено позиций: " + std::to_string(plan.removed) + "; добавлено: " + std::to_string(plan.added) +
           ". Укажите понятную причину — она сохранится в журнале.";
}

// Builds the reason from the plan itself, with the sums before and after, the refund as a positive
// amount and the chosen method in words.
std::string refundCorrectionReason(const RentalAdminCorrectionPlan& plan, const std::string& method) {
    return "Изменение состава действующего проката: исключено велосипедов " + std::to_string(plan.removed) +
           ", добавлено " + std::to_string(plan.added) + "; итог " + planRubles(plan.storedTotal) + " → " +
           planRubles(plan.newTotal) + ", оплачено " + planRubles(plan.storedPaid) + " → " + planRubles(plan.paid) +
           "; автоматический возврат " + planRubles(-plan.delta) + ", способ: " + planMethodWord(method) + ".";
}

}  // namespace nurv
