#pragma once
// "Инкассация": the point, who conducts it and who takes the cash (from the
// workspace's employees), the amount and an optional comment; the notice
// about the chosen point's open shift; "Провести инкассацию" hands the
// choice to the caller's submit step, which answers whether to close.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct EncashmentChoice {
    std::optional<RentalPoint> point;
    std::optional<std::int64_t> conductorId;
    std::optional<std::int64_t> takerId;
    std::string amountText;
    std::string comment;
};

struct EncashmentDialogInputs {
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> point;
    std::vector<EmployeeRecord> employees;
    std::optional<std::int64_t> ownEmployeeId;
    // The open-shift notice of a point.
    std::function<std::string(const RentalPoint&)> shiftNotice;
    // The cash the point's till holds, none when it is not known here.
    std::function<std::optional<Money>(const RentalPoint&)> tillOf;
};

// The field a refusal stands under.
enum class EncashmentField { point, conductor, taker, amount };

struct EncashmentRefusal {
    EncashmentField field;
    std::string text;
};

// The first refusal of the choice in the order the dialog checks, with the
// field it stands under, none when it may be submitted: the point, the two
// employees, then the amount (encashmentAmountRefusal).
std::optional<EncashmentRefusal> encashmentFieldRefusal(const EncashmentChoice& choice,
                                                        const std::vector<EmployeeRecord>& employees,
                                                        std::optional<Money> till = std::nullopt);
// The refusal under the amount field: typedPositiveMoneyRefusal with
// "Укажите сумму инкассации", then an amount above the known `till`.
std::optional<std::string> encashmentAmountRefusal(const std::string& text, std::optional<Money> till);
// An encashment takes no more than the till holds: the refusal of `amount`
// above `till`, none otherwise.
std::optional<std::string> encashmentAboveTillRefusal(Money amount, Money till);
// The amount of the field (readTypedAmount); none for a text that is no amount.
std::optional<Money> encashmentAmount(const std::string& text);
// An employee's label: the trimmed name, else "Сотрудник #" + id.
std::string encashmentEmployeeLabel(const EmployeeRecord& employee);

using EncashmentSubmit = std::function<QCoro::Task<bool>(EncashmentChoice)>;

std::unique_ptr<QDialog> buildEncashmentDialog(EncashmentDialogInputs inputs, EncashmentSubmit submit,
                                               QWidget* parent = nullptr);
// Shows the dialog over the context's window until it is closed.
QCoro::Task<void> showEncashmentDialog(QPointer<QWidget> context, EncashmentDialogInputs inputs,
                                       EncashmentSubmit submit);

}  // namespace nurv
