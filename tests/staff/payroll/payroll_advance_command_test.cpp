// The advance cash command: its checks, payload, projection and staging in
// one transaction, a repeat under the same id, the limit decision and the
// dialog's texts.

#include "staff/payroll/payroll_advance_command.h"

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "core/base/errors.h"
#include "core/crypto/identifiers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "golden/golden_payloads.h"
#include "payroll/payroll_store_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

const std::string kAdvanceId = "7d4a2b1c-3e5f-4a6b-8c7d-9e0f1a2b3c4d";

QCoro::Task<StagedCashCommand> stageAdvance(BusinessOperationStore* store, PayrollAdvanceStagingInput input) {
    co_return stagePayrollAdvanceCommand(*store, input);
}

QCoro::Task<void> failConfirmation() {
    throw StateError(
        "Сервер ещё не подтвердил операцию и "
        "авторитетный остаток кассы.");
    co_return;
}

class PayrollAdvanceCommandTest : public testing::PayrollStoreTest {
protected:
    PayrollAdvanceStagingInput input(double amount, const std::string& payment = "Наличные") {
        PayrollAdvanceStagingInput in;
        in.login = &login;
        in.pointInScope = true;
        in.mayCreateCash = true;
        in.mayCreatePayroll = true;
        in.amount = Money::fromRoubles(amount);
        in.comment = "Аванс: " + recipient.name;
        if (payment == "Наличные") in.drawer = drawer(5000);
        in.occurredAt = clock.now();
        in.operationId = kAdvanceId;
        in.paymentTypeText = payment;
        in.point = point;
        in.recipient = recipient;
        return in;
    }
    Json stagedPayload() { return *row("business_operations", kAdvanceId); }
};

TEST_F(PayrollAdvanceCommandTest, EdgeCasesOfTheStaging) {
    const struct {
        const char* what;
        std::function<void(PayrollAdvanceStagingInput&)> edit;
        std::string refusal;  // empty: staged
    } cases[] = {
        {"1000.006 is 1000.01", [](auto& in) { in.amount = Money::fromRoubles(1000.006); }, ""},
        {"0.004 rounds to nothing", [](auto& in) { in.amount = Money::fromRoubles(0.004); },
         "Укажите сумму аванса больше нуля."},
        {"3000 against 2999.999 passes",
         [this](auto& in) {
             in.amount = Money::fromRoubles(3000);
             in.drawer = drawer(2999.999);
         },
         ""},
        {"3000 against 2999.99 is refused",
         [this](auto& in) {
             in.amount = Money::fromRoubles(3000);
             in.drawer = drawer(2999.99);
         },
         "В кассе точки «Набережная» по данным "
         "сервера 2 999,99 ₽, а аванс 3 000 ₽. "
         "Выберите "
         "точку, "
         "где "
         "есть "
         "наличные, или сначала сверьте кассу "
         "(корректировка наличных)."},
        {"a drawer that is not started",
         [this](auto& in) {
             in.drawer = drawer(5000);
             in.drawer->initialized = false;
         },
         "Касса точки «Набережная» ещё не начата: "
         "откройте смену или задайте начальный "
         "остаток."},
        {"a drawer of another point",
         [this](auto& in) {
             in.drawer = drawer(5000);
             in.drawer->point_id = "other";
         },
         "Нет полного актуального снимка кассы. "
         "Подключитесь к интернету и обновите "
         "кассу."},
        {"cash without a drawer", [](auto& in) { in.drawer.reset(); },
         "Нет данных кассы точки «Набережная» с "
         "сервера. Для наличного аванса нужна "
         "связь: проверьте интернет и "
         "повторите."},
        {"card with a drawer",
         [this](auto& in) {
             in.paymentTypeText = "Карта";
             in.drawer = drawer(5000);
         },
         "A non-cash advance must not use a cash "
         "drawer snapshot."},
        {"bonus is no advance method", [](auto& in) { in.paymentTypeText = "Бонусы"; },
         "Способ выдачи аванса: наличные, карта "
         "или перевод."},
        {"no login", [](auto& in) { in.login = nullptr; }, "Для аванса нужно войти в учётную запись."},
        {"no payroll right", [](auto& in) { in.mayCreatePayroll = false; },
         "Для аванса нужны права «Создание» в "
         "разделах «Касса» и «Зарплата»."},
        {"point out of scope", [](auto& in) { in.pointInScope = false; },
         "Точка «Набережная» недоступна этой "
         "учётной записи."},
        {"recipient without a server UUID", [](auto& in) { in.recipient.local_ref = "local-7"; },
         "recipient employee id должен быть "
         "серверным UUID."},
        {"a comment of 501 characters", [](auto& in) { in.comment = std::string(501, 'x'); },
         "Комментарий к авансу длиннее 500 символов."},
        {"an override reason from an administrator", [](auto& in) { in.overrideReason = "нужно срочно"; },
         "Превысить «К выплате» может только "
         "суперадминистратор."},
        {"an actor for a login without a bound employee", [this](auto& in) { in.actor = recipient; },
         "Учётная запись не привязана к "
         "сотруднику, а аванс оформляется от имени "
         "другого сотрудника. Привяжите "
         "учётную запись в «Команде»."},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        PayrollAdvanceStagingInput in = input(1500);
        c.edit(in);
        const std::string before = fileState();
        try {
            stagePayrollAdvanceCommand(*operations, in);
            EXPECT_TRUE(c.refusal.empty()) << c.what << " was staged";
        } catch (const StateError& error) {
            EXPECT_EQ(error.what(), c.refusal) << c.what;
            EXPECT_EQ(fileState(), before) << c.what << ": a refusal leaves the file unchanged";
        }
    }
}

