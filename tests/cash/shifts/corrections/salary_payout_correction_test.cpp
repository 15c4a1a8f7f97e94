// The change of a confirmed salary payout's cash/card split: the source
// read from the payout and its cash rows, the dialog's checks, the staged
// operation with its splits and expected rows, and the refusals.

#include "cash/shifts/corrections/salary_payout_correction.h"

#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include "golden/golden_payloads.h"
#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

// The splits in roubles as the staging takes them.
std::map<std::string, Money> moneySplits(const std::map<std::string, double>& roubles) {
    // Method words are copied as given, so a case can pass one the staging has to refuse, such as
    // "перевод" or a negative amount under "card".
    std::map<std::string, Money> splits;
    for (const auto& [method, amount] : roubles) splits[method] = Money::fromRoubles(amount);
    return splits;
}

using testing::kIntentPoint;

constexpr const char* kPayout = "5a000000-0000-4000-8000-000000000001";
constexpr const char* kRowA = "5a000000-0000-4000-8000-0000000000a1";
constexpr const char* kRowB = "5a000000-0000-4000-8000-0000000000b1";
constexpr const char* kPayoutEmployee = "e0000000-0000-4000-8000-000000000007";
// Two operation ids for one payout: the first is staged and then repeated, the second stands for a
// separate command sent while the first is still pending.
constexpr const char* kPayoutCorrection = "c0c0c0c0-3333-4000-8000-000000000001";
constexpr const char* kSecondPayoutCorrection = "c0c0c0c0-3333-4000-8000-000000000002";

// The role is the one field that varies, because access to this correction is decided by it:
// "super_admin" passes and "admin" is refused.
LoginRecord payoutLogin(const std::string& role) {
    LoginRecord login;
    login.id = 3;
    login.login = "boss";
    login.role = role;
    return login;
}

// Each test fills the entity cache by hand through the put helpers, calls the correction, and then
// reads the database file through the sqlite3 helper, so what is compared is what was stored and
// not what a call returned.
class SalaryPayoutCorrectionTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        // The clock stands at 2026-01-01T10:00:00Z, so that nothing staged depends on the day the
        // tests run.
        clock.setNow(Instant::fromMillisSinceEpoch(1767261600000));
    }
    // The paid sum goes into result_json while requested_amount stays 1000. The recorded payloads
    // test pays other sums, 2500 for example, with cash rows that add up to 2500, so the source
    // has to take its total from paid_amount.
    void putPayout(Json paid = 1000, const char* status = "applied") {
        putRow("business_operations", kPayout,
               {{"id", kPayout},
                {"kind", "salary_payout"},
                {"point_id", kIntentPoint},
                {"employee_id", kPayoutEmployee},
                {"requested_amount", 1000},
                {"result_json", {{"paid_amount", paid}}},
                {"status", status}});
    }
    // The revision is given twice, in the payload and as the cached row's own, so a case with
    // revision 0 has no usable value in either place. entity_type and entity_id are what tie the
    // row to the payout; the defaults describe a row that agrees with it.
    void putCashRow(const char* id, double amount, const char* method, std::int64_t revision = 1,
                    Json employee = kPayoutEmployee) {
        putRow("cash_operations", id,
               {{"id", id},
                {"type", "expense"},
                {"point_id", kIntentPoint},
                {"employee_id", employee},
                {"employee_name", "Пётр Сидоров"},
                {"amount", amount},
                {"payment_method", method},
                {"revision", revision},
                {"entity_type", "salary_payout"},
                {"entity_id", kPayout}},
               revision);
    }
    // Stands for the register row the user picked. It carries nothing but the link to the payout,
    // and the link has a leading space, so the lookup must trim the id before it searches.
    CashOperationRecord payoutRow() {
        CashOperationRecord row;
        row.entity_type = "salary_payout";
        row.entity_id = std::string(" ") + kPayout;
        return row;
    }
    // A refusal leaves here as an exception, which the refusal cases catch with failureOf.
    SalaryPayoutCorrectionSource source() {
        return prepareSalaryPayoutCorrection(*operations, &superAdmin, payoutRow());
    }
    // The reason is padded with spaces on purpose: the stored one is expected to be "не та карта"
    // without them.
    std::string stage(const std::map<std::string, Money>& splits, const char* id = kPayoutCorrection) {
        return stageSalaryPayoutPaymentCorrection(*operations, &superAdmin, payoutRow(), id, splits, "  не та карта ");
    }
    // Lets a test write plain roubles, as in {{"card", 1000}}, and turns them into Money before
    // the overload above stages them.
    std::string stage(const std::map<std::string, double>& splits, const char* id = kPayoutCorrection) {
        return stage(moneySplits(splits), id);
    }
    // Reads one JSON path from the event staged under kPayoutCorrection. With no such event the
    // result is an empty string, so a missing event shows up as a failed comparison and not as a
    // crash. json_extract gives strings without quotes and arrays as compact JSON text.
    std::string staged(const char* path) {
        const std::vector<std::string> lines = testing::sqlite3Lines(
            file(), "SELECT json_extract(payload_json, '" + std::string(path) +
                        "') FROM next_outbox_events WHERE entity_id = '" + kPayoutCorrection + "'");
        return lines.empty() ? std::string() : lines.front();
    }
    // The whole cache with revisions and payloads, followed by the number of outbox events. Two
    // equal snapshots mean that no cached row changed and no event was added or removed. The fixed
    // ordering keeps the comparison independent of the order of writes.
    std::vector<std::string> snapshot() {
        return testing::sqlite3Lines(file(),
                                     "SELECT entity_type || '|' || entity_id || '|' || revision || '|' || payload_json "
                                     "FROM next_entity_cache ORDER BY entity_type, entity_id; SELECT COUNT(*) FROM "
                                     "next_outbox_events");
    }
    // A member and not a temporary, because the calls take the login by pointer.
    const LoginRecord superAdmin = payoutLogin("super_admin");
};

