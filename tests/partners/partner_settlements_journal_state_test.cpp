// The settlements journal's state as tables: its paging by total or by full
// pages, the balance line, the kind labels and the lines of one operation,
// and a failed page that keeps what is shown; the cabinet's page loader
// against the fake server.

#include "partners/states/partner_settlements_journal_state.h"

#include "partner_fixture.h"

#include <deque>
#include <vector>

namespace nurv::testing {
namespace {

Json operationJson(int n) {
    return Json{{"kind", "rental_payment"},
                {"occurred_at", "2026-12-01T10:00:00"},
                {"amount", "100.00"},
                {"partner_amount", "50.00"},
                {"n", n}};
}

PartnerSettlementPage pageOf(int count, std::optional<std::int64_t> total, bool complete = true) {
    PartnerSettlementPage page;
    page.opening_outstanding = "1200.00";
    page.closing_outstanding = "-250.00";
    page.complete = complete;
    page.total = total;
    for (int i = 0; i < count; ++i) page.items.push_back(operationJson(i));
    return page;
}

struct ScriptedPages {
    std::deque<std::optional<PartnerSettlementPage>> pages;
    std::vector<std::int64_t> offsets;
};

QCoro::Task<PartnerSettlementPage> nextScriptedPage(std::shared_ptr<ScriptedPages> script, std::int64_t offset) {
    script->offsets.push_back(offset);
    std::optional<PartnerSettlementPage> page = script->pages.front();
    script->pages.pop_front();
    if (!page) throw StateError("Учётная запись изменилась.");
    co_return *page;
}

std::shared_ptr<PartnerSettlementsJournalState> journalOver(PartnerSettlementPage first,
                                                            std::shared_ptr<ScriptedPages> script) {
    return makePartnerSettlementsJournalState(
        "ИП Кузнецов", std::move(first), [script](std::int64_t offset) { return nextScriptedPage(script, offset); });
}

TEST(PartnerSettlementsJournalStateTest, PagesEndByTotalOrByAShortPage) {
    auto script = std::make_shared<ScriptedPages>();
    // Without a total: a full page asks for more, a page of 37 ends it.
    script->pages = {pageOf(37, std::nullopt)};
    auto byPages = journalOver(pageOf(100, std::nullopt), script);
    EXPECT_TRUE(byPages->hasMore);
    runTask(loadNextSettlementsPage(byPages));
    EXPECT_EQ(byPages->operations.size(), 137u);
    EXPECT_FALSE(byPages->hasMore);
    EXPECT_EQ(script->offsets, (std::vector<std::int64_t>{100}));
    // Nothing more is asked once no more exist.
    runTask(loadNextSettlementsPage(byPages));
    EXPECT_EQ(script->offsets.size(), 1u);

    // With a total of 250: 200 shown keep the button, 250 end it.
    script->pages = {pageOf(100, 250), pageOf(50, 250)};
    auto byTotal = journalOver(pageOf(100, 250), script);
    runTask(loadNextSettlementsPage(byTotal));
    EXPECT_EQ(byTotal->operations.size(), 200u);
    EXPECT_TRUE(byTotal->hasMore);
    runTask(loadNextSettlementsPage(byTotal));
    EXPECT_EQ(byTotal->operations.size(), 250u);
    EXPECT_FALSE(byTotal->hasMore);
    EXPECT_EQ(script->offsets, (std::vector<std::int64_t>{100, 100, 200}));
}

TEST(PartnerSettlementsJournalStateTest, AFailedPageKeepsTheShownOperations) {
    auto script = std::make_shared<ScriptedPages>();
    script->pages = {std::nullopt, pageOf(10, std::nullopt)};
    auto journal = journalOver(pageOf(100, std::nullopt), script);
    runTask(loadNextSettlementsPage(journal));
    EXPECT_EQ(journal->operations.size(), 100u);
    EXPECT_EQ(journal->error, "Следующая страница не загружена. Уже показанные записи сохранены.");
    EXPECT_TRUE(journal->hasMore);
    EXPECT_FALSE(journal->loading);
    runTask(loadNextSettlementsPage(journal));
    EXPECT_EQ(journal->operations.size(), 110u);
    EXPECT_FALSE(journal->error.has_value());
}

TEST(PartnerSettlementsJournalStateTest, BalancesOnlyForACompleteSettlement) {
    EXPECT_EQ(settlementBalanceTexts(pageOf(0, 0)),
              (std::vector<std::string>{"Сальдо на начало периода: 1\u00a0200\u00a0₽",
                                        "Сальдо на конец периода: -250\u00a0₽"}));
    EXPECT_EQ(settlementBalanceTexts(pageOf(0, 0, false)),
              (std::vector<std::string>{"Требуется сверка. Итоговое сальдо не подтверждено."}));
}

TEST(PartnerSettlementsJournalStateTest, KindsAndOperationLines) {
    const std::vector<std::pair<Json, std::string>> kinds{
        {"rental_payment", "Оплата проката"},
        {"rental_refund", "Возврат по прокату"},
        {"rental_annulment", "Аннулирование: корректировка начисления"},
        {"payout", "Выплата партнёру"},
        {"manual_fix", "Операция расчётов"},
        {nullptr, "Операция расчётов"},
        {"Payout", "Операция расчётов"}};
    for (const auto& [kind, label] : kinds) EXPECT_EQ(settlementKindLabel(kind), label) << kind.dump();

    struct Case {
        Json operation;
        std::string heading;
        std::optional<std::string> annulment;
        std::string amount;
        std::optional<std::string> share;
    };
    const std::vector<Case> cases{
        {Json{{"kind", "payout"},
              {"occurred_at", "2025-03-05T09:07:00"},
              {"amount", "-250.00"},
              {"partner_amount", "-250.00"},
              {"share_bps", 1250},
              {"terms_version", 3}},
         "Выплата партнёру · 05.03.2025 09:07", std::nullopt, "Сумма операции: -250\u00a0₽",
         "Согласованная доля: 12,50% · версия условий 3"},
        {Json{{"kind", "rental_annulment"},
              {"occurred_at", "yesterday"},
              {"annulment", {{"reason_label", "Ошибка кассира"}}},
              {"amount", "10.00"},
              {"partner_amount", "5.00"},
              {"share_bps", 5000.9}},
         "Аннулирование: корректировка начисления · Время не передано", "Аннулирован · Ошибка кассира",
         "Сумма операции: 10\u00a0₽", "Согласованная доля: 50% · версия условий —"},
        {Json{{"kind", "manual_fix"}, {"amount", 12.5}, {"partner_amount", "1.00"}, {"share_bps", "5000"}},
         "Операция расчётов · Время не передано", std::nullopt, "Сумма операции: —", std::nullopt},
    };
    for (const Case& c : cases) {
        const SettlementOperationLines lines = settlementOperationLines(c.operation);
        EXPECT_EQ(lines.heading, c.heading);
        EXPECT_EQ(lines.annulment, c.annulment);
        EXPECT_EQ(lines.amount, c.amount);
        EXPECT_EQ(lines.share, c.share);
    }
    EXPECT_EQ(settlementOperationLines(cases[0].operation).partnerAmount,
              "Изменение сальдо партнёра: -250\u00a0₽");
}

class PartnerSettlementsLoaderTest : public PartnerClientTest {};

TEST_F(PartnerSettlementsLoaderTest, TheCabinetLoaderAsksThePeriodAndChecksTheAccount) {
    server.route("GET", "/api/partner-rentals/settlements",
                 FakeResponse::json(200, Json{{"currency", "RUB"},
                                              {"paid_rent_net", "0.00"},
                                              {"accrued", "0.00"},
                                              {"paid_out", "0.00"},
                                              {"outstanding", "0.00"},
                                              {"opening_outstanding", "0.00"},
                                              {"closing_outstanding", "0.00"},
                                              {"unreconciled_count", 0},
                                              {"complete", true},
                                              {"items", Json::array({operationJson(0)})}}));
    const Instant from = *Instant::parseIso8601("2026-12-01T00:00:00Z");
    const Instant to = *Instant::parseIso8601("2026-12-29T00:00:00Z");
    auto load = partnerSettlementsJournalLoader(client.get(), actor, std::string(kPartnerId), from, to);
    EXPECT_EQ(run(load(100)).items.size(), 1u);
    EXPECT_EQ(
        server.requests().back().target,
        std::string("/api/partner-rentals/settlements?from=2026-12-01T00%3A00%3A00.000Z&to=2026-12-29T00%3A00%3A00."
                    "000Z&limit=100&offset=100&partner_id=") +
            kPartnerId);
    actor = "admin-2";
    EXPECT_EQ(failureOf(load(200)), "Учётная запись изменилась.");
    EXPECT_EQ(server.requestCount(), 1u);
    // The partner's own view sends no partner id.
    auto own = partnerSettlementsJournalLoader(client.get(), actor, std::nullopt, std::nullopt, std::nullopt);
    run(own(0));
    EXPECT_EQ(server.requests().back().target, "/api/partner-rentals/settlements?limit=100&offset=0");
}

}  // namespace
}  // namespace nurv::testing