// The actor is the login's bound employee; its server id is written trimmed
// and in lower case.
TEST_F(PayrollAdvanceCommandTest, TheActorIdIsTheBoundEmployeesServerIdTrimmedAndLowerCased) {
    EmployeeRecord actor = recipient;
    actor.id = 77;
    actor.local_ref = "  7D4A2B1C-3E5F-4A6B-8C7D-000000000077 ";
    login.employeeId = 77;
    PayrollAdvanceStagingInput in = input(1000);
    in.actor = actor;
    stagePayrollAdvanceCommand(*operations, in);
    EXPECT_EQ(stagedPayload().at("actor_employee_id"), "7d4a2b1c-3e5f-4a6b-8c7d-000000000077");
}

TEST_F(PayrollAdvanceCommandTest, ACashAdvanceWritesEverythingInOneTransaction) {
    const StagedCashCommand staged = stagePayrollAdvanceCommand(*operations, input(1000.006));
    EXPECT_EQ(staged.operationId, kAdvanceId);
    EXPECT_EQ(staged.kind, "payroll_advance");

    const Json payload = stagedPayload();
    EXPECT_EQ(payload.at("amount"), Json(1000.01));
    EXPECT_EQ(payload.at("payment_method"), "cash");
    EXPECT_EQ(payload.at("actor_employee_id"), Json()) << "no bound employee, no actor";
    EXPECT_EQ(payload.at("observed_drawer_version"), 12);
    EXPECT_EQ(payload.at("observed_expected_amount"), 5000);
    EXPECT_FALSE(payload.contains("limit_override_reason"));
    EXPECT_EQ(payload.at("status"), "pending");

    const std::optional<Json> advance = row("payroll_advances", kAdvanceId);
    ASSERT_TRUE(advance);
    EXPECT_EQ(advance->at("financial_transaction_id"), kAdvanceId);
    EXPECT_EQ(advance->at("local_pending"), true);
    EXPECT_EQ(advance->at("recorded_at"), "2026-10-20T09:30:00.000Z");

    const std::string cashId = deriveNameBasedUuid(kAdvanceId, "payroll_advance:cash_operation");
    EXPECT_EQ(payrollAdvanceCashOperationId(kAdvanceId), cashId);
    const std::optional<Json> cashRow = row("cash_operations", cashId);
    ASSERT_TRUE(cashRow);
    EXPECT_EQ(cashRow->at("category"), "Аванс");
    EXPECT_EQ(cashRow->at("type"), "expense");
    EXPECT_EQ(cashRow->at("comment"), "Аванс: Сидоров Пётр");
    EXPECT_EQ(cashRow->at("actor_name"), "Анна Смирнова");
    EXPECT_EQ(cashRow->at("payment_type_display"), "Наличные");
    EXPECT_EQ(cashRow->at("employee_local_id"), 41);

    const Json intent = Json::parse(db().queryValue("SELECT value FROM app_meta WHERE key = ?",
                                                    {std::string(kCashCommandIntentKeyPrefix) + kAdvanceId})
                                        .get<std::string>());
    EXPECT_EQ(intent.at("summary"), "Аванс · Сидоров Пётр · 1 000,01 ₽ · Наличные");
    EXPECT_EQ(intent.at("requires_drawer"), true);
    const Json lowered = Json::parse(db().queryValue("SELECT value FROM app_meta WHERE key = ?",
                                                     {"cash_drawer_authoritative_snapshot:" + testing::kPayrollPoint})
                                         .get<std::string>());
    EXPECT_DOUBLE_EQ(lowered.at("current_amount").get<double>(), 3999.99);
    EXPECT_EQ(lowered.at("optimistic_operation_id"), kAdvanceId);
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 1);

    // A delivery retry of the same advance stages nothing again.
    const std::string state = fileState();
    EXPECT_TRUE(stagePayrollAdvanceCommand(*operations, input(1000.006)).alreadyStaged);
    EXPECT_EQ(fileState(), state);
    try {
        stagePayrollAdvanceCommand(*operations, input(900));
        FAIL() << "another payload under the same id was staged";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(),
                     "Идентификатор операции кассы уже "
                     "использован с другими данными.");
    }
}

