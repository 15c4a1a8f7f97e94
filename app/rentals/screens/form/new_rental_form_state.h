#pragma once
// What the new-rental form holds for one opening and the rules the form as
// a whole reads from it: the length, the total, the deposit amount, the
// footer status, the enabling of "Выдать", the missing inputs and the
// submission handed to the shell.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "core/records/client_photo_outbox_row.h"
#include "rentals/operations/rules/rental_form_bikes.h"
#include "rentals/screens/submission/rental_submission.h"
#include "ui/kit/row_context_action.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// What the opener fixes for the whole opening.
struct NewRentalFormContext {
    std::vector<EmployeeRecord> employees;
    bool mayChooseEmployee = false;
    bool mayManageClubCards = false;
    bool promotionsEnabled = false;
    bool busy = false;
    // The workflow settings' photo identity checks: when a client is
    // chosen, and before issuing.
    bool photoCheckOnChoice = true;
    bool photoCheckBeforeIssue = true;
};

struct NewRentalFormState {
    // Items, kind, start and planned end, point, the selection's touched
    // flag (bikesChosenByHand), the automatic pick and the form's lists.
    NewRentalFormValues form;
    // The start the form opened with when that was the moment of opening:
    // a start nobody changed is the moment the rental is issued.
    std::optional<Instant> openingStart;
    std::set<std::string> promptedItemKeys;
    std::string promoCodeText;
    std::string attemptId;
    std::string secondAttemptId;
    std::string clientSearchText;
    std::string depositAmountText;
    std::vector<ClientRecord> clients;
    std::vector<ClientPhotoOutboxRow> clientPhotos;
    std::optional<ClientRecord> client;
    bool clientHasClubCard = false;
    bool clubCardDiscount = false;
    // Empty, "Карта", "Наличные" or "Перевод"; empty, "unpaid" or "paid".
    std::string paymentMethod;
    std::string paymentStatus;
    std::optional<std::int64_t> employeeId;
    bool depositTaken = false;
    std::string depositMethod = "cash";
    bool clubCardBusy = false;
    bool saving = false;
    std::optional<std::int64_t> photosLoadingClientId;
    std::optional<std::string> photoConfirmedClientKey;
    std::set<std::int64_t> cardProfileSeenClientIds;
};

// The payment picker's keys: "" (Не выбрано), "__unpaid__", "Карта",
// "Наличные", "Перевод" (the stored words); the methods are labelled by the
// current payment method catalogue.
inline constexpr const char* kUnpaidPaymentKey = "__unpaid__";
std::vector<ChoiceOption> rentalPaymentChoiceOptions();
// The key the picker shows for the state's status and method.
std::string rentalPaymentChoiceKey(const std::string& status, const std::string& method);
// Sets method and status by the key; an unknown key clears both.
void applyRentalPaymentChoice(NewRentalFormState& state, const std::string& key);
bool isRentalFormPaymentChoiceValid(const NewRentalFormState& state);

// Whole minutes from start to planned end; "night": that value from 30 on,
// else 870; every other kind at least 30, rounded to the nearest 30.
std::int64_t newRentalDurationMinutes(const NewRentalFormState& state);
// The items' prices for the client, length, kind and card discount; 0 when
// a price cannot be computed (the form shows its tariff notice instead).
Money newRentalTotal(const NewRentalFormState& state);
// The typed deposit (readTypedAmount); none for a text that is no amount or a
// negative one.
std::optional<Money> parseDepositAmount(const std::string& text);
// The refusal under the deposit's amount of a typed text the form cannot
// take, in the amount reader's words (typedPositiveMoneyRefusal; "Укажите
// сумму денежного залога больше нуля." for 0 and below); none without a
// deposit or with the field empty (then the footer asks for the amount).
std::optional<std::string> newRentalDepositRefusal(const NewRentalFormState& state);

// The first of: client, items, payment, deposit amount (asked for while
// empty, sent to its field while refused), else the total.
std::string newRentalFooterStatus(const NewRentalFormState& state);
bool canSubmitNewRental(const NewRentalFormState& state, const NewRentalFormContext& context);
std::vector<std::string> missingRentalFields(const NewRentalFormState& state);
// "Для оформления проката заполните: " + the words joined by ", " + ".".
std::string missingRentalFieldsText(const std::vector<std::string>& words);
// "Клиент находится в чёрном списке.\n\nПричина: " + reason or "не указана".
std::string blacklistRefusalText(const ClientRecord& client);

// For "sup_daily" and "daily" the started days within 1..365; another SUP
// preset its days; else 1.
std::int64_t rentalDayCount(const NewRentalFormState& state);
std::string rentalDurationLabel(const NewRentalFormState& state);

// The submission of the state; the payment method as its code.
NewRentalSubmission newRentalSubmission(const NewRentalFormState& state);
// The submission as pressed at `pressed`: a start nobody changed from the
// form's opening moves to the press (the length stays), unless the tariff
// fixes its times (a night, a SUP preset, a tariff with a set finish).
NewRentalSubmission newRentalSubmissionPressedAt(const NewRentalFormState& state, const Instant& pressed);

}  // namespace nurv
