#pragma once
// The commit of confirmed cart lines on either backend. On the next backend
// the card part is paid first, then the shop_sale operation is recorded
// together with the payment of a client's open debt, a second operation that
// depends on it (both or neither: a refusal reverses the card); on the
// legacy backend every line's stock change and the income row are queued in
// one transaction, so a failure midway leaves no stock change behind.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "shop/goods/sale_line_rules.h"
#include "shop/sale/shop_sale_host.h"
#include "shop/sale/shop_sale_operation.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Selling price × quantity over the lines.
Money sumQuickSaleLines(const std::vector<QuickSaleLine>& lines);

struct ShopSaleCommitOptions {
    Money bonus;
    std::optional<ClientRecord> client;
    std::optional<ShopSaleIntent> identity;
    bool shopSale = false;  // a plain shop sale, not the accessories of a bike
};

// The outcome on the next backend; none on the legacy backend or when there
// is nothing to sell. The texts of its StateErrors are the ones a person
// reads under "Продажа не выполнена".
QCoro::Task<std::optional<ShopSaleOutcome>> sellShopGoods(ShopSaleHost* host, std::vector<QuickSaleLine> lines,
                                                          std::string bikeNameOrReason,
                                                          std::optional<EmployeeRecord> employee,
                                                          std::string paymentLabel, std::optional<RentalPoint> point,
                                                          ShopSaleCommitOptions options);

// Lines of one part added up in order of first appearance, the part record
// of the last such line kept.
std::vector<QuickSaleLine> foldCartLines(const std::vector<QuickSaleLine>& lines);
// StateError "Продажа невозможна: …" for a folded quantity not above 0 or
// above the part's stock.
void requireCartStock(const std::vector<QuickSaleLine>& folded);
// "Name x2, Other x1" as "Продажа магазина: ….", or for a bike's
// accessories "Аксессуары к велосипеду "<bike>": ….".
std::string shopSaleComment(const std::vector<QuickSaleLine>& lines, const std::string& bikeNameOrReason,
                            bool shopSale);
// The point a legacy row is written under: the record's own point when the
// user may work there, else the workspace's, else the sale point.
std::optional<RentalPoint> legacyRecordPoint(ShopSaleHost* host, std::optional<std::int64_t> pointId,
                                             const std::string& pointName, const std::optional<RentalPoint>& salePoint);
// Every line's stock lowered and one income row "Магазин: аксессуары" of the
// total, in one transaction that nests in the caller's.
void writeLegacyShopSale(ShopSaleHost* host, const std::vector<QuickSaleLine>& lines, const std::string& comment,
                         Money total, const std::optional<EmployeeRecord>& employee, const std::string& paymentLabel,
                         const std::optional<RentalPoint>& point);

// The legacy income row of a sale (a queued "table.create" of "income" and
// its pending income_cache row); nests in the caller's transaction.
void recordShopIncomeLegacy(ShopSaleHost* host, const std::string& category, const std::string& comment, Money amount,
                            const std::optional<RentalPoint>& point, const std::string& paymentLabel,
                            const std::optional<EmployeeRecord>& employee);

// The chosen client's open debt that a purchase pays with it, to the kopeck:
// 0 without a client id or without a whole kopeck owed. The card step
// charges it beside the sale (the payment part "client_debt"), so that the
// terminal takes what «Итого» shows and the debt payment books.
Money purchaseDebtToCollect(const std::optional<ClientRecord>& client);
// The sale's payment parts with the debt's part added when there is one.
std::vector<std::pair<std::string, Money>> withPurchaseDebt(std::vector<std::pair<std::string, Money>> parts,
                                                            const std::optional<ClientRecord>& client);

// The payment of the chosen client's open debt (purchaseDebtToCollect) that
// the sale records with itself (ShopSaleRecordInputs::debtPayment); none
// without such a debt.
std::optional<ClientDebtPaymentInputs> purchaseDebtPayment(ShopSaleHost* host,
                                                           const std::optional<ClientRecord>& client,
                                                           const std::optional<EmployeeRecord>& employee,
                                                           const std::string& paymentLabel, const RentalPoint& point);

// The sync run of the operation, then the status: the success text when the
// reload succeeded, else that the sale is saved and will be sent.
void reportShopSaleOutcome(ShopSaleHost* host, const ShopSaleOutcome& outcome, const std::string& successText);

// The recording step handed to the card payment: recordShopSaleOperation under
// runShopSaleCommit, its outcome kept in `outcome`.
QCoro::Task<void> recordShopSaleInCardStep(ShopSaleHost* host, ShopSaleIntent identity, ShopSaleRecordInputs inputs,
                                           std::shared_ptr<ShopSaleOutcome> outcome);

}  // namespace nurv