TEST_F(PayrollAdvanceCommandTest, ACardAdvanceCarriesNoDrawerAndASuperAdministratorsReason) {
    PayrollAdvanceStagingInput in = input(1500, "Карта");
    in.superAdministrator = true;
    in.overrideReason = "  премия за сезон  ";
    stagePayrollAdvanceCommand(*operations, in);
    const Json payload = stagedPayload();
    for (const char* key : {"observed_drawer_version", "observed_drawer_hash", "observed_expected_amount"})
        EXPECT_FALSE(payload.contains(key)) << key;
    EXPECT_EQ(payload.at("payment_method"), "card");
    EXPECT_EQ(payload.at("limit_override_reason"), "премия за сезон");
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_meta WHERE key "
                    "LIKE "
                    "'cash_drawer_authoritative_snapshot:%'"),
              0);
}

TEST_F(PayrollAdvanceCommandTest, TheRecordingChecksTheStagedIdentityAndKeepsAFailedConfirmation) {
    const PayrollAdvanceIdentity identity = newPayrollAdvanceIdentity(clock.now().toLocal());
    EXPECT_NE(identity.operationId, newPayrollAdvanceIdentity(clock.now()).operationId) << "fresh per confirmation";
    EXPECT_TRUE(identity.occurredAt.isUtc());
    BusinessOperationStore* store = operations.get();
    PayrollAdvanceStagingInput base = input(1500, "Карта");
    PayrollAdvanceStage stage = [store, base](std::string operationId, Instant at) {
        PayrollAdvanceStagingInput in = base;
        in.operationId = std::move(operationId);
        in.occurredAt = at;
        return stageAdvance(store, in);
    };
    PayrollAdvanceConfirm offline = [] { return failConfirmation(); };
    const PayrollAdvanceOutcome outcome = testing::runTask(recordPayrollAdvance(identity, stage, offline));
    EXPECT_FALSE(outcome.confirmed);
    ASSERT_TRUE(outcome.confirmationError);
    EXPECT_TRUE(row("payroll_advances", identity.operationId)) << "the advance stays recorded";
}

