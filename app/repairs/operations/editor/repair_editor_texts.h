#pragma once
// The repair editor's own texts: the save-failure message made from the
// status line, the audit text of a hand-typed price, the payment
// composition as one line, and the status line of the action bar.

#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The Russian words of a repair save's own English refusal that a person can
// act on (no synchronized shift, client or master, no point, a client
// balance too small, a save the repair's state forbids); none for any other.
std::optional<std::string> repairSaveRefusalWords(const std::string& failureText);
// The save's error left on the status line, in Russian for the user.
std::string repairSaveFailureText(const std::string& statusText);
// "Ремонт не создан" for a new repair, else "Ремонт не изменён".
std::string repairSaveFailureTitle(bool newRepair);

// "Баланс" for the client balance, else paymentMethodName of the code.
std::string repairPaymentMethodLabel(const std::string& code);
// "Оплата отсутствует" for none; else "Метод: 1 000 ₽ · …".
std::string describeRepairPayments(const std::vector<PaymentMethodAmount>& lines);

// Nine parts joined with " | ": who typed which price for which repair and why.
std::string buildManualRepairPriceAudit(const LoginRecord* login, const std::optional<RentalPoint>& point,
                                        const std::string& reason, const RepairRecord* repair, Money labour,
                                        Money parts, Money total, const Instant& now);

// The action bar's status line.
struct RepairEditorBarInputs {
    bool readOnly = false;
    bool correction = false;
    bool editing = false;
    bool canSave = false;
    bool repairOpen = true;
    bool repairCancelled = false;
    // Why the save of the amounts as typed refuses; told in place of "ready".
    std::optional<std::string> amountsRefusal;
};
std::string repairEditorBarStatus(const RepairEditorBarInputs& in);
// A new repair needs a client; with points listed, a point.
bool repairEditorCanSave(bool readOnly, bool editing, bool clientChosen, bool pointsListed, bool pointChosen);

}  // namespace nurv