TEST_F(SalaryPayoutCorrectionTest, ACashPayoutPaidAllByCardHasOneSplit) {
    putPayout();
    // The method is stored as the Russian word and the revision is 2, so the expected rows below
    // show both that the word is normalised to "cash" and that the revision is the row's own.
    putCashRow(kRowA, 1000, "Наличные", 2);
    const SalaryPayoutCorrectionSource before = source();
    EXPECT_DOUBLE_EQ(before.total.roubles(), 1000);
    EXPECT_DOUBLE_EQ(before.cash.roubles(), 1000);
    EXPECT_DOUBLE_EQ(before.card.roubles(), 0);
    EXPECT_EQ(before.employeeName, "Пётр Сидоров");
    const SalaryPayoutDialogCheck check = checkSalaryPayoutMethodInput(before, "0", "1000", "не та карта");
    ASSERT_TRUE(check.choice) << check.validation;
    // The zero cash part is dropped on the way from the dialog's choice to the splits, which
    // leaves card 1000 alone.
    EXPECT_EQ(stage(salaryPayoutSplitsOf(*check.choice)), kPayoutCorrection);
    EXPECT_EQ(staged("$.payment_splits"), R"([{"payment_method":"card","amount":1000.0}])");
    // The operation carries the cash row as it was read, with its id, revision, method and amount,
    // next to the new splits. Amounts are written as reals, hence 1000.0.
    EXPECT_EQ(staged("$.expected_cash_rows"),
              R"([{"id":")" + std::string(kRowA) + R"(","revision":2,"payment_method":"cash","amount":1000.0}])");
    EXPECT_EQ(staged("$.reason"), "не та карта");
    EXPECT_EQ(staged("$.salary_payout_id"), kPayout);
    EXPECT_EQ(staged("$.contract_version"), "salary_payout_payment_correction.v1");
    // Nothing is projected: the cash row keeps its method.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.payment_method') FROM "
                                    "next_entity_cache WHERE entity_id = '" +
                                        std::string(kRowA) + "'"),
              std::vector<std::string>{"Наличные"});
    // The same command again writes nothing; while it is pending another is
    // refused.
    const std::vector<std::string> after = snapshot();
    // Here the splits are built by hand and not from the dialog, yet they equal the first command,
    // so the repeat under the same id returns that id.
    EXPECT_EQ(stage({{"card", 1000}}), kPayoutCorrection);
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(failureOf([&] {
                  stage({{"card", 1000}}, kSecondPayoutCorrection);
              }),
              "Изменение способа этой выплаты уже ожидает подтверждения сервера.");
    EXPECT_EQ(snapshot(), after);
}

TEST_F(SalaryPayoutCorrectionTest, ASplitOfTwoRowsIsOrderedCashThenCard) {
    putPayout();
    // The card row is put first, so cash leading the expected rows cannot come from the order of
    // insertion.
    putCashRow(kRowB, 400, "card");
    putCashRow(kRowA, 600, "cash");
    const SalaryPayoutCorrectionSource before = source();
    ASSERT_EQ(before.expectedCashRows.size(), 2u);
    EXPECT_EQ(before.expectedCashRows.front().id, kRowA);
    // A std::map holds "card" before "cash", so the staging has to impose its own order to write
    // cash 700 ahead of card 300.
    stage({{"card", 300}, {"cash", 700}});
    EXPECT_EQ(staged("$.payment_splits"),
              R"([{"payment_method":"cash","amount":700.0},{"payment_method":"card","amount":300.0}])");
}

