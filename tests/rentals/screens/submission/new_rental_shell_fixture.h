#pragma once
// A seeded operations database behind a recording shell for the new-rental
// submission: the real operation store, contract intents, contract client
// and promotion service talking to a fake server; scripted doubles for the
// dialogs, the busy action, the outbox push and the register; and every
// status, log line, error report and workspace change recorded in order.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "core/net/legacy_api_client.h"
#include "core/platform/memory_data_protector.h"
#include "rentals/operations/contracts/partner_route_request.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/screens/submission/new_rental_shell.h"
#include "rentals/screens/submission/rental_submission.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "category_registry_fixture.h"
#include "core/net/http_test_support.h"
#include "rental_seed_fixture.h"
#include "support/async_test.h"
#include "support/failure_text.h"
#include "support/fake_http_server.h"

namespace nurv::testing {

inline const char* const kContractId = "c0c0c0c0-0000-4000-8000-000000000001";
inline const char* const kReservationId = "9e9e9e9e-0000-4000-8000-000000000001";
inline const char* const kDocumentDigest = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// The card terminal and fiscal register, scripted and recording.
class RecordingRegister final : public RentalRegisterPort {
public:
    std::optional<KassaBinding> binding;
    // The terminal's answer: an operation id, "" for paid outside, none for
    // not paid.
    std::optional<std::string> cardAnswer = std::string("terminal-op-1");
    std::vector<RentalKassaPaymentRequest> cardPayments;
    std::vector<RentalKassaPaymentRequest> cashReceipts;
    std::vector<std::optional<std::string>> reversals;
    std::vector<std::string> shown;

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
        if (!bound || request.method != "cash" || request.amount.kopecks() < 1) return std::nullopt;
        cashReceipts.push_back(request);
        return "receipt-" + std::to_string(cashReceipts.size());
    }
    void showKassaOperationStatus(const std::string& operationId) override { shown.push_back(operationId); }
};

inline QCoro::Task<Json> tokenCall(std::function<QCoro::Task<Json>(std::string)> call) {
    co_return co_await call("token-1");
}

class NewRentalShellTest : public RentalSeedTest, public NewRentalShell {
public:
    void SetUp() override {
        RentalSeedTest::SetUp();
        fakeClock().setNow(*Instant::parseIso8601("2026-01-01T10:00:00Z"));
        employee.point_id = point.id;
        login = admin;
        ownEmployee = employee;
        points = {point};
        employees = {employee};
        client.local_client_id = kSeedClient;
        client.last_name = "Петров";
        client.first_name = "Иван";
        client.phone = "+79990000001";
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, fakeClock());
        partnerRoute.api = api.get();
        partnerRoute.currentActorId = [this] { return actorId.value_or(""); };
        partnerRoute.loginRecord = [this] { return login; };
        partnerRoute.withSessionToken = [](std::function<QCoro::Task<Json>(std::string)> call) {
            return tokenCall(std::move(call));
        };
        partnerRoute.deviceSession = [] { return std::optional(PartnerRouteDevice{"device-1", "device-key"}); };
        intents = std::make_unique<RentalContractIntentStore>(
            *database, DpapiProtector(std::make_shared<MemoryDataProtector>()), fakeClock());
        contracts = std::make_unique<RentalContractClient>(
            *database, *intents,
            [this](std::string method, std::string path, std::optional<Json> body) {
                return requestPartnerRouteJson(&partnerRoute, std::move(method), std::move(path), std::move(body));
            },
            [this] { return actorId.value_or(""); });
        promoClient = std::make_unique<RentalPromotionsClient>(
            *api, [] { return ruleCentreDevice(); }, [] { return std::string("token-1"); });
        promotions = std::make_unique<RentalPromotionsService>(*database, *promoClient);
        legacyCache.emplace(*database, legacyApi, fakeClock());

