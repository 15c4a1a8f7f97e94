#pragma once
// The shop sale business operation: one shop_sale operation that takes the
// goods off the cached stock, marks a sold used bike, writes the money lines
// as cash rows, debits a club-card bonus payment, records the client's debt
// payment made with the sale and stores the sale intent, all in one
// transaction of the main database. A refused sale leaves the file
// unchanged.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"
#include "shop/goods/sale_line_rules.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kShopSaleIntentPrefix = "shop_sale_intent:";
// One sale attempt: its operation id is made when the dialog is confirmed,
// before any payment, and names the operation, its outbox entity, the card
// payment and the sale intent.
struct ShopSaleIntent {
    std::string operationId;
};

// A random version-4 UUID, lower-case and dashed (randomUuidV4Text).
ShopSaleIntent newShopSaleIntent();

// One line of goods of a shop sale handed to the operation.
struct SaleStockLine {
    PartStockRecord part;  // local_ref holds the part's entity id
    std::int64_t quantity = 0;
    bool bonusEligible = false;
};
// The operation's own name for the same line.
using ShopSaleStockLine = SaleStockLine;

struct ShopSaleSaveResult {
    std::string operationId;
    bool alreadyRecorded = false;  // the same shop_sale existed; nothing written
};

struct ShopSaleOutcome {
    ShopSaleSaveResult record;
    bool reloaded = false;
    std::optional<std::string> reloadError;
};

// A sale intent is still stored: an earlier sale waits for the operator's
// acknowledgement.
class PendingShopSaleIntentError : public StateError {
public:
    PendingShopSaleIntentError()
        : StateError("Предыдущая продажа сохранена, но её просмотр не подтверждён. Новая продажа не выполнена.") {}
};

struct ShopSaleRecordInputs {
    const LoginRecord* actor = nullptr;
    std::optional<ClientRecord> client;
    std::vector<SaleIncomeLine> incomeLines;
    std::optional<EmployeeRecord> employee;
    std::string operationId;
    Money bonusAmount;
    std::string paymentLabel;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;  // the shell's shift when usable at the point
    std::vector<SaleStockLine> stockLines;
    std::optional<InventoryItemRecord> usedBike;
    // The client's open debt paid with the purchase (charged with it at the
    // terminal): its client_debt_payment names the sale and commits with it
    // or not at all, so a charge is never left booked as a sale alone.
    std::optional<ClientDebtPaymentInputs> debtPayment;
};

// The code stored for a payment label: cash, card, transfer or
// client_balance; ContractFormatError for any other (bonus).
std::string shopSalePaymentMethodCode(const std::string& paymentLabel);

// Lower-case hex SHA-256 of the payload with sorted keys and every number
// written as a real.
std::string shopSaleIntentFingerprint(const Json& payload);

// Records the sale; the StateErrors carry the texts a person reads.
QCoro::Task<ShopSaleSaveResult> recordShopSaleOperation(BusinessOperationStore* store, ShopSaleRecordInputs inputs);

using ShopSaleRecorder = std::function<QCoro::Task<ShopSaleSaveResult>(std::string)>;
// The workspace reload after a recorded sale; a failure is caught.
using ShopSaleReload = std::function<QCoro::Task<void>()>;

// Records through the recorder (its failure passes unchanged, so the card
// step reverses a card payment), checks the returned id ("Shop sale
// repository returned another operation id: " + id) and reloads the
// workspace; the sale stays recorded when the reload fails.
QCoro::Task<ShopSaleOutcome> runShopSaleCommit(ShopSaleIntent identity, ShopSaleRecorder recorder,
                                               ShopSaleReload reload);

}  // namespace nurv
