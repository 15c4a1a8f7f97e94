/*
 * Runs the change flows with no window, server or till: one template is both the gtest fixture and
 * the shell the flows call back into. A test sets the scripted fields, calls close, partialClose
 * or reopen with projected rows, and then reads the recording vectors or queries the SQLite file.
 * The flow's calls arrive at the shell overrides, which log the arguments before they give the
 * scripted answer, so a refused or cancelled step can still be checked. SetUp builds the stores
 * and clients on the base fixture's database, and TearDown releases them before that database
 * goes.
 */
#pragma once
// The rentals list's change flows against a seeded database: the running
// rental of the change tests (two items of 600, 1200 paid in cash) behind a
// recording shell with the real operation store and contract intents, a
// scripted register that records what it is asked, scripted dialogs, and
// every status, log line, error report, reload and confirmation recorded in
// order. The list rows are projected from the cache as the workspace does.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/rental_timelines.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "core/net/legacy_api_client.h"
#include "core/platform/memory_data_protector.h"
#include "rentals/changes/screens/flows/close_rental_flow.h"
#include "rentals/changes/screens/flows/partial_close_flow.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rentals/changes/screens/flows/reopen_rental_flow.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/promotions/rental_promotions_client.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/screens/signing/rental_contract_signing_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/net/http_test_support.h"
#include "running_rental_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {

// The point's card terminal and register, scripted. A refund whose key the
// terminal has seen answers as before without moving money again.
class RecordingChangeRegister final : public RentalRegisterPort {
public:
    // Empty until a test sets it, which stands for a point with no register: the flow then gets no
    // binding, and buildKassaCashPayment refuses a request that comes without one.
    std::optional<KassaBinding> binding;
    std::optional<std::string> cardAnswer = std::string("card-op-1");
    // When a test empties this, the refund request is still recorded, but no key is remembered and
    // no money is counted as moved, so a later retry with the same key counts as the first refund.
    std::optional<std::string> refundAnswer = std::string("refund-op-1");
    // Runs once the terminal has refunded (a failure after the money left).
    std::function<void()> duringRefund;
    std::vector<RentalKassaSubjectPayment> payments;
    std::vector<RentalKassaPaymentRequest> cardPayments;
    std::vector<RentalKassaRefundRequest> refunds;
    std::set<std::string> refundedKeys;
    // Counts distinct idempotency keys, not calls: three requests under two keys leave
    // refunds.size() at 3 and this at 2.
    int moneyRefunds = 0;
    std::vector<std::optional<std::string>> reversals;
    std::vector<RentalKassaPaymentRequest> cashReceipts;
    std::vector<RentalKassaCashRefundRequest> refundReceipts;
    std::vector<std::string> shown;
    std::vector<std::string> paymentQueries;

    std::optional<KassaBinding> findKassaBindingForPoint(const RentalPoint&) override { return binding; }
    QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaBinding,
                                                                  RentalKassaPaymentRequest request) override {
        cardPayments.push_back(request);
        co_return std::optional<std::string>(cardAnswer);
    }
    QCoro::Task<void> reverseCardPaymentAfterFailure(std::optional<std::string> operationId) override {
        reversals.push_back(operationId);
        co_return;
    }
    std::optional<std::string> buildKassaCashPayment(std::optional<KassaBinding> bound,
                                                     RentalKassaPaymentRequest request) override {
        // A refused request leaves no trace, so cashReceipts holds accepted receipts alone. The
        // smallest accepted amount is one kopeck; zero or a negative sum gives no receipt.
        if (!bound || request.method != "cash" || request.amount.kopecks() < 1) return std::nullopt;
        cashReceipts.push_back(request);
        // The number is taken after the push, so the first receipt is "receipt-1" and the ids
        // follow the order of cashReceipts.
        return "receipt-" + std::to_string(cashReceipts.size());
    }
    void showKassaOperationStatus(const std::string& operationId) override { shown.push_back(operationId); }
    QCoro::Task<std::optional<std::string>> refundToCardThroughKassa(KassaBinding,
                                                                     RentalKassaRefundRequest request) override {
        refunds.push_back(request);
        // The left side is tested first, so a failed refund does not use up its key.
        // insert().second is false for a key already present, which keeps a repeat from raising
        // the count while the answer below stays the same.
        if (refundAnswer && refundedKeys.insert(request.idempotencyKey).second) ++moneyRefunds;
        // The hook comes after the count, so an exception thrown from it leaves the flow with an
        // error although the refund is already recorded as done.
        if (duringRefund) duringRefund();
        co_return std::optional<std::string>(refundAnswer);
    }
    QCoro::Task<std::vector<RentalKassaSubjectPayment>> queryCardTerminalOperations(std::string kind,
                                                                                    std::string subject) override {
        paymentQueries.push_back(kind + ":" + subject);
        // A copy: the list answers every query alike.
        std::vector<RentalKassaSubjectPayment> listed = payments;
        co_return listed;
    }
    void showKassaRefundStatus(KassaBinding, RentalKassaCashRefundRequest request) override {
        refundReceipts.push_back(std::move(request));
    }
};

