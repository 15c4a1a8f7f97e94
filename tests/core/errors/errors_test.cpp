/*
 * Pins the exact text of the error classes, the data they keep and the base classes they can be
 * caught by. A table of factories feeds one loop that builds each error and compares what() with a
 * literal, and the later tests look at accessors and inheritance. Some texts are Russian sentences
 * and others are English diagnostics holding a code, so a change of wording or of the order of
 * constructor arguments shows up here. The retry notice test also depends on the time zone of the
 * process.
 */
#include "core/base/errors.h"
#include "core/errors/errors_compute.h"
#include "core/errors/errors_operation_reuse.h"
#include "core/errors/errors_operations.h"
#include "core/errors/errors_pilot.h"
#include "core/errors/errors_rentals.h"
#include "core/errors/errors_revision.h"
#include "core/errors/errors_rules.h"
#include "core/errors/errors_sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace nurv {
namespace {

// Holds a factory instead of an error, so classes with different constructors fit in one table and
// each object is built only when its row is checked. The result is held as AppError, so what() is
// reached through the base class, as a general handler would reach it.
struct ErrorsTextCase {
    std::function<std::unique_ptr<AppError>()> make;
    std::string expected;
};

// Packs constructor arguments into a factory for E. They are captured by value, so they outlive
// this call and the factory can run later or more than once. Each argument has to be copyable,
// because std::function copies its callable. With no arguments, E is built by its default
// constructor.
template <typename E, typename... Args>
std::function<std::unique_ptr<AppError>()> make(Args... args) {
    return [=]() -> std::unique_ptr<AppError> { return std::make_unique<E>(args...); };
}

// The families differ in how much they print. Some coded exceptions give code and message, while
// others give the code alone: the secure high water case is built with the message "not printed",
// which is missing from its expected text. Rule errors print only the value name of their code,
// without the enumeration's type name.
TEST(ErrorsTest, EveryErrorPrintsItsTextForm) {
    // Argument order matters in the rows with two numbers. Size errors take the actual size and
    // then the maximum, as in 20971521 against 20971520, one byte over. Revision conflicts take
    // the expected revision first and the one found second. A worker exit with an empty reason
    // drops the colon too, and several rule snapshot problems are joined with " | ".
    const std::vector<ErrorsTextCase> cases = {
        {make<ApiHttpError>(503, std::string("busy")), "API 503: busy"},
        {make<ApiOfflineError>(),
         "API временно недоступен. Операция сохранена локально; повторная проверка соединения выполняется "
         "автоматически."},
        {make<PayloadTooLargeError>(30000000, 26214400), "Photo is too large: 30000000 bytes, maximum is 26214400"},

        {make<NurvV3ClientPilotCoordinatorException>(std::string("bootstrap_owner_mismatch"),
                                                     std::string(kBootstrapOwnerMismatchMessage)),
         "NurvV3ClientPilotCoordinatorException(bootstrap_owner_mismatch): Bootstrap result belongs to another "
         "coordinator."},
        {make<NurvV3PilotDatabaseException>(std::string("uuid_invalid"), std::string("operation_id")),
         "NurvV3PilotDatabaseException(uuid_invalid): operation_id"},
        {make<NurvV3ClientPilotMutationException>(std::string("rental_close_staging_disabled"),
                                                  std::string(kRentalCloseStagingDisabledMessage)),
         "NurvV3ClientPilotMutationException(rental_close_staging_disabled): Protected rental close staging is "
         "disabled."},
        {make<NurvV3PilotSyncException>(std::string("c"), std::string("m")), "NurvV3PilotSyncException(c): m"},
        {make<NurvV3ClientPilotAppShellException>(std::string("host_session_detached"),
                                                  std::string(kHostSessionDetachedMessage)),
         "NurvV3ClientPilotAppShellException(host_session_detached): No AppShell session is attached to the NURV "
         "v3 runtime."},
        {make<NurvV3ClientPilotRuntimeBindingException>(std::string("runtime_binding_hash_mismatch")),
         "NurvV3ClientPilotRuntimeBindingException(runtime_binding_hash_mismatch)"},
        {make<NurvV3ClientPilotSecureHighWaterException>(std::string("secure_high_water_state_invalid"),
                                                         std::string("not printed")),
         "NurvV3ClientPilotSecureHighWaterException(secure_high_water_state_invalid)"},
        {make<NurvV3CashPayoutIntentException>(std::string("cash_payout_schema_invalid")),
         "NurvV3CashPayoutIntentException(cash_payout_schema_invalid)"},
        {make<NurvV3CashPayoutCacheException>(std::string("cash_payout_cache_schema_invalid")),
         "NurvV3CashPayoutCacheException(cash_payout_cache_schema_invalid)"},
        {make<NurvV3CashObservationAccessException>(std::string("cash_observation_authority_changed")),
         "NurvV3CashObservationAccessException(cash_observation_authority_changed)"},
        {make<NurvV3SnapshotCacheException>(std::string("inventory_snapshot_scope_mismatch")),
         "NurvV3SnapshotCacheException(inventory_snapshot_scope_mismatch)"},
        {make<NurvV3TariffCacheException>(std::string("read_blocked")), "NurvV3TariffCacheException(read_blocked)"},
        {make<NurvV3RentalWorkspaceException>(std::string("schedule_expired")),
         "NurvV3RentalWorkspaceException(schedule_expired)"},
        {make<V3ServerProblem>(409, std::string("command_conflict"), std::string("errors.conflict")),
         "NURV v3 API 409: command_conflict (errors.conflict)"},

        {make<RuleHeadRejectedError>(RuleHeadRejection::malformedUtf8),
         "Signed rule distribution head rejected (malformedUtf8)."},
        {make<RuleHeadStoreRejectedError>(RuleDistributionHeadStoreFailureCode::unsafeRoot),
         "Rule distribution head store rejected (unsafeRoot)."},
        {make<RulePageRejectedError>(RulePageRejection::notCurrent),
         "Signed rule distribution page rejected (notCurrent)."},
        {make<RulePackageRejectedError>(RulePackageRejection::oversized), "Signed rule package rejected (oversized)."},
        {make<VerifiedRuleStoreRejectedError>(VerifiedRuleStoreFailureCode::capacity),
         "Verified rule sidecar rejected (capacity)."},
        {make<ShadowSnapshotRejectedError>(std::string("expired")), "Verified shadow snapshot rejected (expired)."},
        {make<SettingsDeliveryError>(SettingsDeliveryRejection::integrity),
         "NURV settings delivery rejected (integrity)."},
        {make<RuleSnapshotValidationException>(std::vector<std::string>{"rules[0].id missing", "version <redacted>"}),
         "Invalid rule snapshot: rules[0].id missing | version <redacted>"},
        {make<RuleDistributionClientClosedError>(), "Signed rule distribution client failed closed."},
        {make<ProductSettingsShapeError>(), "NURV product settings have an incompatible shape."},
        {make<WindowsWorkflowShapeError>(), "NURV Windows workflow settings have an incompatible shape."},

        {make<RentalRevisionConflict>(3, 5), "Rental changed locally: expected revision 3, actual revision 5."},
        {make<TariffCatalogInvalidError>(), "NURV rental tariff catalog is invalid."},
        {make<LayoutProfileShapeError>(), "NURV layout profile has an incompatible shape."},
        {make<RentalContractPendingError>(),
         "Заявка сохранена локально. До подписи договора прокат и оплата не оформлены."},

        {make<BikeRevisionConflict>(0, 12), "Bike changed locally: expected revision 0, actual revision 12."},
        {make<CashOperationReplayPending>(),
         "Предыдущая операция кассы уже сохранена. Откройте её историю и дождитесь подтверждения сервера перед "
         "новой операцией."},
        {make<RepairRevisionConflict>(7, 8), "Repair changed locally: expected revision 7, actual revision 8."},
        {make<RepairIssuePendingAcknowledgement>(),
         "Предыдущая выдача ремонта уже сохранена. Подтвердите просмотр перед повторной выдачей."},
        {make<RepairIssueOperationConflict>(), "Идентификатор выдачи ремонта уже используется с другими условиями."},
        {make<RepairIssueRevisionConflict>(),
         "Ремонт изменился после открытия карточки. Обновите данные и подтвердите выдачу повторно."},
        {make<StockRevisionConflict>(std::string("Цепь 9 скоростей"), 4, 6),
         "Остаток «Цепь 9 скоростей» изменился: ожидалась ревизия 4, текущая — 6. Обновите данные и повторите "
         "пересчёт."},
        {make<StockOperationIdConflict>(), "Идентификатор складской операции уже использован другим действием."},
        {make<GaleonDocumentTooLargeError>(20971521, 20971520),
         "Galeon document is too large: 20971521 bytes, maximum is 20971520"},
        {make<GaleonDocumentEmptyError>(), "Galeon document is empty"},
        {make<ShopSaleReplayPending>(), "Предыдущая продажа уже сохранена. Подтвердите просмотр перед новой продажей."},

        {make<RepairAggregateOperationReused>(), "Repair aggregate operation id is already used by another payload."},
        {make<RepairFinancialCorrectionOperationReused>(),
         "Repair financial correction operation id is already used by another payload."},
        {make<RepairDetailsOperationReused>(), "Repair details operation id is already used by another payload."},
        {make<RepairPaymentCorrectionOperationReused>(),
         "Repair payment correction operation id is already used by another payload."},
        {make<RepairWarrantyOperationReused>(), "Repair warranty operation id is already used by another payload."},
        {make<BikeDetailsOperationIdConflict>(), "Bike details operation id is already used by another payload."},
        {make<SalaryPayoutPaymentCorrectionIdConflict>(),
         "Salary payout payment correction operation id is already used by another payload."},
        {make<RentalPartialCloseIdConflict>(), "Rental partial close operation id is already used by another payload."},
        {make<RentalItemCorrectionIdConflict>(),
         "Rental item correction operation id is already used by another payload."},
        {make<RentalAdminCorrectionIdConflict>(),
         "Rental administrator correction operation id is already used by another payload."},

        {make<WorkerTaskCancelled>(), "Persistent compute request was cancelled"},
        {make<WorkerInstanceDisposed>(), "Persistent compute worker has been disposed"},
        {make<WorkerExitedError>(std::string("worker thread crashed")),
         "Persistent compute worker exited unexpectedly: worker thread crashed"},
        {make<WorkerExitedError>(std::string()), "Persistent compute worker exited unexpectedly"},
        {make<WorkerTaskFailedError>(std::string("bad payload")), "Persistent compute task failed: bad payload"},
        {make<ReportRequestSuperseded>(std::string("reports-current")),
         "Aggregation request was superseded: reports-current"},
        {make<ReportSourceUnstable>(std::string("reports-current"), 2),
         "Report source changed during 2 capture attempts: reports-current"},
        {make<AnalyticsCashChangedError>(),
         "Денежные операции изменились во время построения аналитики. Повторите обновление."},
    };
    // The temporary returned by make() lives until the whole comparison is finished, so the text
    // from what() is still valid while it is compared.
    for (const ErrorsTextCase& c : cases) EXPECT_EQ(c.make()->what(), c.expected);
}

// The notice takes a UTC instant but tells the person the local wall-clock time, with hours and
// minutes only and no date.
TEST(ErrorsTest, FullPullRetryNoticeShowsLocalHoursAndMinutes) {
    // The expected times hold only for this zone. The test does not set TZ itself, so it must be
    // in the environment of the test process; an unset variable fails here instead of giving
    // puzzling time differences below.
    ASSERT_STREQ(std::getenv("TZ"), "Europe/Moscow");
    struct Case {
        const char* utc;
        const char* expected;
    };
    // Moscow is three hours ahead of UTC on these dates. 09:05:59.900 becomes 12:05, which shows
    // that seconds are cut off and not rounded up to 12:06. 21:30 plus three hours passes midnight
    // and prints as 00:30, and midnight UTC gives 03:00 with its leading zero.
    const Case cases[] = {
        {"2026-03-10T09:05:59.900Z", "12:05"},
        {"2026-03-10T21:30:00Z", "00:30"},  // the next local day
        {"2026-03-10T00:00:00Z", "03:00"},
    };
    for (const Case& c : cases) {
        const Instant at = *Instant::parseIso8601(c.utc);
        const FullPullRetryNotice notice(at);
        EXPECT_EQ(notice.what(),
                  std::string("Полная загрузка данных повторится автоматически после ") + c.expected + ".");
        // The text is cut to minutes, but the stored instant is not: for the first row it still
        // includes the 59.900 seconds, so a retry can be timed from it.
        EXPECT_EQ(notice.nextAttemptAt(), at);
    }
}

// Covers what handlers read besides the text: codes, messages and revisions have to come back as
// they were passed in, and the concrete types must be catchable through a shared base.
TEST(ErrorsTest, CodedErrorsKeepCodeAndMessageAndCatchAsTheirBase) {
    // The handler names only the base class. If the thrown type stopped deriving from
    // CodedProblem, the exception would leave the test body and be reported as a failure.
    try {
        throw NurvV3ClientPilotRuntimeBindingException("runtime_binding_clock_rollback", "wall clock moved back");
    } catch (const CodedProblem& problem) {
        EXPECT_EQ(problem.code(), "runtime_binding_clock_rollback");
        EXPECT_EQ(problem.message(), "wall clock moved back");
    }
    // The status and message key have accessors of their own, so callers need not pick them out of
    // the printed text.
    const V3ServerProblem problem(422, "receipt_invalid", "errors.receipt");
    EXPECT_EQ(problem.status(), 422);
    EXPECT_EQ(problem.messageKey(), "errors.receipt");

    try {
        throw RulePackageRejectedError(RulePackageRejection::nonCanonical);
    } catch (const RuleFailureError& failure) {
        // The base class offers the code as a name, so a handler for RuleFailureError can log it
        // without knowing which enumeration it came from.
        EXPECT_EQ(failure.codeName(), "nonCanonical");
    }
    const RuleHeadStoreRejectedError store(RuleDistributionHeadStoreFailureCode::replay);
    // On the concrete type the code keeps its own enumeration type, so it can be compared without
    // going through text.
    EXPECT_EQ(store.code(), RuleDistributionHeadStoreFailureCode::replay);

    const StockRevisionConflict stock("Цепь", 1, 2);
    EXPECT_EQ(stock.partName(), "Цепь");
    // The arguments are the part name, the expected revision 1 and the current revision 2. This
    // reads back the last one; swapping the two numbers in the constructor would give 1.
    EXPECT_EQ(stock.currentRevision(), 2);
    const RentalRevisionConflict rental(1, 2);
    EXPECT_EQ(rental.actualRevision(), 2);
    // An empty reason is kept as an empty string, even though the printed text leaves it out.
    EXPECT_EQ(WorkerExitedError("").reason(), "");
    EXPECT_EQ(ReportSourceUnstable("k", 3).attempts(), 3);
}

// The base class decides which handlers pick an error up. A handler for StateError receives the
// first three types here but not RepairRevisionConflict, and PayloadTooLargeError counts as a
// FormatError. Changing a base class would leave the texts as they are and still send the error to
// another handler.
TEST(ErrorsTest, UserFacingRefusalsAreStateErrors) {
    EXPECT_NE(dynamic_cast<const StateError*>(std::make_unique<FullPullRetryNotice>(Instant()).get()), nullptr);
    EXPECT_NE(dynamic_cast<const StateError*>(std::make_unique<StockRevisionConflict>("x", 1, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<const StateError*>(std::make_unique<ShopSaleReplayPending>().get()), nullptr);
    // The one negative check: this conflict has an English diagnostic text, unlike the Russian
    // stock conflict above, and must not be caught as a StateError.
    EXPECT_EQ(dynamic_cast<const StateError*>(std::make_unique<RepairRevisionConflict>(1, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<const FormatError*>(std::make_unique<PayloadTooLargeError>(2, 1).get()), nullptr);
}

}  // namespace
}  // namespace nurv
