/*
 * Derives what the new-rental form shows, allows and submits from one NewRentalFormState. Only
 * applyRentalPaymentChoice writes to the state; the other functions read it and compute their
 * answer anew at each call. The total, the day count, the label and the submission all start from
 * newRentalDurationMinutes, so they agree on the length. canSubmitNewRental is the gate, while the
 * footer status and missingRentalFields put the gaps into words. newRentalSubmission copies the
 * state without checking it, so the gate has to be passed first.
 */
#include "rentals/screens/form/new_rental_form_state.h"

#include "cache/records/record_predicates.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace nurv {

namespace {

// Deposit methods are lower-case codes compared exactly, unlike the payment method, which the
// state keeps as a Russian word.
bool isDepositMethod(const std::string& method) { return method == "cash" || method == "card" || method == "transfer"; }

// True for an empty, unreadable, negative or zero amount, but only while a deposit is taken;
// without one the text is ignored.
bool depositAmountMissing(const NewRentalFormState& state) {
    const std::optional<Money> amount = parseDepositAmount(state.depositAmountText);
    return state.depositTaken && !(amount && amount->isPositive());
}

// Whether every chosen item is free for the form's period. A finished
// rental holds no bike (neither its status test nor the period test reads
// one), so the rentals are sifted once here rather than once per item.
bool allItemsFree(const NewRentalFormState& state) {
    const NewRentalFormValues& form = state.form;
    // An empty selection counts as free, so callers test for emptiness themselves and can report
    // it in its own words.
    if (form.selectedItems.empty()) return true;
    std::vector<RentalRecord> open;
    for (const RentalRecord& rental : form.rentals)
        if (!isRentalFinished(rental)) open.push_back(rental);
    return std::all_of(form.selectedItems.begin(), form.selectedItems.end(), [&](const InventoryItemRecord& item) {
        return bikeFreeForPeriod(item, open, form.start, form.end);
    });
}

}  // namespace

std::vector<ChoiceOption> rentalPaymentChoiceOptions() {
    const auto method = [](const char* word) {
        return ChoiceOption{QString::fromUtf8(word), QString::fromStdString(paymentMethodName(word))};
    };
    return {{QString(), QStringLiteral("Не выбрано")},
            {QString::fromLatin1(kUnpaidPaymentKey), QStringLiteral("Не оплачено")},
            method("Карта"),
            method("Наличные"),
            method("Перевод")};
}

// The status is read without regard to case or outer spaces, the method only without outer spaces:
// " Paid " with "Карта " gives "Карта", while "карта" gives an empty key. Pairs that contradict
// each other, such as "unpaid" with a method or "paid" without one, also give an empty key.
std::string rentalPaymentChoiceKey(const std::string& status, const std::string& method) {
    const std::string s = toLowerText(trimText(status));
    const std::string m = trimText(method);
    if (s == "unpaid" && m.empty()) return kUnpaidPaymentKey;
    if (s == "paid" && (m == "Карта" || m == "Наличные" || m == "Перевод")) return m;
    return {};
}

// Writes method and status as a pair, so that rentalPaymentChoiceKey reads the same key back.
// Setting just one of them could leave a pair that counts as no choice.
void applyRentalPaymentChoice(NewRentalFormState& state, const std::string& key) {
    if (key == kUnpaidPaymentKey) {
        state.paymentMethod.clear();
        state.paymentStatus = "unpaid";
    } else if (key == "Карта" || key == "Наличные" || key == "Перевод") {
        state.paymentMethod = key;
        state.paymentStatus = "paid";
    } else {
        state.paymentMethod.clear();
        state.paymentStatus.clear();
    }
}

bool isRentalFormPaymentChoiceValid(const NewRentalFormState& state) {
    // "Не оплачено" has a key of its own and is a valid choice; only the empty key means that
    // nothing was chosen.
    return !rentalPaymentChoiceKey(state.paymentStatus, state.paymentMethod).empty();
}

std::int64_t newRentalDurationMinutes(const NewRentalFormState& state) {
    return formDurationMinutes(state.form.start, state.form.end, state.form.tariffKind);
}