// `Shell` is the shell interface the flows under test take: the rental
// change shell, or one that extends it.
template <class Shell = RentalChangeShell>
class RentalChangeFlowTestOf : public RunningRentalTest, public Shell {
protected:
    void SetUp() override {
        // The base set-up has to run first: the rows seeded below and the stores built after them
        // need its open database.
        RunningRentalTest::SetUp();
        // Half an hour before the running rental's planned end at 11:00, so the rental is neither
        // overdue nor freshly issued when a flow starts.
        fakeClock().setNow(*Instant::parseIso8601("2026-01-01T10:30:00Z"));
        // Must be filled before responsible.login is set further down, because that line
        // dereferences the optional.
        login = admin;
        // The client as the workspace lists it: by name and phone.
        seedRow("clients", kSeedClient,
                Json::object({{"id", kSeedClient},
                              {"last_name", "Петров"},
                              {"first_name", "Иван"},
                              {"phone", "+79990000001"},
                              {"revision", 2}}),
                2);
        // Intents are protected by an in-memory protector, so the real store code runs without the
        // operating system's key storage.
        intents = std::make_unique<RentalContractIntentStore>(
            *database, DpapiProtector(std::make_shared<MemoryDataProtector>()), fakeClock());
        // The actor is looked up on each call, so a test may change actorId after set-up and the
        // client will see the new one.
        contracts = std::make_unique<RentalContractClient>(
            *database, *intents,
            [](std::string, std::string, std::optional<Json>) -> QCoro::Task<Json> {
                // The lambda has no co_await or co_return and is therefore a plain function: the
                // error is thrown at the call itself, not when the task is awaited. A flow gets a
                // signed contract here through the scripted signing dialog, not through this
                // transport.
                throw StateError("Нет связи с сервером договоров");
            },
            [this] { return actorId.value_or(""); });
        // The base URL is a loopback one, so a request made by mistake cannot leave the machine.
        api = std::make_unique<ApiClient>(configFor("http://127.0.0.1:9"), fixedInstallationId, fakeClock());
        promoClient = std::make_unique<RentalPromotionsClient>(
            *api, [] { return noDevice(); }, [] { return std::string("token-1"); });
        // The chain is built from the bottom up: the service takes the promotions client, which
        // takes the API client made above it.
        promotions = std::make_unique<RentalPromotionsService>(*database, *promoClient);
        legacyCache.emplace(*database, legacyApi, fakeClock());
        responsible.login = &*login;
        // The responsible-person context is made of callbacks that read the fixture's fields when
        // called, so a test can replace the employee without building the context again.
        responsible.findEmployeeForCurrentUser = [this] { return std::optional<EmployeeRecord>(employee); };
        responsible.isPointInUserScope = [](const RentalPoint&) { return true; };
        responsible.clock = &fakeClock();
        // No stored setting is found for whatever key is asked, so the odometer code runs as on a
        // workstation where nothing was saved.
        odometer.readAppMetaValue = [](const std::string&) { return std::optional<std::string>(); };
        odometer.hasWindowContext = [] { return true; };
    }
    void TearDown() override {
        // Released in reverse order of creation, since each object was given ones that are
        // released after it. The base tear-down comes last because the database must outlive its
        // users.
        legacyCache.reset();
        promotions.reset();
        promoClient.reset();
        api.reset();
        contracts.reset();
        intents.reset();
        RunningRentalTest::TearDown();
    }
    // The qualified name is needed: this class declares a clock() method, which hides the base
    // fixture's clock member. Tests move time through this accessor, and the flows read the same
    // object through clock().
    FakeClock& fakeClock() { return RunningRentalTest::clock; }
    static QCoro::Task<RuleCentreDeviceCredentials> noDevice() { co_return RuleCentreDeviceCredentials{}; }

