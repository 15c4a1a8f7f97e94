#pragma once
// What the rental edit dialog holds while it is open and the rules over it:
// the terms (reusing the new-rental form's length, tariff and end rules),
// the total that follows them once a price-relevant change was made, the
// payment choice and its composition, the deposit, the balance line, and
// the checks of "Сохранить" with the additional payment merge that end in a
// RentalEditDialogResult. The dialog writes nothing; its result is checked
// again and staged by the edit flow.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/rules/rental_edit_dialog_result.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "rentals/screens/initial/rental_edit_dialog_opening.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalEditDialogState {
    bool awaitingSubDialog = false;
    bool markedUnpaid = false;
    // Start, finish, tariff kind, items, point, client and club card live in
    // the terms, so that the new-rental form's rules act on them.
    NewRentalFormState terms;
    std::string paymentMethodLabel;
    std::string paymentStatus;
    bool totalRecomputed = false;
    bool saving = false;
    std::string totalText;
    std::string paidText;
    std::string commentText;
    std::string depositAmountText;
    std::vector<PaymentMethodAmount> composition;
    std::string depositStatus = "none";
    std::string depositReceiveMethod = "cash";
    std::string depositSettlementMethod = "cash";
    std::optional<Instant> depositReceivedAt;
    std::optional<Instant> depositResolvedAt;
    Money storedTotal;
    // The start and finish the dialog opened with, and the stored finish to
    // the minute: a save that left both as they were keeps the stored one.
    Instant openedStart;
    Instant openedEnd;
    std::optional<Instant> storedEnd;
};

// The opening's values, once (the dialog's first frame).
RentalEditDialogState initRentalEditDialog(const RentalEditDialogOpening& view, const Clock& clock);

// The dialog is locked (every control disabled) while busy or a closed card.
bool rentalEditLocked(const RentalEditDialogOpening& view);
// "Редактирование проката #<id>", "Редактирование группового проката" and the
// closed card's "Карточка закрытого проката #<id>" / "...группового проката".
std::string rentalEditDialogTitle(const RentalEditDialogOpening& view);

std::int64_t rentalEditDurationMinutes(const RentalEditDialogState& state);
std::int64_t rentalEditDayCount(const RentalEditDialogState& state);
std::string rentalEditDurationLabel(const RentalEditDialogState& state);
// SUP items within one category: the finish and the wheel are fixed.
bool rentalEditSupPricing(const RentalEditDialogState& state);
// The stored total until a price-relevant change; then each item by the
// tariff less the discounts the rows record for its bike.
Money rentalEditTotal(const RentalEditDialogState& state, const RentalEditDialogOpening& view);
// Each item by the tariff less the discounts the rows record for its bike.
Money recomputeRentalEditTotal(const RentalEditDialogState& state, const RentalEditDialogOpening& view);

// Price-relevant changes; each sets totalRecomputed.
void chooseEditedRentalTariff(RentalEditDialogState& state, const std::string& value, bool startEditable);
void switchEditedRentalToNight(RentalEditDialogState& state, bool startEditable);
void changeEditedRentalStart(RentalEditDialogState& state, const Instant& start);
void changeEditedRentalEnd(RentalEditDialogState& state, const Instant& end);
void stepEditedRentalDuration(RentalEditDialogState& state, std::int64_t delta);
void setEditedRentalItems(RentalEditDialogState& state, std::vector<InventoryItemRecord> items);
// Only while two or more items are left.
void removeEditedRentalItem(RentalEditDialogState& state, const InventoryItemRecord& item);
void toggleEditedRentalClubCard(RentalEditDialogState& state);

// "__unpaid__", "Карта", "Наличные", "Перевод" or "" (Не выбрано).
void applyRentalEditPaymentChoice(RentalEditDialogState& state, const std::string& value, bool paymentSectionShown);
// The key the Оплата picker shows.
std::string rentalEditPaymentChoiceKey(const RentalEditDialogState& state, bool paymentSectionShown);
// A composition chosen in "Состав оплаты"; one entry also sets the label.
void applyEditedRentalComposition(RentalEditDialogState& state, std::vector<PaymentMethodAmount> composition);
void setEditedRentalDepositStatus(RentalEditDialogState& state, const std::string& status, const Instant& now);

// The typed paid amount (readTypedAmount); empty reads 0; none for a text
// that is no amount or a negative one.
std::optional<Money> parseRentalEditPaid(const std::string& text);
// The refusal under an amount field of the edit (total, paid, deposit): none
// for an empty field, typedMoneyRefusal, or a negative amount.
std::optional<std::string> rentalEditAmountRefusal(const std::string& text);
// Empty: none; else the typed amount of at least 0, or an empty inner value
// for a text that is no such amount (the save refuses it).
std::optional<std::optional<Money>> parseRentalTotalOverride(const std::string& text);
// The method's name by the current catalogue (paymentMethodName).
std::string rentalEditPaymentMethodLabel(const std::string& code);
// "Наличные 800 ₽ + Карта 200 ₽"; empty for none.
std::string paymentCompositionText(const std::vector<PaymentMethodAmount>& composition);
std::string rentalEditBalanceText(const RentalEditDialogState& state, const RentalEditDialogOpening& view);
std::string rentalEditClientLine(const ClientRecord& client);

// The additional payment merged into a composition in whole kopecks;
// ArgumentError "Invalid additional rental payment", "Invalid existing
// rental funding" or "Rental funding does not reconcile".
std::vector<PaymentMethodAmount> mergeRentalFunding(const std::vector<PaymentMethodAmount>& composition,
                                                    const std::string& code, Money paidBefore, Money total);
// The entries in order cut down to the paid amount; StateError when the
// composition is smaller than it.
std::vector<PaymentMethodAmount> trimPaymentComposition(const std::vector<PaymentMethodAmount>& composition,
                                                        Money paid);

// "Сохранить" up to the additional payment question.
struct RentalEditSavePlan {
    std::string refusal;  // shown for 4 s; the dialog stays
    bool asksAdditionalPayment = false;
    Money total;
    RentalEditDialogResult result;
};
RentalEditSavePlan planRentalEditSave(const RentalEditDialogState& state, const RentalEditDialogOpening& view,
                                      const Instant& now);
// The answer of "Осталась доплата": "later" or a method code. Empty when the
// result is complete, else the refusal.
std::string applyAdditionalPaymentAnswer(RentalEditSavePlan& plan, const std::string& answer);
// The result's payment status (the last step of "Сохранить").
void settleRentalEditPaymentStatus(RentalEditSavePlan& plan, const RentalEditDialogState& state,
                                   const RentalEditDialogOpening& view);

}  // namespace nurv