Money newRentalTotal(const NewRentalFormState& state) {
    // Without items there is nothing to price, so the calculation is not started.
    if (state.form.selectedItems.empty()) return Money();
    try {
        return rentalItemsTotal(state.client ? &*state.client : nullptr, newRentalDurationMinutes(state),
                                state.form.selectedItems, state.form.tariffKind, state.clubCardDiscount);
    } catch (const std::exception&) {
        return Money();
    }
}

std::optional<Money> parseDepositAmount(const std::string& text) {
    const std::optional<Money> amount = readTypedAmount(text);
    // Zero passes here and is turned down later by the callers that need a positive amount, so "0"
    // is a read amount but still a missing deposit.
    if (!amount || amount->isNegative()) return std::nullopt;
    return amount;
}

std::optional<std::string> newRentalDepositRefusal(const NewRentalFormState& state) {
    // A blank field is no refusal; depositAmountMissing covers it.
    if (!state.depositTaken || trimText(state.depositAmountText).empty()) return std::nullopt;
    return typedPositiveMoneyRefusal(state.depositAmountText, "Укажите сумму денежного залога больше нуля.");
}

std::string newRentalFooterStatus(const NewRentalFormState& state) {
    if (!state.client) return "Выберите клиента";
    if (state.form.selectedItems.empty()) return "Выберите велосипеды";
    if (!isRentalFormPaymentChoiceValid(state)) return "Выберите оплату";
    // Must precede the next test, which is also true for unreadable or zero text: the user would
    // then be asked for an amount already typed instead of being told to correct it.
    if (newRentalDepositRefusal(state)) return "Исправьте сумму денежного залога";
    if (depositAmountMissing(state)) return "Укажите сумму денежного залога";
    return formatRublesExact(newRentalTotal(state));
}

// Each test refuses on its own, and the period is checked against the rentals held in the form.
bool canSubmitNewRental(const NewRentalFormState& state, const NewRentalFormContext& context) {
    if (context.busy || state.saving) return false;
    // A point is required only when the form has points to choose from.
    if (!state.form.points.empty() && !state.form.point) return false;
    if (!state.client || state.client->is_blacklisted) return false;
    if (state.form.selectedItems.empty() || !allItemsFree(state)) return false;
    if (!isRentalFormPaymentChoiceValid(state)) return false;
    if (state.depositTaken && (depositAmountMissing(state) || !isDepositMethod(state.depositMethod))) return false;
    return true;
}

std::vector<std::string> missingRentalFields(const NewRentalFormState& state) {
    std::vector<std::string> words;
    if (!state.client) words.emplace_back("клиент");
    if (!state.form.points.empty() && !state.form.point) words.emplace_back("точка");
    if (!state.employeeId) words.emplace_back("ответственный сотрудник");
    // At most one of the two item words appears: an empty selection asks for bikes, and a
    // selection with a taken item asks for available ones.
    if (state.form.selectedItems.empty()) {
        words.emplace_back("велосипеды");
    } else if (!allItemsFree(state)) {
        words.emplace_back("только доступные велосипеды");
    }
    if (!isRentalFormPaymentChoiceValid(state)) words.emplace_back("оплату");
    if (depositAmountMissing(state)) words.emplace_back("сумму денежного залога");
    return words;
}

std::string missingRentalFieldsText(const std::vector<std::string>& words) {
    return "Для оформления проката заполните: " + joinTexts(words, ", ") + ".";
}

// A missing reason and one made of spaces are both shown as "не указана".
std::string blacklistRefusalText(const ClientRecord& client) {
    const std::string reason = trimText(client.blacklist_reason.value_or(std::string()));
    return "Клиент находится в чёрном списке.\n\nПричина: " + (reason.empty() ? std::string("не указана") : reason);
}

std::int64_t rentalDayCount(const NewRentalFormState& state) {
    return tariffDayCount(state.form.tariffKind, newRentalDurationMinutes(state));
}