    // --- driving the flows ---
    std::vector<RentalRecord> listRows(const std::string& rentalId = kSeedRental) {
        // Uses the same projection that a flow gets from the shell, so the rows a test passes in
        // and the rows a flow reads again differ only if the cache changed.
        return cachedRentalRecords(rentalId);
    }
    // Drives the coroutine to its end before returning, so a test can check the records straight
    // after the call. The applied marker is shared by the driving methods and carries over between
    // calls in one test.
    void close(std::vector<RentalRecord> rows) { runTask(closeRentalFromList(this, std::move(rows), &applied)); }
    void partialClose(std::vector<RentalRecord> rows) {
        // The flag is one shared object for the whole test, so whatever state the flow leaves in
        // it meets the next call.
        runTask(beginPartialCloseFromList(this, partialFlag, std::move(rows), &applied));
    }
    void reopen(std::vector<RentalRecord> rows) { runTask(reopenRentalFromList(this, std::move(rows), &applied)); }
    // The close dialog's answer on the basis and amount.
    static CloseRentalDialogResult decision(CloseAmountBasis basis, double amount,
                                            std::optional<std::string> refundMethod = std::nullopt,
                                            std::string paymentType = "Наличные") {
        CloseRentalDialogResult result;
        result.amountBasis = basis;
        result.amount = Money::fromRoubles(amount);
        result.paymentType = std::move(paymentType);
        result.refundMethod = std::move(refundMethod);
        return result;
    }
    // Text of the whole database. Comparing two dumps shows that a refused action wrote nothing,
    // in whichever table it might have written.
    std::string dump() { return sqlite3Output(file(), ".dump"); }
    std::string errorTitles() const {
        std::string titles;
        // Titles are joined in order with "|": errors titled A and B give "A|B", and no errors
        // give an empty string, so one comparison checks both the number and the text.
        for (const auto& [title, text] : errors) titles += (titles.empty() ? "" : "|") + title;
        return titles;
    }
    std::string errorText(std::size_t index = 0) const {
        // A missing entry gives a marker text in place of an out-of-range read, so the failed
        // expectation prints something readable.
        return index < errors.size() ? errors[index].second : std::string("<no error>");
    }
    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    // A cash row of a refund already given back for the rental.
    void seedEarlierRefund(const std::string& id, double amount) {
        // The amount is positive and the direction comes from the type "expense". The row is tied
        // to the rental by entity_type and entity_id, so it counts as money already returned for
        // that rental.
        seedRow("cash_operations", id,
                Json::object({{"id", id},
                              {"type", "expense"},
                              {"amount", amount},
                              {"payment_method", "cash"},
                              {"entity_type", "rental_refund"},
                              {"entity_id", kSeedRental}}));
    }

    // --- RentalSigningShell ---
    std::string currentActorId() override { return actorId.value_or(""); }
    const LoginRecord* loginRecord() override { return login ? &*login : nullptr; }
    bool viewShown() override { return shown; }
    Clock& clock() override { return RunningRentalTest::clock; }
    BusinessOperationStore& operationStore() override { return *store; }
    RentalContractIntentStore& contractIntents() override { return *intents; }
    RentalContractClient& contractClient() override { return *contracts; }
    RentalPromotionsService& promotionService() override { return *promotions; }
    RentalRegisterPort& registerPort() override { return kassa; }
    const ContractRuleLookup* contractRules() override { return rules; }
    // Read from the cache on each call, so clients seeded by a test after set-up are listed too,
    // while points and employees come from the fixture's fields.
    std::vector<ClientRecord> loadedClients() override { return listCachedClients(store->entityCache(), clock()); }
    std::vector<RentalPoint> loadedPoints() override { return {point}; }
    std::vector<EmployeeRecord> loadedEmployees() override { return {employee}; }
    std::vector<EmployeeShiftRecord> loadedCashShifts() override { return {}; }
    std::vector<BookingRecord> loadedBookings() override { return {}; }
    QCoro::Task<std::optional<RentalContractSigningModel>> showContractSigningDialog(
        RentalContractSigningDialog) override {
        // Counted before the answer is chosen, so a dialog closed without signing counts as
        // opened.
        ++signingDialogs;
        if (!clientSigns) co_return std::nullopt;
        // The client signs: the signed offer is stored on the waiting
        // intent, as the signing session stores it, and confirmed.
        const std::string digest(64, 'a');
        // The query has no filter, so a signing test needs exactly one waiting intent in the
        // table; the rental id below is read from the same row.
        const std::string intentId = sqlite3Output(file(), "SELECT intent_id FROM next_rental_contract_intents");
        const std::string rentalId = sqlite3Output(file(), "SELECT rental_id FROM next_rental_contract_intents");
        // The receipt repeats the offer's contract, rental, version and digest so that the two
        // agree. The digest is 64 characters, the length of a SHA-256 in hex.
        const Json receipt = Json::object({{"id", "receipt-1"},
                                           {"contract_id", "contract-1"},
                                           {"rental_id", rentalId},
                                           {"version", 1},
                                           {"document_sha256", digest},
                                           {"accepted_at", "2026-01-01T10:40:00Z"}});
        // The offer goes through the real parser, so the stored model has the form a server answer
        // would have.
        const RentalContractOffer offer = parseRentalContractOffer(Json::object({{"contract_id", "contract-1"},
                                                                                 {"rental_id", rentalId},
                                                                                 {"state", "signed"},
                                                                                 {"document_sha256", digest},
                                                                                 {"version", 1},
                                                                                 {"document", {{"text", "Договор"}}},
                                                                                 {"receipt", receipt}}));
        // Stored before the dialog returns, so the signed offer is already on the intent when the
        // waiting flow resumes.
        intents->storeContractOffer(intentId, currentActorId(), offer);
        co_return contractSigningModelOf(offer);
    }

