/*
 * Takes a shop sale from the press of a button to a stored and acknowledged result.
 * startShopSaleFlow holds the running flag, and openQuickShopSale settles earlier unacknowledged
 * sales, rechecks cart and shift, and fills the QuickShopSaleState the dialog works on.
 * submitShopSaleDialog validates that state and wraps sellShopGoods in a commit, which
 * runSaleDialogCommit runs under the host's exclusive action. The state is shared by pointer
 * because these coroutines suspend and the dialog may close meanwhile, so mounted flags are tested
 * again after waits.
 */
#include "shop/sale/shop_sale_flow.h"

#include "shop/sale/quick_sale_rules.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// Needs a non-null pointer, since rethrowing an empty one is undefined. Something thrown that is
// not a std::exception gets the fixed text.
std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // what-for-log: the raw text of the log line; a person reads personRefusalShown
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// Lines, bonus and identity are the values checked at the press, while client, employee, label and
// point are read from the session when the commit starts.
QCoro::Task<std::optional<ShopSaleOutcome>> commitFromDialog(std::shared_ptr<QuickShopSaleState> session,
                                                             std::vector<QuickSaleLine> lines, Money bonus,
                                                             ShopSaleIntent identity) {
    ShopSaleCommitOptions options;
    options.bonus = bonus;
    options.client = session->client;
    options.identity = identity;
    options.shopSale = true;
    co_return co_await sellShopGoods(session->host, std::move(lines), "продажа из магазина", session->employee,
                                     session->paymentLabel, session->point, std::move(options));
}

// The separate flag is needed because a successful commit may return no outcome, as on the legacy
// backend. If the commit throws, the flag stays false, and that is how runSaleDialogCommit
// recognises a failure.
QCoro::Task<void> keepOutcome(SaleDialogCommit commit, std::shared_ptr<std::optional<ShopSaleOutcome>> outcome,
                              std::shared_ptr<bool> completed) {
    *outcome = co_await commit();
    *completed = true;
}

// The cart's parts in list order, or none when the cart has changed.
std::optional<std::vector<PartStockRecord>> recheckCart(ShopSaleHost* host, const AccessoryCart& cart) {
    const std::vector<PartStockRecord> parts = host->parts();
    if (!isCartItemSellable(cart, parts)) return std::nullopt;
    std::vector<PartStockRecord> inCart;
    for (const PartStockRecord& part : parts) {
        if (cart.contains(part.id)) inCart.push_back(part);
    }
    // Catches ids that are no longer in the list: a cart of three parts of which two are found
    // counts as changed.
    if (inCart.size() != cart.size()) return std::nullopt;
    return inCart;
}

}  // namespace

const std::vector<std::string>& shopSalePaymentLabels() {
    static const std::vector<std::string> labels = {"Наличные", "Карта", "Перевод", "Онлайн"};
    return labels;
}

// A remembered label that is empty or not in the list falls back to the first one, "Наличные".
std::string initialSalePaymentLabel(const std::string& lastLabel) {
    const std::vector<std::string>& labels = shopSalePaymentLabels();
    return std::find(labels.begin(), labels.end(), lastLabel) != labels.end() ? lastLabel : labels.front();
}

// A blank field means a bonus of zero, whereas an empty optional means text that cannot be read as
// an amount.
std::optional<Money> readBonusField(const std::string& text) {
    if (trimText(text).empty()) return Money();
    return readTypedAmount(text);
}

std::optional<std::string> bonusFieldRefusal(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    return typedMoneyRefusal(text);
}

// The sort is stable, so clients with equal display names keep the order in which they came.
std::vector<ClientRecord> sortedSaleClients(std::vector<ClientRecord> clients) {
    std::stable_sort(clients.begin(), clients.end(), [](const ClientRecord& a, const ClientRecord& b) {
        return compareUtf16(clientDisplayName(a), clientDisplayName(b)) < 0;
    });
    return clients;
}