TEST(PayrollAdvanceLimit, DecisionsAtTheEdges) {
    const struct {
        const char* what;
        std::optional<Money> available;
        bool review, superAdmin;
        double amount;
        std::optional<std::string> refusal, prompt;
    } cases[] = {
        {"0.003 above passes", Money::fromKopecks(100000), false, false, 1000.003, std::nullopt, std::nullopt},
        {"0.01 above is refused", Money::fromKopecks(100000), false, false, 1000.01,
         "Аванс не выдан. Аванс больше суммы «К "
         "выплате»: доступно "
         "1\u00a0000\u00a0₽ "
         "за "
         "октябрь "
         "2026.",
         std::nullopt},
        {"0.01 above asks a super administrator", Money::fromKopecks(100050), false, true, 1000.51, std::nullopt,
         "Аванс больше суммы «К выплате»: доступно "
         "1\u00a0000,50\u00a0₽ за "
         "октябрь "
         "2026. "
         "Суперадминистратор "
         "может "
         "выдать "
         "больше — укажите причину, она попадёт в "
         "журнал."},
        {"needs review", Money::fromKopecks(100000), true, false, 1,
         "Аванс не выдан. Расчёт зарплаты за "
         "октябрь 2026 требует проверки, «К "
         "выплате» пока не определено.",
         std::nullopt},
        {"no calculation", std::nullopt, false, true, 1,
         "Аванс выдаётся только при связи с "
         "сервером: нужно проверить «К выплате» "
         "сотрудника. Проверьте интернет и "
         "повторите.",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const AdvanceLimitDecision decision =
            advanceLimitDecision(c.available, c.review, c.superAdmin, "2026-10", Money::fromRoubles(c.amount));
        EXPECT_EQ(decision.refusal, c.refusal) << c.what;
        EXPECT_EQ(decision.overridePrompt, c.prompt) << c.what;
    }
}

TEST(PayrollAdvanceTexts, LinesOfTheDialog) {
    EXPECT_EQ(advancePayableLine(std::make_pair(Money::fromRoubles(12500), false), "2026-10"),
              "К выплате за октябрь 2026: "
              "12\u00a0500\u00a0₽ — аванс не больше "
              "этой "
              "суммы.");
    EXPECT_EQ(advancePayableLine(std::make_pair(Money(), true), "2026-10"),
              "Расчёт зарплаты за октябрь 2026 требует "
              "проверки: аванс только по решению "
              "суперадминистратора.");
    EXPECT_EQ(advancePayableLine(std::nullopt, "2026-10"),
              "Нет связи с сервером: аванс выдаётся "
              "только при связи.");
    CashDrawerSnapshot drawer;
    drawer.initialized = true;
    drawer.current_amount = Money::fromRoubles(7000);
    EXPECT_EQ(advancePointCashLine(drawer, false, false, "Парк"),
              "В кассе точки «Парк» по данным сервера: "
              "7\u00a0000\u00a0₽");
    EXPECT_EQ(advancePointCashLine(std::nullopt, false, true, "Парк"), "Касса точки «Парк»: проверяю на сервере…");
    EXPECT_EQ(advancePointCashLine(std::nullopt, true, false, "Парк"),
              "Не удалось получить кассу точки «Парк» с "
              "сервера. Для наличного аванса нужна "
              "связь.");
    drawer.initialized = false;
    EXPECT_EQ(advancePointCashLine(drawer, false, false, "Парк"), "Касса точки «Парк» ещё не начата.");
    EXPECT_EQ(advanceSubmitFailureText(" Нет связи ", "Готово"), "Нет связи");
    EXPECT_EQ(advanceSubmitFailureText("Готово", " Готово "),
              "Аванс не проведён. Нажмите синхронизацию "
              "(F5) и повторите; если не получится — "
              "откройте «Управление → "
              "Диагностика».");
}

// The staged advance, its rows and the lowered drawer over amounts whole,
// with kopecks, large and inexact as a double, by cash and by card, byte
// for byte as recorded before the advance's money became one value.
TEST_F(PayrollAdvanceCommandTest, ThePayloadsAreTheRecordedOnesByteForByte) {
    testing::RandomIds ids;
    std::string payloads;
    int n = 0;
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
        saveAuthoritativeDrawerSnapshot(db(), drawer(2000000));
        PayrollAdvanceStagingInput in = input(amount, n++ % 2 == 0 ? "Наличные" : "Карта");
        if (in.drawer) in.drawer = drawer(2000000);
        const StagedCashCommand staged = stagePayrollAdvanceCommand(*operations, in);
        payloads += testing::storedCashPayloads(db(), ids, "'payroll_advances', 'cash_operations'");
        for (const CashCommandIntent& intent : listCashCommandIntents(db(), *point.external_id))
            payloads += intent.label + "\n";
        const Json drawerRow =
            db().queryValue("SELECT value FROM app_meta WHERE key LIKE 'cash_drawer%' ORDER BY key LIMIT 1");
        payloads += "## drawer " + jsonTextForm(drawerRow) + "\n";
    }
    testing::expectGoldenPayloads(payloads, "staff/payroll/golden/payroll_advance.golden");
}

}  // namespace
}  // namespace nurv