// SUP presets, days and nights are worded by kind; other kinds are worded by minutes, so 30 gives
// "30 мин", 120 gives "2 ч" and 150 gives "2 ч 30 мин".
std::string rentalDurationLabel(const NewRentalFormState& state) {
    const std::string kind = toLowerText(trimText(state.form.tariffKind));
    const std::int64_t days = rentalDayCount(state);
    if (kind == "sup_daily") return days == 1 ? std::string("24 часа") : std::to_string(days) + " начатых суток";
    if (kind == "sup_day") return "до 22:00";
    if (kind == "sup_week") return "7 суток";
    if (kind == "sup_month") return "30 суток";
    if (kind == "daily") return days == 1 ? std::string("сутки") : std::to_string(days) + " сут.";
    if (kind == "night") return "ночь до 10:30";
    const std::int64_t minutes = newRentalDurationMinutes(state);
    if (minutes < 60) return std::to_string(minutes) + " мин";
    if (minutes % 60 == 0) return std::to_string(minutes / 60) + " ч";
    return std::to_string(minutes / 60) + " ч " + std::to_string(minutes % 60) + " мин";
}

NewRentalSubmission newRentalSubmission(const NewRentalFormState& state) {
    NewRentalSubmission s;
    if (state.client) s.client = *state.client;
    s.items = state.form.selectedItems;
    // An extra chosen under a bike goes with that bike's server id, so that
    // two bikes of one category each keep their own extras.
    for (const InventoryItemRecord& item : s.items) {
        std::optional<std::string> parent;
        if (item.selection_key) {
            for (const InventoryItemRecord& main : s.items) {
                // Compares addresses so that an item is never its own parent. The first main item
                // with the key ends the search, even if it has no server id.
                if (&main == &item || rentalStoredKey(main) != *item.selection_key) continue;
                const std::string serverId = trimText(main.local_ref.value_or(std::string()));
                if (!serverId.empty()) parent = serverId;
                break;
            }
        }
        s.equipment_parents.push_back(std::move(parent));
    }
    const std::int64_t minutes = newRentalDurationMinutes(state);
    s.hours = minutes / 60;
    // Most kinds come in multiples of 30, so 150 minutes become 2 hours and 1 half. A night is not
    // rounded: 23:45 to 10:30 is 645 minutes, sent as 10 hours and 1 half, and the last 15 minutes
    // are dropped.
    s.half_hours = minutes % 60 >= 30 ? 1 : 0;
    s.tariff_kind = state.form.tariffKind;
    s.days = rentalDayCount(state);
    s.start = state.form.start;
    s.payment_method = normalizePaymentMethodCode(state.paymentMethod);
    s.payment_status = state.paymentStatus;
    s.responsible_employee_id = state.employeeId;
    s.point = state.form.point;
    s.club_card = state.clubCardDiscount;
    // The submission is refused while a taken deposit has no amount read.
    const std::optional<Money> deposit = parseDepositAmount(state.depositAmountText);
    s.deposit_amount = state.depositTaken && deposit ? *deposit : Money();
    // Without a deposit the method is emptied too, as the state keeps its default "cash" even
    // then.
    s.deposit_method = state.depositTaken ? state.depositMethod : std::string();
    s.promo_code = toUpperText(trimText(state.promoCodeText));
    s.rental_id = state.attemptId;
    s.reservation_id = state.secondAttemptId;
    return s;
}

NewRentalSubmission newRentalSubmissionPressedAt(const NewRentalFormState& state, const Instant& pressed) {
    NewRentalSubmission s = newRentalSubmission(state);
    const NewRentalFormValues& form = state.form;
    // The start stays when the form did not open at the current moment, when the start was
    // changed, or when the press is not later than it.
    if (!state.openingStart || form.start != *state.openingStart || !(form.start < pressed)) return s;
    if (anySupItem(form.selectedItems) || form.tariffKind == "night") return s;
    // A tariff with a set finish is priced to that time of day, so its start is left alone.
    if (const std::optional<TariffDefinition> tariff = resolveCategoryTariff(form.selectedItems, form.tariffKind);
        tariff && tariff->finish_minute_of_day)
        return s;
    // Hours and days were already computed from the form's own times, so only the start moves:
    // 10:00 to 12:00 pressed at 10:07 is sent as 2 hours from 10:07.
    s.start = pressed;
    return s;
}

}  // namespace nurv