// The checks run in a fixed order and stop at the first refusal, so one message shows at a time.
// Nothing is stored or charged until all of them pass.
QCoro::Task<void> submitShopSaleDialog(std::shared_ptr<QuickShopSaleState> session, std::vector<QuickSaleLine> lines,
                                       Money total, Money bonusEligible) {
    QuickShopSaleState& s = *session;
    // Ignores a second press while a commit is under way; runSaleDialogCommit raises this flag
    // before its first wait.
    if (s.submitting) co_return;
    auto fail = [&](const std::string& text) {
        s.error = text;
        if (s.redraw) s.redraw();
    };
    if (!s.point) {
        fail("Выберите точку продажи");
        co_return;
    }
    if (!s.employee) {
        fail("Выберите сотрудника");
        co_return;
    }
    if (lines.empty() || !total.isPositive()) {
        fail("Выберите товар для продажи");
        co_return;
    }
    if (const std::optional<std::string> refusal = bonusFieldRefusal(s.bonusText)) {
        fail(*refusal);
        co_return;
    }
    // The dereference relies on bonusFieldRefusal having just accepted the same text, so the two
    // readers must agree on what is a valid amount.
    const Money bonus = *readBonusField(s.bonusText);
    const Money balance = s.client ? s.client->bonus_balance : Money();
    // With a balance of 500 and accessories worth 300 the limit is 300, and a typed 301 is
    // refused. Without a client the balance is zero, so any positive bonus is refused.
    const Money limit = std::min(balance, bonusEligible);
    if (bonus.isNegative() || bonus > limit) {
        fail("Можно списать не больше " + formatRublesExact(limit) + ".");
        co_return;
    }
    // One identity is made for each accepted press and captured by value, so every run of this
    // commit carries the same operation id.
    const ShopSaleIntent identity = newShopSaleIntent();
    SaleDialogCommit commit = [session, lines, bonus, identity] {
        return commitFromDialog(session, lines, bonus, identity);
    };
    co_await runSaleDialogCommit(session, commit, s.onSaved);
}

// Drives the dialog through a commit: lock and redraw, run, then either unlock with an error or
// notify, close and acknowledge. Both the commit and the callback are taken by value, so they
// outlive the waits.
QCoro::Task<void> runSaleDialogCommit(std::shared_ptr<SaleDialogState> dialog, SaleDialogCommit commit,
                                      std::function<void()> onSaved) {
    SaleDialogState& s = *dialog;
    s.submitting = true;
    s.error.clear();
    if (s.redraw) s.redraw();
    auto outcome = std::make_shared<std::optional<ShopSaleOutcome>>();
    auto completed = std::make_shared<bool>(false);
    ShopSaleHost* host = s.host;
    std::function<QCoro::Task<void>()> action = [commit, outcome, completed] {
        return keepOutcome(commit, outcome, completed);
    };
    co_await host->runExclusiveBusyAction(action, std::string(kShopSaleFailedTitle));
    // The action did not reach its end, so the dialog is unlocked for another try. The host's
    // status message serves as the error text, shown only while the dialog is mounted.
    if (!*completed) {
        s.submitting = false;
        if (s.mounted) {
            s.error = host->statusMessage();
            if (s.redraw) s.redraw();
        }
        co_return;
    }
    if (!host->viewMounted() || !s.mounted) co_return;
    // The caller hears of the sale before the dialog closes, so a flag set here, as in
    // sellShopCart, is ready when the flow resumes.
    if (onSaved) onSaved();
    if (s.close) s.close();
    co_await acknowledgeShopSaleAfterSuccess(host, *outcome);
}