TEST_F(SalaryPayoutCorrectionTest, TheSourceRefusesWhatDoesNotAgree) {
    struct Case {
        const char* name;
        std::function<void()> seed;
        std::string message;
    };
    // Each seed breaks one agreement between the payout and its rows. "short rows" misses the
    // total by a single kopeck, 999.99 against 1000, so the comparison has no tolerance. "pending"
    // has matching rows and is refused for the payout's status alone.
    const std::vector<Case> cases{
        {"missing", [] {}, "Исходная выплата зарплаты не найдена."},
        {"pending",
         [this] {
             putPayout(1000, "pending");
             putCashRow(kRowA, 1000, "cash");
         },
         "Сначала дождитесь подтверждения исходной выплаты сервером."},
        {"short rows",
         [this] {
             putPayout(1000);
             putCashRow(kRowA, 999.99, "cash");
         },
         "Кассовые строки выплаты не совпадают с её общей суммой. Обновите кассу."},
        {"transfer",
         [this] {
             putPayout();
             putCashRow(kRowA, 1000, "перевод");
         },
         "Выплата содержит неподдерживаемый способ выдачи. Обновите кассу."},
        {"no rows", [this] { putPayout(); }, "Кассовые строки выплаты не найдены. Нажмите «Обновить» и повторите."},
        {"other employee",
         [this] {
             putPayout();
             putCashRow(kRowA, 1000, "cash", 1, "e0000000-0000-4000-8000-000000000008");
         },
         "Кассовые строки выплаты расходятся с серверным расчётом. Обновите кассу."},
        {"no revision",
         [this] {
             putPayout();
             putCashRow(kRowA, 1000, "cash", 0);
         },
         "У кассовой строки выплаты нет корректной ревизии. Обновите кассу."},
        {"bad row id",
         [this] {
             putPayout();
             // This row has no employee and no revision in its payload either, yet the message is
             // about its id, so the id is checked ahead of them.
             putRow("cash_operations", "row-7",
                    {{"amount", 1000},
                     {"payment_method", "cash"},
                     {"entity_type", "salary_payout"},
                     {"entity_id", kPayout}});
         },
         "salary payout cash row must have a valid server UUID."},
    };
    for (const Case& c : cases) {
        // Rows of the previous case would mix with the new ones, and "missing" needs a cache with
        // no payout at all.
        db().execute("DELETE FROM next_entity_cache");
        c.seed();
        EXPECT_EQ(failureOf([&] { source(); }), c.message) << c.name;
    }
    // The cache still holds the bad row of the last case. The role message comes out instead of
    // the id one, so the role is checked before the rows are read.
    const LoginRecord admin = payoutLogin("admin");
    EXPECT_EQ(failureOf([&] { prepareSalaryPayoutCorrection(*operations, &admin, payoutRow()); }),
              kPayoutSuperAdminOnlyMessage);
}

