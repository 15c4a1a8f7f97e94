#pragma once
// A debt an administrator charges a client by hand: the client_debt_create
// business operation with the new client_debts row as its projection,
// written with its business operation row and outbox event in one
// transaction; the dialog's checks of the typed values; and the bikes the
// debt may be linked to.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BusinessOperationStore;

inline constexpr char kClientDebtNotAddedTitle[] = "Долг не добавлен";
inline constexpr char kClientDebtAdministratorsOnly[] = "Начислять долг клиенту может только администратор.";
inline constexpr char kClientDebtResponsibleTitle[] = "Ответственный за долг клиента";

// The dialog's values once checked.
struct ClientDebtForm {
    Money amount;
    std::string reason;
    std::string clientId;
};

// "," read as "."; StateErrors "Укажите сумму долга больше нуля.",
// "Укажите причину долга." and, for a client without entity id, the text
// that asks for a sync first.
ClientDebtForm readClientDebtForm(const std::string& amountText, const std::string& reasonText,
                                  const ClientRecord& client);
// The refusals the dialog shows under its fields, as readClientDebtForm
// gives them: the amount (typedPositiveMoneyRefusal, "Укажите сумму долга
// больше нуля." for an empty field or no amount above 0) and the reason.
std::optional<std::string> clientDebtAmountRefusal(const std::string& amountText);
std::optional<std::string> clientDebtReasonRefusal(const std::string& reasonText);

struct ClientDebtInputs {
    const LoginRecord* login = nullptr;
    std::string clientId;
    EmployeeRecord employee;
    std::optional<std::string> inventoryId;
    RentalPoint point;
    Money amount;
    std::string reason;
    std::optional<EmployeeShiftRecord> shift;
};

// The operation id; nothing is written unless every check passes.
std::string createClientDebt(BusinessOperationStore& store, const ClientDebtInputs& inputs);

// The bikes, in list order, of which a rental belongs to the client.
std::vector<InventoryItemRecord> clientDebtInventoryChoices(const ClientRecord& client,
                                                            const std::vector<RentalRecord>& rentals,
                                                            const std::vector<InventoryItemRecord>& bikes);

// "Долг 1 500 ₽ добавлен клиенту".
std::string clientDebtAddedNotice(Money amount);

}  // namespace nurv