        responsible.login = &*login;
        responsible.findEmployeeForCurrentUser = [this] { return ownEmployee; };
        responsible.isPointInUserScope = [](const RentalPoint&) { return true; };
        responsible.resolveActingEmployee = [this] { return actingEmployee(); };
        responsible.clock = &fakeClock();
        odometer.readAppMetaValue = [this](const std::string& key) { return readAppMetaValue(*database, key); };
        odometer.serverBaseAddress = server.baseUrl();
        odometer.hasWindowContext = [] { return true; };
        odometer.showOdometerDialog = [this](Json items, bool) { return odometerDialog(std::move(items)); };
        odometer.loginGeneration = [] { return std::int64_t{1}; };
        signatureRules = [](const std::string& category) -> std::optional<ContractCategoryRule> {
            if (category != "adult") return std::nullopt;
            ContractCategoryRule rule;
            rule.requires_signature = true;
            return rule;
        };
        server.route("GET", "/api/rental-promotions/reservations/pending",
                     FakeResponse::json(200, Json::object({{"reservations", Json::array()}})));
    }
    void TearDown() override {
        if (signing) signing->close();
        signing.reset();
        legacyCache.reset();
        promotions.reset();
        promoClient.reset();
        contracts.reset();
        intents.reset();
        api.reset();
        RentalSeedTest::TearDown();
    }

    FakeClock& fakeClock() { return RentalSeedTest::clock; }
    static QCoro::Task<RuleCentreDeviceCredentials> ruleCentreDevice() {
        co_return RuleCentreDeviceCredentials{"device-1", "device-key"};
    }
    QCoro::Task<std::optional<EmployeeRecord>> actingEmployee() {
        co_return std::optional<EmployeeRecord>(ownEmployee);
    }
    QCoro::Task<std::optional<Json>> odometerDialog(Json items) {
        odometerAsked.push_back(items);
        co_return std::optional<Json>(odometerAnswer);
    }

    // --- the submission ---
    InventoryItemRecord bike(const char* serverId, const std::string& name, std::int64_t id) {
        InventoryItemRecord item;
        item.id = id;
        item.name = name;
        item.category = "adult";
        item.status = "free";
        item.point_id = point.id;
        item.point_name = point.name;
        item.local_ref = std::string(serverId);
        item.revision = 3;
        return item;
    }
    NewRentalSubmission submission() {
        NewRentalSubmission s;
        s.client = client;
        s.items = {bike(kSeedBikeA, "Велосипед A", 1), bike(kSeedBikeB, "Велосипед B", 2)};
        s.hours = 1;
        s.tariff_kind = "hourly";
        s.start = *Instant::parseIso8601("2026-01-01T10:00:00Z");
        s.payment_method = "card";
        s.payment_status = "paid";
        s.responsible_employee_id = employee.id;
        s.point = point;
        s.rental_id = std::string(kSeedRental);
        s.reservation_id = std::string(kReservationId);
        return s;
    }
    // Submits and returns the created flag the form is told.
    std::optional<bool> submitAndWait(NewRentalSubmission s);

    // --- fake server answers ---
    static Json contractOffer(const std::string& state, const std::string& contractId = kContractId) {
        Json offer = Json::object(
            {{"contract_id", contractId},
             {"rental_id", kSeedRental},
             {"state", state},
             {"document_sha256", kDocumentDigest},
             {"version", 1},
             {"document",
              Json::object({{"text", "Договор проката"}, {"template_version", "rental_document_registry.v1:1"}})}});
        if (state == "signed") {
            offer["receipt"] = Json::object({{"id", "receipt-1"},
                                             {"contract_id", contractId},
                                             {"rental_id", kSeedRental},
                                             {"version", 1},
                                             {"document_sha256", kDocumentDigest},
                                             {"accepted_at", "2026-01-01T10:01:00Z"}});
        }
        return offer;
    }
    // A reservation that takes 20 % off every item it is sent.
    void routePromotion() {
        server.route("POST", "/api/rental-promotions/reservations", [](const RecordedRequest& request) {
            const Json body = request.json();
            Json items = Json::array();
            double gross = 0;
            for (const Json& item : body.at("items")) {
                const double price = std::stod(item.at("price").get<std::string>());
                gross += price;
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", price * 0.8);
                items.push_back(Json::object({{"item_id", item.at("item_id")}, {"price", text}}));
            }
            return FakeResponse::json(200, Json::object({{"schema_version", "rental_promo.v1"},
                                                         {"reservation_id", body.at("id")},
                                                         {"code", body.at("code")},
                                                         {"gross_amount", gross},
                                                         {"discount_amount", gross * 0.2},
                                                         {"net_amount", gross * 0.8},
                                                         {"items", items}}));
        });
        server.route("POST", std::string("/api/rental-promotions/reservations/") + kReservationId + "/release",
                     FakeResponse::json(200, Json::object({{"id", kReservationId}, {"state", "released"}})));
    }
    // The contract is prepared awaiting the signature; its reads answer
    // "awaiting_signature" until signAfterReads reads, then "signed".
    void routeContract(int signAfterReads = 1, const std::string& contractId = kContractId) {
        server.route("POST", "/api/rental-contracts/category-prepare",
                     FakeResponse::json(200, contractOffer("awaiting_signature", contractId)));
        auto reads = std::make_shared<int>(0);
        server.route("GET", std::string("/api/rental-contracts/") + contractId,
                     [reads, signAfterReads, contractId](const RecordedRequest&) {
                         ++*reads;
                         return FakeResponse::json(
                             200,
                             contractOffer(*reads >= signAfterReads ? "signed" : "awaiting_signature", contractId));
                     });
    }
    std::size_t requestsTo(const std::string& path) { return server.requestCount(path); }
    bool logHas(const std::string& part) const {
        for (const std::string& line : logs)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }

    // --- NewRentalShell ---
    std::string currentActorId() override { return actorId.value_or(""); }
    const LoginRecord* loginRecord() override { return login ? &*login : nullptr; }
    bool viewShown() override { return shown; }
    Clock& clock() override { return RentalSeedTest::clock; }
    BusinessOperationStore& operationStore() override { return *store; }
    RentalContractIntentStore& contractIntents() override { return *intents; }
    RentalContractClient& contractClient() override { return *contracts; }
    RentalPromotionsService& promotionService() override { return *promotions; }
    RentalRegisterPort& registerPort() override { return kassa; }
    const ContractRuleLookup* contractRules() override { return rules; }
    std::vector<ClientRecord> loadedClients() override { return {client}; }
    std::vector<RentalPoint> loadedPoints() override { return points; }
    std::vector<EmployeeRecord> loadedEmployees() override { return employees; }
    std::vector<EmployeeShiftRecord> loadedCashShifts() override { return {}; }
    std::vector<BookingRecord> loadedBookings() override { return {}; }
    QCoro::Task<std::optional<RentalContractSigningModel>> showContractSigningDialog(
        RentalContractSigningDialog dialog) override;

    BackendKind backendKind() override { return backend; }
    void postStatus(std::string text) override { statuses.push_back(std::move(text)); }
    void appendDebugLog(const std::string& line) override { logs.push_back(line); }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            errors.emplace_back(std::move(title), failure.what());
        }
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        ++reloads;
        co_return;
    }
    void runOnNextBackend(const std::string& operationId) override { pushedOperations.push_back(operationId); }
    void markProtectedActionApplied() override { ++protectedApplied; }
    QCoro::Task<void> pushBusinessOutbox(BusinessOutboxPushLimits limits) override;
    std::optional<EmployeeRecord> findEmployeeForCurrentUser() override { return ownEmployee; }
    std::optional<EmployeeRecord> findEmployeeById(std::int64_t id) override {
        for (const EmployeeRecord& e : employees)
            if (e.id == id) return e;
        return std::nullopt;
    }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint>, std::string action) override {
        shiftChecks.push_back(action);
        co_return shiftOpen;
    }
    std::vector<RentalRecord> rentalsOfSelectedPoint() override { return rentals; }
    const RentalResponsibleContext* responsibleContext() override { return &responsible; }
    const OdometerReadingsContext* odometerContext() override { return &odometer; }
    QCoro::Task<std::optional<EmployeeRecord>> showResponsibleEmployeePicker(
        std::string title, RentalPoint, std::vector<EmployeeRecord> candidates) override {
        pickerTitles.push_back(title);
        pickerCandidates = candidates;
        co_return std::optional<EmployeeRecord>(pickerAnswer);
    }
    QCoro::Task<std::optional<bool>> showSignedContractOffer(SignedContractOfferContent content) override {
        offerTexts.push_back(content.text);
        co_return std::optional<bool>(signedOfferAnswer);
    }
    QCoro::Task<std::optional<bool>> showPromoConfirmation(PromoConfirmationContent content) override {
        promoTexts.push_back(content.text);
        co_return std::optional<bool>(promoAnswer);
    }
    void applyNewRentalFormTail(NewRentalFormTail tail) override { tails.push_back(std::move(tail)); }
    bool isPointInUserScope(const RentalPoint&) override { return true; }
    bool rememberSelectedPoint(const RentalPoint& p, const std::string& externalId) override {
        rememberedPoints.push_back(p.name + "|" + externalId);
        const bool moved = externalId != selectedPointKey;
        selectedPointKey = externalId;
        return moved;
    }
    void raisePointChangeCounter() override { ++pointChanges; }
    bool isSectionTemporarilyUnavailable(const std::string&) override { return sectionUnavailable; }
    void openProtectedEditor() override { ++editorsOpen; }
    void releaseProtectedEditor() override { --editorsOpen; }
    std::optional<RentalPoint> selectedWorkspacePoint() override { return selectedPoint; }
    std::vector<RentalPoint> pointsInUserScope() override { return points; }
    std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& p) override { return p; }
    std::string durationFieldText() override { return durationField; }
    bool isBusy() override { return busy; }
    QCoro::Task<std::optional<NewRentalSubmission>> openNewRentalForm(NewRentalFormOpening opening) override;
    void applyNewRentalPrefill(NewRentalFormPrefill prefill) override {
        events.push_back("prefill");
        durationField = prefill.durationText;
        prefills.push_back(std::move(prefill));
    }
    // Not a coroutine itself: called through the second base, its frame
    // would not see this object's own address.
    QCoro::Task<bool> switchSection(AppSection section) override {
        events.push_back("section:" + std::string(enumValueName(section)));
        return answered(!sectionKept);
    }
    static QCoro::Task<bool> answered(bool value) { co_return value; }
    QCoro::Task<void> openRepairEditor() override {
        events.push_back("repair-editor");
        co_return;
    }
    QCoro::Task<void> openQuickActionScreen(QuickActionId action) override {
        events.push_back("screen:" + std::string(enumValueName(action)));
        co_return;
    }
    LegacyRentalInventoryCache& legacyRentalCache() override { return *legacyCache; }
    MainDatabase& mainDatabase() override { return *database; }
    std::string legacyDeviceId() override { return "device-legacy-1"; }

    // Closes the open signing dialog without a signature.
    void closeSigningDialog();

    // --- wiring ---
    FakeHttpServer server{&fakeClock()};
    std::unique_ptr<ApiClient> api;
    PartnerRouteContext partnerRoute;
    std::unique_ptr<RentalContractIntentStore> intents;
    std::unique_ptr<RentalContractClient> contracts;
    std::unique_ptr<RentalPromotionsClient> promoClient;
    std::unique_ptr<RentalPromotionsService> promotions;
    LegacyApiClient legacyApi{configFor("http://127.0.0.1:9", "key-1"), fakeClock()};
    std::optional<LegacyRentalInventoryCache> legacyCache;
    ScopedCategoryRegistry registry{sampleRegistry()};
    RecordingRegister kassa;
    RentalResponsibleContext responsible;
    OdometerReadingsContext odometer;
    ContractRuleLookup signatureRules;

    // --- scripted state ---
    BackendKind backend = BackendKind::next;
    std::optional<LoginRecord> login;
    ClientRecord client;
    std::vector<RentalPoint> points;
    std::vector<EmployeeRecord> employees;
    std::optional<EmployeeRecord> ownEmployee;
    std::vector<RentalRecord> rentals;
    const ContractRuleLookup* rules = nullptr;
    bool shown = true;
    bool busy = false;
    bool shiftOpen = true;
    bool pushHangs = false;
    bool sectionUnavailable = false;
    std::optional<RentalPoint> selectedPoint;
    std::string durationField = "1";
    // The screen left keeps the section (its unsaved input, «Отмена»).
    bool sectionKept = false;
    // The form double: submits this through its callback, or closes with it.
    std::optional<NewRentalSubmission> formSubmits;
    std::optional<NewRentalSubmission> formClosesWith;
    std::vector<NewRentalFormOpening> openedForms;
    std::vector<bool> formAnswers;
    int editorsOpen = 0;
    int editorsOpenWhileForm = 0;
    // The signing dialog double: continues as soon as the contract is
    // confirmed, or closes after its first answer.
    bool closeSigningAfterFirstAnswer = false;
    std::function<void(RentalContractSigningModel&)> alterConfirmedModel;
    std::optional<bool> signedOfferAnswer;
    std::optional<bool> promoAnswer = true;
    std::optional<EmployeeRecord> pickerAnswer;
    std::optional<Json> odometerAnswer = Json::array();

    // --- records ---
    std::vector<std::string> statuses;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::string> pushedOperations;
    std::vector<std::string> shiftChecks;
    std::vector<std::string> pickerTitles;
    std::vector<EmployeeRecord> pickerCandidates;
    std::vector<std::string> offerTexts;
    std::vector<std::string> promoTexts;
    std::vector<NewRentalFormTail> tails;
    std::vector<NewRentalFormPrefill> prefills;
    // The entry points' calls and the form's opening, in order.
    std::vector<std::string> events;
    std::vector<std::string> rememberedPoints;
    std::string selectedPointKey;
    // The screen on show refuses to be left.
    std::vector<Json> odometerAsked;
    std::unique_ptr<RentalContractSigningSession> signing;
    std::optional<Completion<std::optional<RentalContractSigningModel>>> signingDone;
    int signingDialogs = 0;
    int reloads = 0;
    int protectedApplied = 0;
    int pointChanges = 0;
    int outboxPushes = 0;
};

}  // namespace nurv::testing