TEST_F(SalaryPayoutCorrectionTest, TheStagingRefusesAndWritesNothing) {
    putPayout();
    putCashRow(kRowA, 1000, "cash");
    struct Case {
        const char* name;
        std::map<std::string, double> splits;
        const char* reason;
        std::string message;
    };
    // Amounts sit next to the rule they break: 500 and 499.99 make 999.99, one kopeck short of
    // 1000; a card part of 0 counts as no part; " ок " is two characters once trimmed. The
    // remaining fields of each case are valid, so its message has one cause.
    const std::vector<Case> cases{
        {"same split", {{"cash", 1000}}, "причина", kPayoutSameSplitMessage},
        {"short total",
         {{"cash", 500}, {"card", 499.99}},
         "причина",
         "Сумма наличными и картой должна точно совпадать с исходной выплатой."},
        {"transfer",
         {{"перевод", 1000}},
         "причина",
         "Способ выплаты зарплаты можно изменить только на наличные или карту."},
        {"negative", {{"card", -5}}, "причина", "Некорректная сумма части выплаты зарплаты."},
        {"empty", {{"card", 0}}, "причина", "Укажите сумму наличными или картой."},
        {"reason", {{"card", 1000}}, " ок ", "Укажите причину изменения способа выплаты."},
    };
    const std::vector<std::string> before = snapshot();
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] {
                      stageSalaryPayoutPaymentCorrection(*operations, &superAdmin, payoutRow(), kPayoutCorrection,
                                                         moneySplits(c.splits), c.reason);
                  }),
                  c.message)
            << c.name;
        // Compared inside the loop, so a write is reported under the case that made it. The cases
        // can share one operation id because a refused command leaves nothing stored under it.
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST(SalaryPayoutDialogCheckTest, TheDialogRefusesInItsOrder) {
    // No database is needed here: the check works on the source's total and parts. The whole
    // payout is 1500.70 in cash, so cash 1500,70 with card 0 is the unchanged split.
    SalaryPayoutCorrectionSource source;
    source.total = Money::fromRoubles(1500.7);
    source.cash = Money::fromRoubles(1500.7);
    struct Case {
        const char* cash;
        const char* card;
        const char* reason;
        std::string validation;
    };
    // One character past the limit of 500. The string is declared outside the loop because the
    // case keeps a bare pointer into it.
    std::string long501(501, 'x');
    // Several inputs would add up if read loosely, which isolates the rule: "-1" and "1501.7" make
    // 1500.70 and are refused for the sign. Spaces, a decimal comma and a rouble sign are
    // accepted, but an exponent is not.
    for (const Case& c : std::vector<Case>{
             {"1e3", "500,7", "причина", "Укажите корректные суммы наличными и картой."},
             {"1 000", "500,70 ₽", "причина", ""},
             {"-1", "1501.7", "причина", "Укажите корректные суммы наличными и картой."},
             {"1000", "500", "причина",
              "Сумма частей должна быть ровно 1\u00A0500,70\u00A0₽."},
             {"1500,70", "0", "причина", "Способ выдачи и распределение суммы не изменились."},
             {"1000", "500,70", " ок", "Укажите причину изменения способа выдачи (минимум 3 символа)."},
             {"1000", "500,70", long501.c_str(), "Причина не должна превышать 500 символов."},
             {"1000", "500,70", "причина", ""},
         }) {
        const SalaryPayoutDialogCheck check = checkSalaryPayoutMethodInput(source, c.cash, c.card, c.reason);
        EXPECT_EQ(check.validation, c.validation) << c.cash << " " << c.card;
        // A choice exists exactly when there is no message, so a caller may test either one.
        EXPECT_EQ(check.choice.has_value(), c.validation.empty());
    }
    EXPECT_DOUBLE_EQ(salaryPayoutEnteredSum("1000", "500,7").roubles(), 1500.7);
    // One unreadable field makes the whole sum 0, not the 1000 that could be read.
    EXPECT_DOUBLE_EQ(salaryPayoutEnteredSum("1000", "x").roubles(), 0);
    // The default Money is zero, so the card part is left out of the map. The reason "r" does not
    // go into the splits.
    const std::map<std::string, Money> splits = salaryPayoutSplitsOf({Money::fromRoubles(600), Money(), "r"});
    EXPECT_EQ(splits, (std::map<std::string, Money>{{"cash", Money::fromRoubles(600)}}));
}

// The staged correction of a payout's split over amounts whole, with
// kopecks, large and inexact as a double, byte for byte as recorded before
// the payout's money became one value.
TEST_F(SalaryPayoutCorrectionTest, ThePayloadsAreTheRecordedOnesByteForByte) {
    testing::RandomIds ids;
    std::string payloads;
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so it sits beside 0.3 to show what such a tail
    // does to the payload.
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        db().execute("DELETE FROM next_entity_cache");
        // The correction id is the same in each round. A pending event left from the round before
        // would meet the next payout under that same id.
        db().execute("DELETE FROM next_outbox_events");
        // The paid sum has to equal the two rows below: for 250.5 it is 1250.5, from 250.5 in cash
        // and 1000 by card.
        putPayout(amount + 1000);
        putCashRow("5a000000-0000-4000-8000-0000000000c1", amount, "cash");
        putCashRow("5a000000-0000-4000-8000-0000000000c2", 1000, "card");
        const SalaryPayoutCorrectionSource read = source();
        payloads += "## source " + formatRublesExact(read.total) + " " + formatRublesExact(read.cash) + " " +
                    formatRublesExact(read.card) + "\n";
        // The two parts change places. None of the amounts is 1000, so the new split differs from
        // the old one and is not refused as unchanged.
        stage({{"cash", 1000}, {"card", amount}});
        payloads += testing::storedCashPayloads(db(), ids, "'cash_operations'");
    }
    // The golden text holds the rounds in the order of the list above, so adding or moving an
    // amount changes the recorded file too.
    testing::expectGoldenPayloads(payloads, "cash/shifts/golden/salary_payout_correction.golden");
}

}  // namespace
}  // namespace nurv
