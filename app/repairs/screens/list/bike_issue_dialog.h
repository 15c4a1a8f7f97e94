#pragma once
// «Выдать велосипед» of the repairs list: who did the work, what was
// prepaid and what is left, the issue date and the split of the amount due
// over the payment methods, checked to the kopeck. It changes nothing; the
// list hands its result to the audited repair issue.

#include "cache/records/repair_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "repairs/operations/issue/repair_issue_command.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// What the dialog shows for one repair.
struct BikeIssueInputs {
    RepairRecord repair;
    std::vector<std::string> methods;  // labels, in the organisation's order
    std::string defaultMethod;
    Instant issueDate;
    // The date shown is the moment the dialog opened (the repair has no
    // closing date): unless the person picks one, the issue takes the press.
    bool dateIsOpening = false;
    std::string master;  // "—" when the repair names none
    Money amountDue;
    // The starting text of each method's field, in the order of the methods.
    std::vector<std::string> amountTexts;
};

// The inputs for the repair: the methods "Наличные", "Карта", "Перевод" and
// "Онлайн" of `enabledMethods` in their order ("Наличные" alone when none
// is left), the due amount (0 for a warranty repair) in the default
// method's field.
BikeIssueInputs bikeIssueInputs(const RepairRecord& repair, const std::vector<std::string>& enabledMethods,
                                const Clock& clock);

// A field's amount (readTypedAmount: "1 500,50", "1500 ₽"); empty reads 0;
// none when the text is no amount.
std::optional<Money> readBikeIssueAmount(const std::string& text);

struct BikeIssueSplitCheck {
    std::string method;
    std::optional<std::string> error;
    std::optional<RepairPaymentSplit> split;  // codes cash, card, transfer
    bool operator==(const BikeIssueSplitCheck&) const = default;
};

// The check of the fields (label, text) against the amount due.
BikeIssueSplitCheck checkBikeIssueSplit(const std::vector<std::pair<std::string, std::string>>& amounts,
                                        const std::string& defaultMethod, Money amountDue);

// The note under the fields: the error, "Сумма разделена полностью." or
// "Вся сумма — <method in lower case>.".
std::string bikeIssueSplitNote(const BikeIssueSplitCheck& check);

struct BikeIssueResult {
    std::string paymentMethod;
    // None: the issue happens when it is confirmed.
    std::optional<Instant> issueDate;
    std::optional<RepairPaymentSplit> split;
};

// Shows the dialog ("bike-issue-dialog") over the window; none when it was
// closed without «Выдать».
QCoro::Task<std::optional<BikeIssueResult>> showBikeIssueAfterRepairDialog(QPointer<QWidget> parent,
                                                                           BikeIssueInputs inputs);

}  // namespace nurv