    // --- RentalChangeShell ---
    BackendKind backendKind() override { return backend; }
    void postStatus(std::string text) override { statuses.push_back(std::move(text)); }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        // A second action started while one is running is dropped without an error or a status. A
        // test can set busy beforehand to play that case.
        if (busy) co_return;
        busy = true;
        // The message is carried out of the handler so that busy is cleared on success and on
        // failure alike before anything is reported.
        std::string failure;
        try {
            co_await action();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        busy = false;
        if (!failure.empty()) {
            // A failure lands in both statuses and errors, so lastStatus() returns its text too.
            // showOperationError, by contrast, records it in errors alone.
            statuses.push_back(failure);
            errors.emplace_back(std::move(title), failure);
        }
    }
    bool isBusy() override { return busy; }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        try {
            // Rethrowing is the way to reach the text inside an exception_ptr. Something not
            // derived from std::exception passes through to the caller.
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            errors.emplace_back(std::move(title), failure.what());
        }
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        // Counted before the scripted failure, so reloads tells how often a reload was tried, not
        // how often it succeeded.
        ++reloads;
        if (reloadFails) throw StateError("Нет связи с сервером");
        co_return;
    }
    void clearSelectedRental() override { ++selectionCleared; }
    std::string rememberedPaymentType() override { return paymentType; }
    void rememberPaymentType(const std::string& type) override { paymentType = type; }
    std::optional<RentalPoint> selectedWorkspacePoint() override { return point; }
    std::vector<InventoryItemRecord> workspaceBikes() override {
        return EntityCacheListReader(store->entityCache()).listCachedBikes(std::nullopt);
    }
    std::vector<RentalRecord> cachedRentalRecords(const std::string& rentalId) override {
        EntityCacheStore& cache = store->entityCache();
        const std::optional<CachedEntityRecord> rental = cache.findCachedEntityById("rentals", rentalId);
        // A rental that is missing and one whose cached row is marked deleted look the same to a
        // flow: no rows.
        if (!rental || rental->operation == "delete") return {};
        // One rental yields a row per item, so the seeded rental with two items comes back as two
        // rows.
        return buildRentalRecordsWithItems(cache, {*rental}, loadRentalLookups(EntityCacheListReader(cache), nullptr));
    }
    std::optional<EmployeeShiftRecord> activeShiftAt(const RentalPoint&) override { return shift; }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint>, std::string action) override {
        // The action's wording is recorded even when the shift is closed, so a refusal can be
        // checked for having asked the right question.
        shiftChecks.push_back(action);
        co_return shiftOpen;
    }
    const RentalResponsibleContext* responsibleContext() override { return &responsible; }
    const OdometerReadingsContext* odometerContext() override { return &odometer; }
    bool canReopenClosedRentals() override { return mayReopen; }
    QCoro::Task<std::optional<CloseRentalDialogResult>> openCloseRentalDialog(std::vector<RentalCloseGroup> groups,
                                                                              Money refundedBefore, Money clientDebt,
                                                                              std::string type) override {
        // The opening is recorded before the hook and the answer, so a test can inspect the
        // offered groups and sums even when the dialog is cancelled.
        closeDialogs.push_back(CloseDialogOpening{std::move(groups), refundedBefore, clientDebt, std::move(type)});
        // Runs before closeAnswer is read, so the hook may move the clock, change the database or
        // even replace the answer. An empty closeAnswer means the dialog was closed without a
        // decision.
        if (whileDialogOpen) whileDialogOpen();
        co_return std::optional<CloseRentalDialogResult>(closeAnswer);
    }
    QCoro::Task<std::optional<PartialReturnResult>> openPartialReturnDialog(PartialReturnDialogInput input) override {
        partialDialogs.push_back(std::move(input));
        if (whileDialogOpen) whileDialogOpen();
        co_return std::optional<PartialReturnResult>(partialAnswer);
    }
    QCoro::Task<bool> askRefundReceipt(Money refund, bool) override {
        receiptQuestions.push_back(refund.roubles());
        co_return receiptAnswer;
    }
    QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string message,
                                                                         std::string title) override {
        reasonPrompts.push_back(title);
        reasonMessages.push_back(message);
        // An empty queue and an empty answer differ: with a single nullopt queued, the first
        // prompt is cancelled and the second gets this default reason.
        if (reasonAnswers.empty()) co_return std::optional<std::string>("Клиент вернул раньше");
        std::optional<std::string> answer = reasonAnswers.front();
        reasonAnswers.pop_front();
        co_return answer;
    }
    QCoro::Task<void> confirmBusinessOperation(std::string title, std::string operationId,
                                               std::string successText) override {
        // Joined as "title|operation id|success text", so one string comparison covers the three
        // arguments. Nothing is sent or awaited here.
        confirmations.push_back(title + "|" + operationId + "|" + successText);
        co_return;
    }
    void runOnNextBackend(const std::string& operationId) override { nextRuns.push_back(operationId); }
    LegacyRentalInventoryCache& legacyRentalCache() override { return *legacyCache; }
    MainDatabase& mainDatabase() override { return *database; }
    std::string legacyDeviceId() override { return "device-legacy-1"; }

    // --- wiring ---
    std::unique_ptr<RentalContractIntentStore> intents;
    std::unique_ptr<RentalContractClient> contracts;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RentalPromotionsClient> promoClient;
    std::unique_ptr<RentalPromotionsService> promotions;
    // Built with the fixture itself, before SetUp, which is possible because the base's clock is
    // constructed earlier. The legacy cache next to it needs the database and so waits for
    // emplace.
    LegacyApiClient legacyApi{configFor("http://127.0.0.1:9", "key-1"), RunningRentalTest::clock};
    std::optional<LegacyRentalInventoryCache> legacyCache;
    RecordingChangeRegister kassa;
    RentalResponsibleContext responsible;
    OdometerReadingsContext odometer;
    // Tests read this after a flow to learn whether it reported the change as applied. It is not
    // reset between two calls in one test.
    ProtectedActionAppliedMarker applied;
    std::shared_ptr<bool> partialFlag = std::make_shared<bool>(false);

    // --- scripted state ---
    BackendKind backend = BackendKind::next;
    std::optional<LoginRecord> login;
    const ContractRuleLookup* rules = nullptr;
    // Independent of shiftOpen: by default an action passes the open-shift check while
    // activeShiftAt still finds no shift record. A test that needs the record must set this as
    // well.
    std::optional<EmployeeShiftRecord> shift;
    bool shown = true;
    bool busy = false;
    bool shiftOpen = true;
    bool mayReopen = true;
    bool reloadFails = false;
    std::string paymentType;
    // Left empty, the close dialog counts as cancelled; a test usually fills it with decision().
    std::optional<CloseRentalDialogResult> closeAnswer;
    std::optional<PartialReturnResult> partialAnswer;
    // Runs while the close or partial return dialog is open (the person
    // takes their time: the clock moves).
    std::function<void()> whileDialogOpen;
    // The reason prompts' answers in turn; "Клиент вернул раньше" when none.
    std::deque<std::optional<std::string>> reasonAnswers;

    // --- records ---
    struct CloseDialogOpening {
        // The groups are held by value, so they can be examined after the flow and its own data
        // are gone.
        std::vector<RentalCloseGroup> groups;
        Money refundedBefore;
        Money clientDebt;
        std::string paymentType;
    };
    std::vector<CloseDialogOpening> closeDialogs;
    std::vector<PartialReturnDialogInput> partialDialogs;
    std::vector<double> receiptQuestions;
    // "Пробить чек возврата" when true, else "Без чека".
    bool receiptAnswer = false;
    std::vector<std::string> reasonPrompts;
    std::vector<std::string> reasonMessages;
    std::vector<std::string> statuses;
    std::vector<std::string> logs;
    // Pairs of title and text in the order reported, filled by both runExclusiveBusyAction and
    // showOperationError.
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::string> shiftChecks;
    std::vector<std::string> confirmations;
    std::vector<std::string> nextRuns;
    int signingDialogs = 0;
    // The client signs in the signing dialog; else the dialog is closed.
    bool clientSigns = false;
    int reloads = 0;
    int selectionCleared = 0;
};
using RentalChangeFlowTest = RentalChangeFlowTestOf<>;

}  // namespace nurv::testing