// Marks the sale as seen one frame after success. A failure here must not look like a failed sale,
// because the record exists already; it is logged, and ensurePreviousShopSaleAcknowledged asks
// again before the next sale.
QCoro::Task<void> acknowledgeShopSaleAfterSuccess(ShopSaleHost* host, std::optional<ShopSaleOutcome> outcome) {
    if (!outcome || !host->viewMounted()) co_return;
    co_await host->afterNextFrame();
    const std::string id = outcome->record.operationId;
    std::exception_ptr failure;
    try {
        acknowledgeShopSaleIntent(*host->operations(), id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    host->appendDebugLog("shop_sale:acknowledge_after_success operation_id=" + id + " error=" + failureText(failure));
    if (host->viewMounted()) {
        host->setStatus("Продажа сохранена. Подтверждение просмотра будет запрошено перед следующей продажей.");
    }
}

// Answers true only on the legacy backend or when nothing waits for acknowledgement. A failed read
// also blocks the new sale, since an earlier one might then go unnoticed and be entered twice.
QCoro::Task<bool> ensurePreviousShopSaleAcknowledged(ShopSaleHost* host, bool showErrors) {
    if (host->backendKind() == BackendKind::legacy) co_return true;
    if (host->intentRecoveryOpen() || !host->viewMounted()) co_return false;
    std::vector<UnacknowledgedShopSale> intents;
    std::exception_ptr failure;
    try {
        intents = listUnacknowledgedShopSales(*host->operations());
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled after the catch block because C++ does not allow co_await inside a handler.
    if (failure) {
        const std::string text = "Не удалось проверить предыдущую продажу. Новая продажа заблокирована: " +
                                 personRefusalShown(failure, "shop_sale:intents_read failed:",
                                                    [host](const std::string& line) { host->appendDebugLog(line); });
        host->setStatus(text);
        if (showErrors) co_await host->showOperationError(kShopSaleFailedTitle, text);
        co_return false;
    }
    if (intents.empty()) co_return true;
    // Keeps the flag raised while the recovery questions are open, so a second call returns false
    // at the top instead of opening them again.
    ScopedSaleFlag recovery(host->intentRecoveryOpen());
    const std::optional<std::string> answer = co_await host->showSavedSaleRecovery(intents);
    if (!answer || !host->viewMounted()) co_return false;
    if (*answer == "history") {
        co_await host->showSavedShopSaleHistory(intents);
        co_return false;
    }
    if (*answer != "acknowledge") co_return false;
    try {
        for (const UnacknowledgedShopSale& intent : intents)
            acknowledgeShopSaleIntent(*host->operations(), intent.operationId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string error = personRefusalShown(failure, {}, nullptr);
        host->appendDebugLog("shop_sale:acknowledge_recovery error=" + failureText(failure));
        host->setStatus("Продажа сохранена, но подтверждение просмотра не записано. Новая продажа заблокирована: " +
                        error);
        co_return false;
    }
    host->setStatus("Просмотр предыдущей продажи подтверждён. Для новой продажи нажмите «Продать» ещё раз.");
    // Even a successful acknowledgement stops the current attempt; the person has to press
    // «Продать» again.
    co_return false;
}

QCoro::Task<void> startShopSaleFlow(ShopSaleHost* host, ShopSaleFlowArgs args) {
    const bool available = co_await host->featureAvailable(kSaleUnavailableText);
    if (!available) co_return;
    // The running flag is tested after the wait above, with no suspension before it is raised, so
    // two calls that waited together cannot both go on.
    if (!host->viewMounted() || host->saleFlowRunning()) co_return;
    ScopedSaleFlag flow(host->saleFlowRunning());
    co_await openQuickShopSale(host, std::move(args));
}

QCoro::Task<void> openQuickShopSale(ShopSaleHost* host, ShopSaleFlowArgs args) {
    if (!host->viewMounted()) co_return;
    const bool mayStart = co_await ensurePreviousShopSaleAcknowledged(host, true);
    if (!mayStart) co_return;
    std::optional<PartStockRecord> initialPart = args.part;
    if (!args.cart.empty()) {
        const std::optional<std::vector<PartStockRecord>> inCart = recheckCart(host, args.cart);
        if (!inCart) {
            host->showNotice(kAccessoryCartChangedNotice, 4);
            co_return;
        }
        // A non-empty cart overrides the part in the arguments. The first element exists because
        // recheckCart returned as many parts as the cart holds.
        initialPart = inCart->front();
    }
    std::optional<RentalPoint> point = host->defaultSalePoint();
    if (initialPart) {
        // The product's own point, when usable, takes precedence over the default, so the shift is
        // checked where the goods are.
        if (std::optional<RentalPoint> own = host->usableRecordPoint(initialPart->point_id, initialPart->point_name)) {
            point = own;
        }
    }
    const bool shiftOpen = co_await host->requireOpenShiftForAction(point, "продать товар");
    if (!shiftOpen || !host->viewMounted()) co_return;

    auto session = std::make_shared<QuickShopSaleState>();
    session->host = host;
    session->initialPart = initialPart;
    session->givenCart = args.cart;
    session->onSaved = args.onSaved;
    session->point = point;
    session->employee = host->findEmployeeForCurrentUser();
    session->paymentLabel = initialSalePaymentLabel(host->lastPaymentLabel());
    session->clients = sortedSaleClients(host->clients());
    session->quantities = args.cart;
    // Opened for one product without a cart, the dialog starts with one piece of it; a product
    // with zero stock leaves the quantities empty.
    if (session->quantities.empty() && initialPart && initialPart->quantity > 0) {
        session->quantities[initialPart->id] = 1;
    }
    session->parts = host->parts();
    // The index is built from the list just stored in the session, so the parts must be assigned
    // first.
    session->searchIndex = groupPartsByCategory(session->parts);
    session->scope = host->pointScope();
    co_await host->showShopSaleDialog(session);
}

// True means that the saved callback ran; a refused, cancelled or failed sale leaves the flag
// false.
QCoro::Task<bool> sellShopCart(ShopSaleHost* host, AccessoryCart cart) {
    auto saved = std::make_shared<bool>(false);
    ShopSaleFlowArgs args;
    args.cart = std::move(cart);
    args.onSaved = [saved] { *saved = true; };
    co_await startShopSaleFlow(host, std::move(args));
    co_return *saved;
}

// Calls made before the next frame collapse into one through the scheduled flag. The checks object
// is held by raw pointer across that wait, so it must outlive it.
QCoro::Task<void> scheduleIntentChecksAfterSignIn(ShopSaleHost* host, SignInIntentChecks* checks, std::string role,
                                                  std::function<QCoro::Task<void>()> repairIssueCheck) {
    if (host->backendKind() != BackendKind::next || toLowerText(trimText(role)) == "partner") co_return;
    if (host->intentRecoveryOpen() || checks->scheduled) co_return;
    checks->scheduled = true;
    co_await host->afterNextFrame();
    checks->scheduled = false;
    // The answer is not used: the repair check follows whether or not earlier sales were
    // acknowledged.
    co_await ensurePreviousShopSaleAcknowledged(host, false);
    if (repairIssueCheck) co_await repairIssueCheck();
}

}  // namespace nurv
