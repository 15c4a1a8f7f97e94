#pragma once
// The road of a sale of goods: the gate of unacknowledged sales, the cart
// re-check, point, shift and employee, the sale dialog's state and its
// confirmation, the commit under the busy guard, and the acknowledgement of
// the sale once its dialog has closed. The gate and the acknowledgement
// serve the bike sales too.

#include "cache/goods/goods_search_index.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "fiscal/sale/accessory_sale.h"
#include "session/scope/point_scope.h"
#include "shop/sale/shop_sale_commit.h"
#include "shop/sale/shop_sale_host.h"
#include "shop/sale/shop_sale_operation.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kShopSaleFailedTitle = "Продажа не выполнена";
inline constexpr const char* kSaleUnavailableText = "Продажа недоступна";

// Sets a shell flag for its lifetime and clears it on every way out.
class ScopedSaleFlag {
public:
    explicit ScopedSaleFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedSaleFlag() { flag_ = false; }
    ScopedSaleFlag(const ScopedSaleFlag&) = delete;
    ScopedSaleFlag& operator=(const ScopedSaleFlag&) = delete;

private:
    bool& flag_;
};

// The labels the sale dialogs offer; another remembered label gives the first.
const std::vector<std::string>& shopSalePaymentLabels();
std::string initialSalePaymentLabel(const std::string& lastLabel);

// A typed bonus (readTypedAmount); 0 for an empty field, none for a text
// that is no amount (refused before the sale with bonusFieldRefusal).
std::optional<Money> readBonusField(const std::string& text);
// The refusal of a bonus the field cannot read, in the amount reader's words
// (typedMoneyRefusal); none for an empty field or an amount it reads.
std::optional<std::string> bonusFieldRefusal(const std::string& text);

// The client list sorted by display name.
std::vector<ClientRecord> sortedSaleClients(std::vector<ClientRecord> clients);

// What every sale dialog's state holds for its confirmation: the error
// line, the submitting flag, whether the view shows it (set by the view,
// which also gives close and redraw).
class SaleDialogState {
public:
    virtual ~SaleDialogState() = default;
    ShopSaleHost* host = nullptr;
    std::string error;
    bool submitting = false;
    bool mounted = false;
    std::function<void()> close;
    std::function<void()> redraw;
};

// One confirmation of a sale dialog: the commit under the busy guard titled
// "Продажа не выполнена"; not completed, the dialog stays with the status
// message in its error line; completed while shown, `onSaved` runs, the
// dialog closes and the sale is acknowledged.
using SaleDialogCommit = std::function<QCoro::Task<std::optional<ShopSaleOutcome>>()>;
QCoro::Task<void> runSaleDialogCommit(std::shared_ptr<SaleDialogState> dialog, SaleDialogCommit commit,
                                      std::function<void()> onSaved);

// State of one shop sale dialog, held for the dialog's lifetime. The view
// shows it, edits its fields and calls submitShopSaleDialog on "Продать".
class QuickShopSaleState : public SaleDialogState {
public:
    std::optional<PartStockRecord> initialPart;
    // The cart the dialog was opened with (empty for one product or none).
    AccessoryCart givenCart;
    std::function<void()> onSaved;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> employee;
    std::string paymentLabel;
    std::vector<ClientRecord> clients;
    std::optional<ClientRecord> client;
    std::string bonusText = "0";
    std::string searchText;
    // The chosen quantities by part id; a part with none is absent.
    AccessoryCart quantities;
    // The workspace at opening: its parts with their search index, the
    // user's point scope and the employees.
    std::vector<PartStockRecord> parts;
    GoodsSearchIndex searchIndex;
    PointScopeState<RentalPoint, EmployeeRecord> scope;
    // The goods available at the chosen point, worked out again only when
    // the point changes (a keystroke of the search keeps them).
    std::vector<PartStockRecord> availableGoods;
    std::optional<std::optional<std::int64_t>> availableForPoint;
    // With them, for each entry of the search index the positions in
    // availableGoods of the goods with its part's id: entry i's are
    // availableOfEntry[availableOfEntryStart[i]] up to the next entry's start.
    std::vector<std::uint32_t> availableOfEntryStart;
    std::vector<std::uint32_t> availableOfEntry;
};

// The confirmation: the lines the dialog shows, their total and the sum of
// the accessory (bonus-eligible) lines.
QCoro::Task<void> submitShopSaleDialog(std::shared_ptr<QuickShopSaleState> session, std::vector<QuickSaleLine> lines,
                                       Money total, Money bonusEligible);

// Whether a new sale may start now; shows the recovery dialog when an
// intent is stored (and then answers false).
QCoro::Task<bool> ensurePreviousShopSaleAcknowledged(ShopSaleHost* host, bool showErrors = false);

// Deletes the just-finished sale's intent once the dialog is gone.
QCoro::Task<void> acknowledgeShopSaleAfterSuccess(ShopSaleHost* host, std::optional<ShopSaleOutcome> outcome);

struct ShopSaleFlowArgs {
    AccessoryCart cart;
    std::function<void()> onSaved;
    std::optional<PartStockRecord> part;
};

QCoro::Task<void> startShopSaleFlow(ShopSaleHost* host, ShopSaleFlowArgs args);
QCoro::Task<void> openQuickShopSale(ShopSaleHost* host, ShopSaleFlowArgs args);

// True when the sale of the cart was saved.
QCoro::Task<bool> sellShopCart(ShopSaleHost* host, AccessoryCart cart);

// After a non-partner's sign-in on the next backend: once, after the next
// frame, the shop gate without error dialogs, then the repair issue check.
struct SignInIntentChecks {
    bool scheduled = false;
};
QCoro::Task<void> scheduleIntentChecksAfterSignIn(ShopSaleHost* host, SignInIntentChecks* checks, std::string role,
                                                  std::function<QCoro::Task<void>()> repairIssueCheck);

}  // namespace nurv
